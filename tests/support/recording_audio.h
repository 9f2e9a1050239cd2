#pragma once
// A sound device that keeps what it was asked to play.
#include <string>
#include <vector>

#include "engine/audio_backend.h"

namespace tv::test {

// Keeps what it was asked to play, for tests.
class RecordingAudio : public AudioBackend {
 public:
  struct Shot {
    std::string clip;
    Vec3 at{0.0f};
    float gain = 0.0f;
  };
  std::vector<Shot> shots;
  std::vector<std::string> musicCalls;  // "start bg", "stop", in order
  bool musicPlaying = false;
  bool musicLooping = false;
  float musicVolume = -1.0f;  // -1: never set
  Vec3 listener{0.0f};
  int listenerUpdates = 0;

  const char* name() const override { return "recording"; }
  void setListener(const Vec3& p, const Vec3&, const Vec3&) override {
    listener = p;
    ++listenerUpdates;
  }
  void playOneShot(const AudioClip& clip, const Vec3& at, float gain) override {
    shots.push_back({clip.name, at, gain});
  }
  void startMusic(const AudioClip& clip, bool loop, float volume) override {
    musicCalls.push_back("start " + clip.name);
    musicPlaying = true;
    musicLooping = loop;
    musicVolume = volume;
  }
  void stopMusic() override {
    musicCalls.push_back("stop");
    musicPlaying = false;
  }
  void setMusicVolume(float v) override { musicVolume = v; }
  std::size_t count(const std::string& clip) const {
    std::size_t n = 0;
    for (const auto& s : shots) n += s.clip == clip;
    return n;
  }
};

}  // namespace tv::test
