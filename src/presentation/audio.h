#pragma once
// The sound player. This first cut keeps the settings and records what it is
// asked to play; the device backend comes with the front end.
#include <string>

#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class audio : public Component {
 public:
  float bgVolume = 0.4f;
  float effectsVolume = 0.5f;
  bool backgroundActive = true;
  bool toggleBG = false;
  bool effectsActive = true;

  const char* typeName() const override { return "audio"; }
  void PlaySound(const std::string& sound) { callLog.record("PlaySound(" + sound + ")"); }
  void SetAudio(float bgV, float efV, bool bgA, bool effA) {
    bgVolume = bgV;
    effectsVolume = efV;
    backgroundActive = bgA;
    effectsActive = effA;
  }
  void FirstStart() { callLog.record("FirstStart()"); }
  void reflect(Reflector& r) override {
    r.field("bgVolume", bgVolume);
    r.field("effectsVolume", effectsVolume);
    r.field("backgroundActive", backgroundActive);
    r.field("toggleBG", toggleBG);
    r.field("effectsActive", effectsActive);
    r.op("PlaySound", [this](std::string s) { PlaySound(s); });
  }

  CallLog callLog;
};

}  // namespace tv
