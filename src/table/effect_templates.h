#pragma once
// The table's effect templates: "CoinChange" (where a converted coin
// reappears), "GiantCoin" (the mark at table height under a falling giant
// coin, with the zone that arms it) and "Firework" (where a prize drops).
namespace tv {

class Engine;

void registerEffectTemplates(Engine& engine);

}  // namespace tv
