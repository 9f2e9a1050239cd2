#pragma once
// The HUD's components on their own, without the table: GameManager and
// FingerTrigger sit on inactive objects so nothing but the test changes their
// fields, while TextManager, ScreenEffects and audio run their handlers.
#include "app/scene.h"
#include "engine/audio_backend.h"
#include "engine/engine.h"
#include "presentation/audio.h"
#include "presentation/screen_effects.h"
#include "presentation/text_manager.h"
#include "progression/prizes_info.h"
#include "services/ads.h"
#include "support/recording_audio.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"

namespace tv::test {

struct HudFixture {
  Engine engine;
  GameManager* gm;
  FingerTrigger* ft;
  TextManager* tm;
  ScreenEffects* sceff;
  audio* sound;
  PrizesInfo* pi;
  Ads* ads;
  test::RecordingAudio device;

  explicit HudFixture(const char* language = "ENG") {
    engine.log().setStderr(false);
    GameObject& state = engine.create("GameManager");
    state.setActive(false);
    gm = &state.add<GameManager>();
    ft = &state.add<FingerTrigger>();
    pi = &state.add<PrizesInfo>();
    ads = &state.add<Ads>();
    gm->SystemLanguage = language;
    GameObject& hud = engine.create("HUD");
    tm = &hud.add<TextManager>();
    sceff = &hud.add<ScreenEffects>();
    sound = &hud.add<audio>();
    sound->setBackend(&device);
    Scene s;
    s.gm = gm;
    s.finger = ft;
    s.tm = tm;
    s.sceff = sceff;
    s.sound = sound;
    s.pi = pi;
    s.ads = ads;
    wireScene(engine, s);
    engine.finishCreation();
    engine.runStartHandlers();
  }
  ~HudFixture() { sound->setBackend(nullptr); }

  void steps(int n) { engine.runSteps(std::uint64_t(n)); }
  void seconds(double s) { engine.runSeconds(s); }
};

}  // namespace tv::test
