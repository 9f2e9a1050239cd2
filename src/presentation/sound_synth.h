#pragma once
// The game's sounds, synthesised in code at start-up: the seventeen effects
// (known by the names of the sound player's clip fields) and the music loop.
#include <string_view>

#include "engine/audio_backend.h"

namespace tv {

inline constexpr int kSynthRate = 44100;

// Fills the clip's samples from its name: mono for the effects, stereo for
// "music". An unknown name gives a silent clip of a tenth of a second.
void synthesizeClip(AudioClip& clip);

// True for the names synthesizeClip knows.
bool knownSound(std::string_view name);

}  // namespace tv
