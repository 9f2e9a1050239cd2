#pragma once
// The sound device as the game sees it: clips, one looping music source, and
// one-shot positional effects heard by a listener at the camera. A headless
// run and a machine without a sound device use the silent backend; the window
// uses the device (front/openal_audio).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tv {

// A sound: mono or interleaved stereo 16-bit samples. Clips are known by
// name; a backend that plays nothing never needs their samples.
struct AudioClip {
  AudioClip() = default;
  explicit AudioClip(std::string clipName) : name(std::move(clipName)) {}

  std::string name;
  int sampleRate = 44100;
  int channels = 1;
  std::vector<std::int16_t> samples;

  double seconds() const {
    return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0.0;
  }
};

class AudioBackend;

// A scene audio source with its own clip: the game's music.
class AudioSource {
 public:
  AudioClip clip;
  bool loop = true;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  float volume() const { return volume_; }
  void setVolume(float v);
  // Moves the source to another backend, carrying on what it was doing there.
  void attach(AudioBackend* backend);

 private:
  AudioBackend* backend_ = nullptr;
  bool playing_ = false;
  float volume_ = 1.0f;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  // True when clips must carry their samples before they are played.
  virtual bool needsSamples() const { return false; }

  virtual void setListener(const Vec3& position, const Vec3& forward, const Vec3& up) = 0;
  // Plays the clip once at a world point; the source goes away when the clip ends.
  virtual void playOneShot(const AudioClip& clip, const Vec3& at, float gain) = 0;
  virtual void startMusic(const AudioClip& clip, bool loop, float volume) = 0;
  virtual void stopMusic() = 0;
  virtual void setMusicVolume(float volume) = 0;
  // Once a frame: reclaims finished sources.
  virtual void update() {}
  // Holds every sound where it is while the game is paused, and goes on after.
  virtual void pauseAll(bool paused) {}
};

class SilentAudio : public AudioBackend {
 public:
  const char* name() const override { return "silent"; }
  void setListener(const Vec3&, const Vec3&, const Vec3&) override {}
  void playOneShot(const AudioClip&, const Vec3&, float) override {}
  void startMusic(const AudioClip&, bool, float) override {}
  void stopMusic() override {}
  void setMusicVolume(float) override {}
};

}  // namespace tv
