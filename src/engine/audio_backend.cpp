/*
 * Keeps the music's playing flag and volume in the source itself, passing changes to a backend if
 * one is attached.
 */
#include "engine/audio_backend.h"

namespace tv {}  // namespace tv

namespace tv {

void AudioSource::Play() {
  playing_ = true;
  if (backend_) backend_->startMusic(clip, loop, volume_);
}

void AudioSource::Stop() {
  playing_ = false;
  if (backend_) backend_->stopMusic();
}

void AudioSource::setVolume(float v) {
  if (v == volume_) return;
  volume_ = v;
  if (backend_) backend_->setMusicVolume(v);
}

void AudioSource::attach(AudioBackend* backend) {
  if (backend_ == backend) return;
  // Stopping comes first, while backend_ still points at the device that is playing.
  if (backend_ && playing_) backend_->stopMusic();
  backend_ = backend;
  if (backend_ && playing_) backend_->startMusic(clip, loop, volume_);
}

}  // namespace tv
