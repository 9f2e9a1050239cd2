#pragma once
// The sound player: the music and the seventeen named effects. Effects are
// played once, at full clip volume, as positional sounds straight below the
// camera; the effects volume only moves that point nearer to or farther from
// the listener at the camera.
#include <string>

#include "engine/audio_backend.h"
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"

namespace tv {

class Camera;

class audio : public Component {
 public:
  float bgVolume = 0.4f;
  float effectsVolume = 0.5f;
  bool backgroundActive = true;
  bool toggleBG = false;
  bool effectsActive = true;
  const Camera* CameraPos = nullptr;
  AudioSource bg;
  AudioClip coindrop{"coindrop"}, bigcoin{"bigcoin"}, coinshower{"coinshower"}, collect{"collect"},
      destroy{"destroy"}, harvesting{"harvesting"}, levelup{"levelup"}, prizecollect{"prizecollect"},
      prizedrop{"prizedrop"}, sostituzioneCoin{"sostituzioneCoin"}, wallup{"wallup"}, walldown{"walldown"},
      megacoinshower{"megacoinshower"}, prizelost{"prizelost"}, thunder{"thunder"}, tornado{"tornado"},
      adfinished{"adfinished"};
  bool LevelUpCanPlay = true;
  bool CollectCanPlay = true;

  audio();
  const char* typeName() const override { return "audio"; }
  void onStep(float dt) override;
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

  void PlaySound(const std::string& sound);
  Vec3 EffectsVolume(float v) const;
  void SetAudio(float bgV, float efV, bool bgA, bool effA);
  void SetOnOff(int tipo);
  void FirstStart();
  Sequence CanCollectPlay();
  Sequence CanLevelUpPlay();

  // The device the sounds go to; null for none. Clips get their samples the
  // first time a backend that plays them is attached.
  void setBackend(AudioBackend* backend);
  AudioBackend& backend() { return *backend_; }

  CallLog callLog;

 private:
  void play(const AudioClip& clip);
  SilentAudio silent_;
  AudioBackend* backend_ = &silent_;
};

}  // namespace tv
