#include "table/win_trigger.h"

#include "engine/engine.h"
#include "table/game_manager.h"
#include "table/piece.h"
#include "table/piece_kinds.h"

namespace tv {

void WinTrigger::onTriggerEnter(GameObject& other) {
  if (gm) gm->WinTrigger(other);
  if (isPieceTag(other.tag())) ++engine().counters[kCollected];
  // Destroyed at once, so a body touching a second zone in the same step is
  // not handled there again.
  engine().destroy(other);
}

void WinTrigger::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_WIN_TRIGGER_FIELDS);
}

}  // namespace tv
