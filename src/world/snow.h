#pragma once
// Seasonal snow: two snowfalls with winter and Christmas decorations, shown
// from 20 November to 15 January unless the player has switched them off.
// The switch is kept with the preferences.
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"

namespace tv {

class GameManager;

#define TV_SNOW_FIELDS(F, M)                                       \
  F(GameManager*, gm, nullptr)                                     \
  F(ObjectRef, snow1, )                                            \
  F(ObjectRef, snow2, )                                            \
  F(ObjectRef, InvernoObj, )                                       \
  F(UiObject, SnowUI)                                              \
  F(ObjectRef, NataleObj, )                                        \
  F(Image, SnowButton)                                             \
  M(Sprite, On, "SnowOn")                                          \
  M(Sprite, Off, "SnowOff")                                        \
  F(bool, StartCheck, false)                                       \
  F(bool, SnowActive, true) /* the player wants snow */            \
  F(bool, Inverno, false)   /* today is in the winter period */    \
  F(bool, Natale, false)    /* today is in the Christmas period */ \
  F(int, mese, 0)                                                  \
  F(int, giorno, 0)

class snow : public Component {
 public:
  TV_DECLARE_FIELDS(TV_SNOW_FIELDS)

  const char* typeName() const override { return "snow"; }
  void onStart() override;
  void onStep(float) override { Snow(); }
  void reflect(Reflector& r) override;

  void SetSnow(bool s) { SnowActive = s; }
  void ButtonSnow();
  void Snow();

  // The periods by date: winter from 20 November to 15 January, Christmas
  // from 8 December to 6 January.
  static bool winterOn(int month, int day);
  static bool christmasOn(int month, int day);

 private:
  bool effectsOn() const;
  void showEffects(bool on, bool christmas);
};

}  // namespace tv
