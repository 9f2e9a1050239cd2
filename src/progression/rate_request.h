#pragma once
// About 90 s after every start, asks the player to rate the game through the
// store's review dialog. Whether the dialog appears is the dialog's own
// decision; the game brings the moment and, for four languages, the texts.
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"
#include "services/store_review.h"

namespace tv {

#define TV_RATE_REQUEST_FIELDS(F, M) F(int, AskRateAfter, 90)

class RateRequest : public Component {
 public:
  TV_DECLARE_FIELDS(TV_RATE_REQUEST_FIELDS)

  // The platform's dialog; none: never asks.
  StoreReview* review = nullptr;

  const char* typeName() const override { return "RateRequest"; }
  void onStart() override;
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_RATE_REQUEST_FIELDS); }

  Sequence ShowAskRate();
  void Vota();

  // The game's texts for a system language ("Italian", "French", "German",
  // "Spanish"); nothing for any other.
  static std::optional<ReviewTexts> TextsFor(const std::string& language);
};

}  // namespace tv
