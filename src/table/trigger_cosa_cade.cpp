#include "table/trigger_cosa_cade.h"

#include "engine/engine.h"
#include "services/ads.h"
#include "table/game_manager.h"

namespace tv {

bool TriggerCosaCade::IsAPrizes(const std::string& tag) {
  return GameManager::IsAPrize(tag);
}

void TriggerCosaCade::onTriggerEnter(GameObject& other) {
  // Drawn for every body, prize or not, so the generator's sequence does not
  // depend on what falls.
  const float r = engine().random().rangeFloat(0.0f, 100.0f);
  if (r <= 40.0f && IsAPrizes(other.tag()) && ADS) ADS->GetAll = true;
}

void TriggerCosaCade::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_TRIGGER_COSA_CADE_FIELDS);
  r.op("IsAPrizes", [](std::string t) { return IsAPrizes(t); });
}

}  // namespace tv
