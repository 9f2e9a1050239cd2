/*
 * Plays clips on an OpenAL device, or mixes them into memory on a loopback one. Both ways of
 * opening end with a current context and one source set apart for music; effects share a pool of
 * sources that grows on demand up to a limit. Each clip's samples are uploaded once, on first use,
 * and found again by the clip's address. The AL calls act on whichever context is current, so this
 * object's context has to stay current while it is in use.
 */
#include "engine/front/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tv {

namespace {
// Enough for a coin shower over the pusher's noise; beyond this a new effect
// takes the place of the oldest one still sounding.
constexpr std::size_t kMaxSources = 48;

ALCdevice* dev(void* d) {
  return static_cast<ALCdevice*>(d);
}

// Standard error sent to nowhere for as long as it lives.
class QuietStderr {
 public:
  // Descriptor 2 belongs to the whole process, so other threads' errors vanish too while this
  // lives. Flushing first sends text already buffered to where it was meant to go.
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    // Redirects only when the old descriptor was saved, since otherwise it could not be put back.
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    // Pushes out what is still buffered while the descriptor points at nowhere, before the real
    // one returns.
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};
}  // namespace

std::unique_ptr<OpenALAudio> OpenALAudio::open(std::string& why) {
  std::unique_ptr<OpenALAudio> a(new OpenALAudio());
  ALCdevice* d = nullptr;
  {
    // Without a sound card the sound libraries print a screenful of their
    // own errors while they look for one; the one line the caller logs says it.
    QuietStderr quiet;
    d = alcOpenDevice(nullptr);
  }
  if (!d) {
    why = "no audio device";
    return nullptr;
  }
  a->device_ = d;
  const ALCchar* name = alcGetString(d, ALC_DEVICE_SPECIFIER);
  a->deviceName_ = name ? name : "";
  // On failure `context_` is still null, so destroying `a` only closes the device.
  if (!a->start(why)) return nullptr;
  return a;
}

std::unique_ptr<OpenALAudio> OpenALAudio::openLoopback(int sampleRate, std::string& why) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    why = "OpenAL has no loopback devices";
    return nullptr;
  }
  auto openLoop =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  if (!openLoop) {
    why = "OpenAL has no loopback devices";
    return nullptr;
  }
  ALCdevice* d = openLoop(nullptr);
  if (!d) {
    why = "the loopback device could not be opened";
    return nullptr;
  }
  std::unique_ptr<OpenALAudio> a(new OpenALAudio());
  a->device_ = d;
  a->loopback_ = true;
  a->deviceName_ = "loopback";
  const ALCint attrs[] = {
      ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, sampleRate, 0};
  ALCcontext* c = alcCreateContext(d, attrs);
  if (!c || !alcMakeContextCurrent(c)) {
    why = "the loopback context could not be made";
    if (c) alcDestroyContext(c);
    return nullptr;
  }
  // Stored only once it is current: the destructor takes a set `context_` to mean that the music
  // source exists as well.
  a->context_ = c;
  alGenSources(1, &a->music_);
  return a;
}

bool OpenALAudio::start(std::string& why) {
  ALCcontext* c = alcCreateContext(dev(device_), nullptr);
  if (!c || !alcMakeContextCurrent(c)) {
    why = "the sound device has no usable context";
    if (c) alcDestroyContext(c);
    return false;
  }
  context_ = c;
  alGenSources(1, &music_);
  return true;
}

// The order matters: a buffer cannot be deleted while a source holds it, a context should not be
// current when destroyed, and a device will not close while it still has contexts.
OpenALAudio::~OpenALAudio() {
  if (context_) {
    alSourceStop(music_);
    alDeleteSources(1, &music_);
    for (unsigned s : sources_) alSourceStop(s);
    if (!sources_.empty()) alDeleteSources(ALsizei(sources_.size()), sources_.data());
    for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
  }
  if (device_) alcCloseDevice(dev(device_));
}

