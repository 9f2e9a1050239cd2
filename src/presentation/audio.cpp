/*
 * Turns sound names into one-shot effects on the current backend and keeps the looping music in
 * step with its settings. PlaySound looks the name up in a table and hands the clip to play, which
 * places it by the effects volume. Two of the sounds also start a timed sequence that holds a flag
 * down, so repeats are dropped meanwhile. Music switches asked for through SetOnOff wait in
 * toggleBG until onStep carries them out, while onFrame moves the listener with the camera.
 */
#include "presentation/audio.h"

#include <array>

#include "engine/camera.h"
#include "engine/engine.h"
#include "presentation/sound_synth.h"

namespace tv {

namespace {

enum class Limit { None, Collect, LevelUp };

// The clip is a pointer to member, so one constant table serves every audio object through
// this->*row.clip.
struct SoundRow {
  const char* name;
  AudioClip audio::*clip;
  Limit limit;
};

// Compared in this order, by exact, case-sensitive equality.
const std::array<SoundRow, 17> kSoundTable{{
    {"coindrop", &audio::coindrop, Limit::None},
    {"coingiant", &audio::bigcoin, Limit::None},
    {"coinshower", &audio::coinshower, Limit::None},
    {"collect", &audio::collect, Limit::Collect},
    {"destroy", &audio::destroy, Limit::None},
    {"harvesting", &audio::harvesting, Limit::None},
    {"levelup", &audio::levelup, Limit::LevelUp},
    {"prizecollect", &audio::prizecollect, Limit::None},
    {"prizedrop", &audio::prizedrop, Limit::None},
    {"sostituzionecoin", &audio::sostituzioneCoin, Limit::None},
    {"wallup", &audio::wallup, Limit::None},
    {"walldown", &audio::walldown, Limit::None},
    {"megacoinshower", &audio::megacoinshower, Limit::None},
    {"prizelost", &audio::prizelost, Limit::None},
    {"fulmine", &audio::thunder, Limit::None},
    {"tornado", &audio::tornado, Limit::None},
    {"adfinished", &audio::adfinished, Limit::None},
}};

}  // namespace

audio::audio() {
  bg.clip.name = "music";
  bg.loop = true;
  bg.attach(backend_);
}

// Null selects the silent backend, so backend_ can always be dereferenced. Samples are made before
// the switch, and clips that already have some are kept.
void audio::setBackend(AudioBackend* backend) {
  AudioBackend* next = backend ? backend : &silent_;
  if (next->needsSamples()) {
    for (const auto& row : kSoundTable) {
      AudioClip& c = this->*row.clip;
      if (c.samples.empty()) synthesizeClip(c);
    }
    if (bg.clip.samples.empty()) synthesizeClip(bg.clip);
  }
  backend_ = next;
  bg.attach(backend_);
  backend_->setMusicVolume(bg.volume());
}

// The event is observed even when effects are off. A name not in the table plays nothing.
void audio::PlaySound(const std::string& sound) {
  engine().observe(GameEvent::PlaySound, sound);
  if (!effectsActive || !(effectsVolume > 0.0f)) return;
  for (const auto& row : kSoundTable) {
    if (sound != row.name) continue;
    if (row.limit == Limit::Collect) {
      if (!CollectCanPlay) return;
      play(this->*row.clip);
      engine().startSequence(*this, CanCollectPlay());
    } else if (row.limit == Limit::LevelUp) {
      if (!LevelUpCanPlay) return;
      play(this->*row.clip);
      engine().startSequence(*this, CanLevelUpPlay());
    } else {
      play(this->*row.clip);
    }
    return;
  }
}

void audio::play(const AudioClip& clip) {
  backend_->playOneShot(clip, EffectsVolume(effectsVolume), 1.0f);
}

// At v = 1 the point is the camera itself, at 0.5 it is 4.5 below, at 0 it is 9 below. Without a
// camera the origin stands in.
Vec3 audio::EffectsVolume(float v) const {
  const Vec3 c = CameraPos ? CameraPos->position : Vec3(0.0f);
  return Vec3(c.x, c.y - 9.0f + 9.0f * v, c.z);
}

void audio::SetAudio(float bgV, float efV, bool bgA, bool effA) {
  bgVolume = bgV;
  effectsVolume = efV;
  backgroundActive = bgA;
  if (bgA) bg.Play();
  effectsActive = effA;
}

// Any nonzero tipo flips the effects at once. Zero only raises a flag, so two such calls before
// the next step count as one.
void audio::SetOnOff(int tipo) {
  engine().observe(GameEvent::SetOnOff, {}, tipo);
  if (tipo != 0)
    effectsActive = !effectsActive;
  else
    toggleBG = true;
}

void audio::FirstStart() {
  engine().observe(GameEvent::FirstStart);
  backgroundActive = true;
  // A switch still pending here would make the next onStep stop the music just started.
  toggleBG = false;
  bg.Play();
}

Sequence audio::CanCollectPlay() {
  CollectCanPlay = false;
  // Requests in these 0.3 seconds are lost, not queued.
  co_await waitSeconds(0.3);
  CollectCanPlay = true;
}

Sequence audio::CanLevelUpPlay() {
  LevelUpCanPlay = false;
  co_await waitSeconds(5.0);
  LevelUpCanPlay = true;
}

void audio::onStep(float) {
  bg.setVolume(bgVolume);
  if (!backgroundActive && toggleBG) {
    bg.Play();
    backgroundActive = true;
    toggleBG = false;
  } else if (backgroundActive && toggleBG) {
    // The else keeps one request from starting and stopping the music in the same step.
    bg.Stop();
    backgroundActive = false;
    toggleBG = false;
  }
}

void audio::onFrame(float) {
  if (CameraPos) {
    const Vec3 forward = CameraPos->rotation * Vec3(0, 0, -1);
    const Vec3 up = CameraPos->rotation * Vec3(0, 1, 0);
    backend_->setListener(CameraPos->position, forward, up);
  }
  backend_->update();
}

void audio::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_AUDIO_FIELDS);
  r.op("PlaySound", [this](std::string s) { PlaySound(s); });
  r.op("SetOnOff", [this](int tipo) { SetOnOff(tipo); });
  r.op("SetAudio", [this](float bgV, float efV, bool bgA, bool effA) { SetAudio(bgV, efV, bgA, effA); });
  r.op("FirstStart", [this] { FirstStart(); });
  r.op("EffectsVolume", [this](float v) {
    const Vec3 p = EffectsVolume(v);
    std::string s(1, '[');
    s.append(formatFloat(p.x)).append(",").append(formatFloat(p.y)).append(",").append(formatFloat(p.z));
    return s + "]";
  });
}

}  // namespace tv
