#include "world/snow.h"

#include "engine/engine.h"
#include "table/game_manager.h"

namespace tv {

bool snow::winterOn(int month, int day) {
  return (month == 11 && day >= 20) || month == 12 || (month == 1 && day <= 15);
}

bool snow::christmasOn(int month, int day) {
  return (month == 12 && day >= 8) || (month == 1 && day <= 6);
}

void snow::onStart() {
  // The periods hold for the whole run, even one that passes midnight.
  const LocalTime today = engine().platform().now();
  mese = today.month;
  giorno = today.day;
  Inverno = winterOn(mese, giorno);
  Natale = christmasOn(mese, giorno);
  SnowUI.setActive(Inverno);
}

bool snow::effectsOn() const {
  return snow1 && snow2 && snow1->activeSelf() && snow2->activeSelf();
}

void snow::showEffects(bool on, bool christmas) {
  for (const ObjectRef& ref : {snow1, snow2, InvernoObj})
    if (GameObject* o = ref.get()) o->setActive(on);
  if (NataleObj) NataleObj->setActive(on && christmas);
}

void snow::Snow() {
  if (!StartCheck) {
    StartCheck = true;
    SnowButton.setSprite(SnowActive ? On : Off);
  }
  const bool bothOff = (!snow1 || !snow1->activeSelf()) && (!snow2 || !snow2->activeSelf());
  if (Inverno && SnowActive && bothOff) {
    showEffects(true, Natale);
    if (gm) gm->SnowActive = true;
  }
  if (Inverno && (!effectsOn() || SnowActive)) return;
  showEffects(false, false);
  // Outside the winter period only the effects go: the player's switch stays
  // as they left it, so a preference save made in summer keeps it and the
  // next winter snows again.
  if (Inverno && gm) gm->SnowActive = false;
}

void snow::ButtonSnow() {
  SnowActive = !SnowActive;
  SnowButton.setSprite(SnowActive ? On : Off);
}

void snow::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_SNOW_FIELDS);
  r.op("SetSnow", [this](bool on) { SetSnow(on); });
  r.op("ButtonSnow", [this] { ButtonSnow(); });
  r.op("Snow", [this] { Snow(); });
}

}  // namespace tv
