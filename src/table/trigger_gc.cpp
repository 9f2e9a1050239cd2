/*
 * Filters entering bodies by tag, so only CoinGiant objects reach GiantCoin::of.
 */
#include "table/trigger_gc.h"

#include "engine/game_object.h"
#include "table/giant_coin.h"

namespace tv {

void TriggerGC::onTriggerEnter(GameObject& other) {
  if (other.tag() == "CoinGiant") GiantCoin::of(other).ActivateGC();
}

}  // namespace tv
