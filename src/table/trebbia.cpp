/*
 * Moves the harvester by comparing x with three limits each step, setting direction flags, then
 * translating, switching colliders and updating lamps. The flags persist between steps, so a limit
 * only has to be met once. FullMove raises a flag that makes onStep ignore endP until fullP is
 * reached; raised on the way back, it takes effect after the turn at startP.
 */
#include "table/trebbia.h"

#include "engine/engine.h"
#include "table/events.h"
#include "table/game_manager.h"
#include "table/outcalls.h"

namespace tv {

float Trebbia::dt() const {
  return engine().time().fixedDeltaTime;
}

void Trebbia::onStep(float) {
  const float x = gameObject().position().x;
  GiraLama();
  if (x <= startP) {
    avantiMove = true;
    indietroMove = false;
    disableCollider = false;
  } else if (x >= endP && !fullMove) {
    avantiMove = false;
    indietroMove = true;
  } else if (x >= fullP && fullMove) {
    // The direction stays forward for this step; the next one turns back.
    fullMove = false;
  }
  // Only the way back from a sweep gets here: the colliders stay off until
  // the back end so the harvester does not drag pieces back with it.
  if (x > endP + 1 && !fullMove && !avantiMove) {
    // An ordinary stroke passes endP by at most one step's travel, 0.06 at Speed 3 and a 0.02 s
    // step, so it stays within the margin of 1 and returns with colliders on.
    disableCollider = true;
    audioStart = false;
  }
  if (avantiMove) Avanti(x);
  if (indietroMove) Indietro(x);
  if (disableCollider) {
    setColliders(false);
    StartLampeggiante = false;
  } else {
    setColliders(true);
  }
  Lamp();
}

void Trebbia::setColliders(bool on) {
  for (const ObjectRef& ref : {Collider1, Collider2})
    if (GameObject* c = ref.get())
      if (c->body()) c->body()->setEnabled(on);
}

void Trebbia::GiraLama() {
  if (Lama) Lama->rotate(Vec3(0, 0, -50.0f * dt()), Space::World);
}

void Trebbia::Avanti(float) {
  gameObject().translate(Vec3(Speed * dt(), 0, 0), Space::World);
}

void Trebbia::Indietro(float) {
  gameObject().translate(Vec3(-Speed * dt(), 0, 0), Space::World);
}

void Trebbia::Lamp() {
  // Comes after onStep may have cleared StartLampeggiante, so a sweep requested during the return
  // still lights the lamps.
  if (fullMove) StartLampeggiante = true;
  if (StartLampeggiante) {
    if (Lampeggiante && !Lampeggiante->activeSelf()) {
      Lampeggiante->setActive(true);
      if (Lampeggiante2) Lampeggiante2->setActive(true);
    }
    for (const ObjectRef& ref : {Lampeggiante, Lampeggiante2})
      if (GameObject* l = ref.get()) l->rotate(Vec3(0, 750.0f * dt(), 0), Space::Self);
  } else if (Lampeggiante && Lampeggiante->activeSelf()) {
    Lampeggiante->setActive(false);
    if (Lampeggiante2) Lampeggiante2->setActive(false);
  }
}

void Trebbia::FullMove() {
  engine().observe(GameEvent::FullMove);
  // Requests repeated while a sweep is pending count once, but each sets TimerHarvesting back to
  // 8.
  if (!fullMove) countEvent(engine(), kSweeps);
  fullMove = true;
  if (sceff) sceff->TimerHarvesting = 8;
  unlockAchievement(Services, "Combine");
  // Stays set until the return from the sweep, so repeated requests do not restart the sound.
  if (!audioStart) {
    playSound(Audio, "harvesting");
    audioStart = true;
  }
}

void Trebbia::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_TREBBIA_FIELDS);
  r.op("FullMove", [this] { FullMove(); });
}

}  // namespace tv
