#pragma once
// The sound player: the music and the seventeen named effects. Effects are
// played once, at full clip volume, as positional sounds straight below the
// camera; the effects volume only moves that point nearer to or farther from
// the listener at the camera.
#include <string>

#include "engine/audio_backend.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"

namespace tv {

class Camera;

#define TV_AUDIO_FIELDS(F, M)                        \
  F(float, bgVolume, 0.4f)                           \
  F(float, effectsVolume, 0.5f)                      \
  F(bool, backgroundActive, true)                    \
  F(bool, toggleBG, false)                           \
  F(bool, effectsActive, true)                       \
  M(const Camera*, CameraPos, nullptr)               \
  M(AudioSource, bg, )                               \
  M(AudioClip, coindrop, "coindrop")                 \
  M(AudioClip, bigcoin, "bigcoin")                   \
  M(AudioClip, coinshower, "coinshower")             \
  M(AudioClip, collect, "collect")                   \
  M(AudioClip, destroy, "destroy")                   \
  M(AudioClip, harvesting, "harvesting")             \
  M(AudioClip, levelup, "levelup")                   \
  M(AudioClip, prizecollect, "prizecollect")         \
  M(AudioClip, prizedrop, "prizedrop")               \
  M(AudioClip, sostituzioneCoin, "sostituzioneCoin") \
  M(AudioClip, wallup, "wallup")                     \
  M(AudioClip, walldown, "walldown")                 \
  M(AudioClip, megacoinshower, "megacoinshower")     \
  M(AudioClip, prizelost, "prizelost")               \
  M(AudioClip, thunder, "thunder")                   \
  M(AudioClip, tornado, "tornado")                   \
  M(AudioClip, adfinished, "adfinished")             \
  F(bool, LevelUpCanPlay, true)                      \
  F(bool, CollectCanPlay, true)

class audio : public Component {
 public:
  TV_DECLARE_FIELDS(TV_AUDIO_FIELDS)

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

 private:
  void play(const AudioClip& clip);
  SilentAudio silent_;
  AudioBackend* backend_ = &silent_;
};

}  // namespace tv
