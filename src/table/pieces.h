#pragma once
// The templates of the 31 piece kinds ("Prefabs/Coin" ... "Prefabs/Aratro3").
namespace tv {

class Engine;

struct CoinShape {
  static constexpr float kRadius = 0.5f;
  static constexpr float kHalfHeight = 0.06f;
  static constexpr float kMass = 1.0f;
};

void registerPieceTemplates(Engine& engine);

}  // namespace tv
