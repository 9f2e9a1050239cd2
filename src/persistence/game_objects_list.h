#pragma once

#include <optional>
#include <string>

namespace tv {

// One piece lying on the table, as the table file stores it. The member names are
// the stored names, so they must not be renamed.
struct GameObjectsList {
  std::optional<std::string> tipo;  // saved piece name; "Prefabs/" + tipo re-creates it
  float pX = 0.0f;
  float pY = 0.0f;
  float pZ = 0.0f;
  float rX = 0.0f;  // Euler angles in degrees
  float rY = 0.0f;
  float rZ = 0.0f;

  bool operator==(const GameObjectsList&) const = default;
};

}  // namespace tv