// The address is the key, so a clip must stay where it is, unchanged, for as long as this object
// may play it.
unsigned OpenALAudio::buffer(const AudioClip& clip) {
  auto it = buffers_.find(&clip);
  if (it != buffers_.end()) return it->second;
  ALuint b = 0;
  alGenBuffers(1, &b);
  // OpenAL places only mono buffers in space; a stereo clip is heard without regard to its
  // position.
  const ALenum format = clip.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  // The size is in bytes over both channels: 100 stereo frames are 200 samples and 400 bytes.
  alBufferData(b, format, clip.samples.data(), ALsizei(clip.samples.size() * sizeof(std::int16_t)), clip.sampleRate);
  buffers_.emplace(&clip, b);
  return b;
}

void OpenALAudio::setListener(const Vec3& p, const Vec3& forward, const Vec3& up) {
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  // OpenAL takes both directions in one array, forward first and then up.
  const ALfloat orientation[] = {forward.x, forward.y, forward.z, up.x, up.y, up.z};
  alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALAudio::playOneShot(const AudioClip& clip, const Vec3& at, float gain) {
  if (clip.samples.empty()) return;
  ALuint source = 0;
  // A source that is not playing is reused before a new one is made; 0 stands for none found.
  for (unsigned s : sources_) {
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
      source = s;
      break;
    }
  }
  if (!source) {
    if (sources_.size() < kMaxSources) {
      alGenSources(1, &source);
      sources_.push_back(source);
    } else {
      // All busy: the oldest gives way.
      source = sources_.front();
      // Moving it to the back makes the next effect that finds the pool full take a different
      // source.
      sources_.erase(sources_.begin());
      sources_.push_back(source);
      // A playing source refuses a new buffer, so it has to stop before the clip is changed.
      alSourceStop(source);
    }
  }
  alSourcei(source, AL_BUFFER, ALint(buffer(clip)));
  alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
  alSource3f(source, AL_POSITION, at.x, at.y, at.z);
  alSourcef(source, AL_GAIN, gain);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  alSourcePlay(source);
}

void OpenALAudio::startMusic(const AudioClip& clip, bool loop, float volume) {
  if (clip.samples.empty()) return;
  // Asking for the clip already loaded does not restart it: loop and volume are applied, and it is
  // played only if it is not sounding.
  if (musicClip_ != &clip) {
    alSourceStop(music_);
    alSourcei(music_, AL_BUFFER, ALint(buffer(clip)));
    musicClip_ = &clip;
  }
  // Heard the same wherever the camera is.
  alSourcei(music_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(music_, AL_POSITION, 0, 0, 0);
  alSourcei(music_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(music_, AL_GAIN, volume);
  ALint state = 0;
  alGetSourcei(music_, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(music_);
}

// `musicClip_` is kept, so starting the same clip again skips the buffer change and plays from the
// beginning.
void OpenALAudio::stopMusic() {
  alSourceStop(music_);
}

void OpenALAudio::setMusicVolume(float volume) {
  alSourcef(music_, AL_GAIN, volume);
}

void OpenALAudio::update() {}

void OpenALAudio::pauseAll(bool paused) {
  if (paused) {
    held_.clear();
    std::vector<unsigned> all = sources_;
    all.push_back(music_);
    for (unsigned s : all) {
      ALint state = 0;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      // Only sounding sources are noted, because playing a stopped source on resume would start it
      // from the beginning, while a paused one carries on where it was.
      if (state == AL_PLAYING) {
        alSourcePause(s);
        held_.push_back(s);
      }
    }
  } else {
    for (unsigned s : held_) alSourcePlay(s);
    held_.clear();
  }
}

int OpenALAudio::playing() const {
  int n = 0;
  for (unsigned s : sources_) {
    ALint state = 0;
    alGetSourcei(s, AL_SOURCE_STATE, &state);
    n += state == AL_PLAYING;
  }
  return n;
}

// `out` is resized and zeroed first, so a device that is not loopback yields silence: 480 frames
// give 960 zeros. `frames` must not be negative, as it is converted to an unsigned size.
void OpenALAudio::render(std::vector<std::int16_t>& out, int frames) {
  out.assign(std::size_t(frames) * 2, 0);
  if (!loopback_) return;
  auto renderSamples =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(dev(device_), "alcRenderSamplesSOFT"));
  if (renderSamples) renderSamples(dev(device_), out.data(), frames);
}

}  // namespace tv
