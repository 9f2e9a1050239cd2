#include "table/lost_trigger.h"

#include "engine/engine.h"
#include "table/game_manager.h"
#include "table/piece.h"
#include "table/piece_kinds.h"

namespace tv {

void LostTrigger::onTriggerEnter(GameObject& other) {
  // The walls and the harvester's colliders pass through the zone as they move.
  if (other.tag() == "NotDestroy") return;
  if (gm) gm->LostTrigger(other);
  if (isPieceTag(other.tag())) ++engine().counters[kLost];
  engine().destroy(other);
}

void LostTrigger::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_LOST_TRIGGER_FIELDS);
}

}  // namespace tv
