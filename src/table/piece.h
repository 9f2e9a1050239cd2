#pragma once
// Marks a table piece. It counts the piece into the game the first time the
// piece is live on the table (a hidden start pile counts only once shown), so
// every piece can be accounted for: on the table, collected, lost or removed.
#include "engine/component.h"

namespace tv {

class Piece : public Component {
 public:
  const char* typeName() const override { return "Piece"; }
  void onStart() override;
};

// Counters of the piece accounting, kept in the engine's counters.
inline constexpr const char* kEntered = "entered";
inline constexpr const char* kCollected = "collected";
inline constexpr const char* kLost = "lost";
inline constexpr const char* kRemoved = "removed";

}  // namespace tv
