#pragma once
// The sound device through OpenAL Soft: the listener at the camera, effects as
// one-shot positional sources, the music as one looping source. A loopback
// device renders into memory instead, for tests of what is heard and where.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio_backend.h"

namespace tv {

class OpenALAudio : public AudioBackend {
 public:
  // The default output device; null with the reason when there is none.
  static std::unique_ptr<OpenALAudio> open(std::string& why);
  // A device with no output that renders stereo 16-bit frames on request.
  static std::unique_ptr<OpenALAudio> openLoopback(int sampleRate, std::string& why);
  ~OpenALAudio() override;

  const char* name() const override { return "openal"; }
  bool needsSamples() const override { return true; }
  void setListener(const Vec3& position, const Vec3& forward, const Vec3& up) override;
  void playOneShot(const AudioClip& clip, const Vec3& at, float gain) override;
  void startMusic(const AudioClip& clip, bool loop, float volume) override;
  void stopMusic() override;
  void setMusicVolume(float volume) override;
  void update() override;
  void pauseAll(bool paused) override;

  // Loopback devices only: renders `frames` stereo frames (interleaved).
  void render(std::vector<std::int16_t>& out, int frames);
  std::string deviceName() const { return deviceName_; }
  int playing() const;  // effects sounding now

 private:
  OpenALAudio() = default;
  bool start(std::string& why);
  unsigned buffer(const AudioClip& clip);

  void* device_ = nullptr;
  void* context_ = nullptr;
  bool loopback_ = false;
  std::string deviceName_;
  std::unordered_map<const AudioClip*, unsigned> buffers_;
  std::vector<unsigned> sources_;  // one-shot sources, reused once stopped
  unsigned music_ = 0;
  const AudioClip* musicClip_ = nullptr;
  std::vector<unsigned> held_;  // sources paused by pauseAll
};

}  // namespace tv
