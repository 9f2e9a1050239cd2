/*
 * Builds sound clips from arithmetic alone, as 16-bit samples made from sines, triangles and
 * hashed noise. Small generators (strike, noiseBand, tone) add layers into a float buffer, and one
 * recipe per effect stacks them at chosen times. synthesizeClip looks up the recipe by name,
 * scales the result to a fixed peak and converts it. The music takes its own path through a stereo
 * buffer that wraps round, with its own scaling. Levels inside a recipe therefore matter only
 * relative to one another.
 */
#include "presentation/sound_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tv {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRate = float(kSynthRate);

// Noise from a hash of the sample index: the same sound on every run, and
// no draw from the game's random generator.
float hashNoise(std::uint32_t i, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so the mixing gives the same bits on every platform.
  std::uint32_t x = i * 0x9E3779B1u ^ (seed * 0x85EBCA77u + 0x27d4eb2fu);
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  // The low 24 bits, 0 to 16777215, are divided by 8388607 and shifted down by one, which gives
  // about -1 to +1.
  return float(x & 0xFFFFFF) / float(0x7FFFFF) - 1.0f;
}

// The same hash moved to the range 0 to 1. Callers take neighbouring seeds to get unrelated values
// for one index.
float hash01(std::uint32_t i, std::uint32_t seed) {
  return 0.5f * (hashNoise(i, seed) + 1.0f);
}

// Equal temperament around note 69 at 440 Hz: 12 notes more doubles the frequency, so 81 gives 880
// Hz. Fractional notes work too.
float midiHz(float note) {
  return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

// A one-channel mixing buffer of fixed length. Layers sum without any limit here, since the peak
// is dealt with at the end.
struct Mono {
  std::vector<float> s;
  explicit Mono(float seconds) : s(std::size_t(seconds * kRate), 0.0f) {}
  std::size_t size() const { return s.size(); }
  void add(std::size_t i, float v) {
    // Samples past the end are dropped, so generators may ring on beyond the buffer without
    // checking its length.
    if (i < s.size()) s[i] += v;
  }
};

// A struck bell or coin: inharmonic partials, each with its own decay. Each
// partial is a rotating phasor shrinking by a fixed factor per sample, which
// keeps the many strikes of a shower cheap.
void strike(Mono& out, float at, float baseHz, float gain, float decay,
            const std::vector<std::pair<float, float>>& partials) {
  const std::size_t start = std::size_t(at * kRate);
  // After seven decay times the level is down to about a thousandth, so the rest is not worth
  // computing. A decay of 0.07 s runs for 0.49 s; long ones stop at 3 s.
  const std::size_t len = std::size_t(std::min(decay * 7.0f, 3.0f) * kRate);
  // About 66 samples of ramp, which soften the onset.
  const std::size_t attack = std::size_t(0.0015f * kRate);
  for (std::size_t p = 0; p < partials.size(); ++p) {
    const double w = 2.0 * 3.14159265358979 * double(baseHz * partials[p].first) / kRate;
    // Higher partials die faster, as on metal.
    const double d = double(decay) / (1.0 + 0.6 * double(p));
    // The factor that brings the level down to 1/e after d seconds. Doubles are used because the
    // recurrence below may run for over a hundred thousand steps and rounding errors would build
    // up.
    const double shrink = std::exp(-1.0 / (d * kRate));
    const double c = std::cos(w) * shrink, s = std::sin(w) * shrink;
    // The phasor starts on the x axis and y is what is heard, so each partial begins at zero like
    // a sine.
    double x = double(gain * partials[p].second), y = 0.0;
    for (std::size_t k = 0; k < len; ++k) {
      const float ramp = k < attack ? float(k) / float(attack) : 1.0f;
      out.add(start + k, ramp * float(y));
      // nx holds the new x back until y has been worked out from the old one; writing x at once
      // would spoil the rotation.
      const double nx = x * c - y * s;
      y = x * s + y * c;
      x = nx;
    }
  }
}

// Pairs of frequency ratio and relative level. These vectors are built during static
// initialisation, so no static initialiser elsewhere may call synthesizeClip.
const std::vector<std::pair<float, float>> kCoinPartials{{1.0f, 1.0f}, {1.47f, 0.6f}, {2.09f, 0.45f}, {2.56f, 0.3f}};
const std::vector<std::pair<float, float>> kBellPartials{{1.0f, 1.0f}, {2.0f, 0.45f}, {2.76f, 0.3f}, {5.4f, 0.12f}};

void clink(Mono& out, float at, float pitch, float gain) {
  strike(out, at, 2600.0f * pitch, gain, 0.07f, kCoinPartials);
  // The tap of the contact itself.
  const std::size_t start = std::size_t(at * kRate);
  // About 176 samples of noise fading linearly to nothing. The hash takes the absolute sample
  // position, so clinks at different times get different noise from the one seed.
  for (std::size_t k = 0; k < std::size_t(0.004f * kRate); ++k)
    out.add(start + k, gain * 0.5f * hashNoise(std::uint32_t(start + k), 7) * (1.0f - float(k) / (0.004f * kRate)));
}

void bell(Mono& out, float at, float note, float gain, float decay = 0.35f) {
  strike(out, at, midiHz(note), gain, decay, kBellPartials);
}

// Filtered noise: a one-pole low pass whose cut-off follows `cutoff(t)`, shaped by `env(t)`.
void noiseBand(Mono& out, float at, float seconds, std::uint32_t seed, const std::function<float(float)>& cutoff,
               const std::function<float(float)>& env, bool highPass = false) {
  // The cut-off must stay above zero for the whole length: a negative one makes the coefficient
  // negative, and the filter state then grows instead of settling.
  const std::size_t start = std::size_t(at * kRate);
  const std::size_t len = std::size_t(seconds * kRate);
  float lp = 0.0f, lp2 = 0.0f;
  for (std::size_t k = 0; k < len; ++k) {
    const float t = float(k) / kRate;
    // The smoothing coefficient for this cut-off, worked out again per sample so that it can
    // sweep. At 400 Hz it is about 0.055.
    const float a = 1.0f - std::exp(-2.0f * kPi * cutoff(t) / kRate);
    const float n = hashNoise(std::uint32_t(k), seed);
    // Two equal poles in series give a steeper slope than one. The high-pass output is what
    // remains of the noise after both.
    lp += a * (n - lp);
    lp2 += a * (lp - lp2);
    out.add(start + k, env(t) * (highPass ? n - lp2 : lp2));
  }
}

// A tone whose frequency follows `hz(t)`, shape 0 sine, 1 triangle, 2 soft square.
void tone(Mono& out, float at, float seconds, const std::function<float(float)>& hz,
          const std::function<float(float)>& env, int shape = 0) {
  const std::size_t start = std::size_t(at * kRate);
  const std::size_t len = std::size_t(seconds * kRate);
  float phase = 0.0f;
  for (std::size_t k = 0; k < len; ++k) {
    const float t = float(k) / kRate;
    // Adding up the frequency step by step keeps the wave continuous while hz changes; multiplying
    // hz(t) by t would bend the pitch during a sweep.
    phase += hz(t) / kRate;
    // Only the fraction of a cycle is kept, so precision does not fade in long tones.
    phase -= std::floor(phase);
    float v;
    // The triangle starts at its peak of 1, not at zero, so its envelope has to start from zero to
    // avoid a click.
    if (shape == 1)
      v = 4.0f * std::abs(phase - 0.5f) - 1.0f;
    else if (shape == 2)
      v = std::tanh(3.0f * std::sin(2.0f * kPi * phase)) * 0.8f;
    else
      v = std::sin(2.0f * kPi * phase);
    out.add(start + k, env(t) * v);
  }
}

// Linear rise over attack seconds, multiplied by an exponential fall that already runs from t = 0.
// attack must be above zero, or the first sample divides zero by zero.
float decayEnv(float t, float attack, float decay) {
  return std::min(1.0f, t / attack) * std::exp(-t / decay);
}

// Fade-in and fade-out at both ends of a sustained sound.
float sustainEnv(float t, float length, float in, float out) {
  // The lowest of the three wins. If the fades are longer than the sound they cross below full
  // level: a length of 0.16 with fades of 0.02 and 0.25 peaks at about 0.59.
  return std::min({1.0f, t / in, std::max(0.0f, (length - t) / out)});
}

// Three contacts, each weaker than the last and closer to it in time, sound like a coin bouncing
// to rest.
Mono coinDrop() {
  Mono m(0.45f);
  clink(m, 0.0f, 1.0f, 0.8f);
  clink(m, 0.11f, 1.07f, 0.35f);
  clink(m, 0.19f, 0.96f, 0.15f);
  return m;
}

// A thud whose pitch drops from 118 Hz towards 38 Hz, a short burst of dull noise for the impact,
// and a low ring with the coin's partials.
Mono giantCoin() {
  Mono m(1.4f);
  tone(
      m, 0.0f, 1.3f, [](float t) { return 38.0f + 80.0f * std::exp(-t / 0.12f); },
      [](float t) { return 1.0f * decayEnv(t, 0.003f, 0.45f); });
  noiseBand(
      m, 0.0f, 0.3f, 11, [](float) { return 400.0f; }, [](float t) { return 1.2f * decayEnv(t, 0.002f, 0.06f); });
  strike(m, 0.0f, 330.0f, 0.35f, 0.35f, kCoinPartials);
  return m;
}

// Scatters count clinks over the given seconds, with 0.3 s more for the last to ring. Time, pitch
// and gain use seed, seed + 1 and seed + 2, so the result is the same on each call.
Mono shower(int count, float seconds, std::uint32_t seed) {
  Mono m(seconds + 0.3f);
  for (int i = 0; i < count; ++i) {
    // The exponent above 1 crowds the clinks towards the start: a hash of 0.5 lands at about 0.41
    // of the length, not halfway.
    const float at = seconds * std::pow(hash01(std::uint32_t(i), seed), 1.3f);
    const float pitch = 0.8f + 0.5f * hash01(std::uint32_t(i), seed + 1);
    const float gain = 0.25f + 0.25f * hash01(std::uint32_t(i), seed + 2);
    // Later clinks are quieter, down to half gain at the end.
    clink(m, at, pitch, gain * (1.0f - 0.5f * at / seconds));
  }
  return m;
}

Mono collect() {
  Mono m(0.6f);
  bell(m, 0.0f, 88.0f, 0.5f, 0.12f);    // E6
  bell(m, 0.07f, 95.0f, 0.55f, 0.22f);  // B6
  bell(m, 0.07f, 100.0f, 0.25f, 0.2f);  // E7
  return m;
}

Mono destroy() {
  Mono m(0.55f);
  tone(
      m, 0.0f, 0.5f, [](float t) { return 620.0f * std::exp(-t / 0.18f) + 110.0f; },
      [](float t) { return 0.6f * decayEnv(t, 0.005f, 0.16f); });
  noiseBand(
      m, 0.0f, 0.4f, 3, [](float t) { return 1500.0f - 2500.0f * t; },
      [](float t) { return 0.25f * decayEnv(t, 0.02f, 0.12f); });
  return m;
}

Mono harvesting() {
  const float len = 3.2f;
  Mono m(len);
  const std::size_t n = m.size();
  float phase = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = float(k) / kRate;
    const float hz = 46.0f + 8.0f * std::min(1.0f, t / 1.2f);
    // The phase is left unwrapped; it reaches only about 168 cycles, which a float holds well
    // enough.
    phase += hz / kRate;
    float v = 0.0f;
    // Nine harmonics at 1/h approximate a sawtooth, which tone() does not offer.
    for (int h = 1; h <= 9; ++h) v += std::sin(2.0f * kPi * phase * float(h)) / float(h);
    // The firing of the cylinders.
    const float chug = 0.7f + 0.3f * std::sin(2.0f * kPi * hz * 0.25f * t);
    // This assigns and does not add, so it has to come before the noise layer, which it would
    // otherwise erase.
    m.s[k] = 0.35f * v * chug * sustainEnv(t, len, 0.25f, 0.9f);
  }
  noiseBand(
      m, 0.0f, len, 21, [](float) { return 260.0f; }, [len](float t) { return 0.5f * sustainEnv(t, len, 0.3f, 0.9f); });
  return m;
}

Mono levelUp() {
  Mono m(1.5f);
  const float notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
  // The chord rises one note every 0.1 s, and later notes ring longer.
  for (int i = 0; i < 4; ++i) bell(m, 0.1f * float(i), notes[i], 0.45f, 0.3f + 0.1f * float(i));
  // Steps of 5 modulo 12 visit ten different semitones (0, 5, 10, 3, 8 and so on), a faint sparkle
  // without a repeat.
  for (int i = 0; i < 10; ++i) bell(m, 0.45f + 0.05f * float(i), 96.0f + float((i * 5) % 12), 0.08f, 0.15f);
  return m;
}

// Stacks one soft-square tone per note, with a vibrato of 0.4% five times a second. The level
// settles from full to about 0.7, giving a firm start to a held chord.
void brassChord(Mono& m, float at, float seconds, const std::vector<float>& notes, float gain) {
  for (float note : notes) {
    const float hz = midiHz(note);
    tone(
        m, at, seconds, [hz](float t) { return hz * (1.0f + 0.004f * std::sin(2.0f * kPi * 5.0f * t)); },
        [seconds, gain](float t) {
          return gain * sustainEnv(t, seconds, 0.02f, 0.25f) * (0.7f + 0.3f * std::exp(-t / 0.15f));
        },
        2);
  }
}

// Two short chords and a long higher one, with a bell on the last.
Mono prizeCollect() {
  Mono m(1.6f);
  brassChord(m, 0.0f, 0.16f, {67, 71, 74}, 0.16f);
  brassChord(m, 0.18f, 0.16f, {67, 71, 74}, 0.16f);
  brassChord(m, 0.36f, 1.1f, {72, 76, 79, 84}, 0.15f);
  bell(m, 0.36f, 96.0f, 0.2f, 0.4f);
  return m;
}

// A whistle falls from 1900 Hz to about 600 Hz and stops at 0.62 s, just before the thump and
// noise of the landing at 0.64 s.
Mono prizeDrop() {
  Mono m(1.1f);
  tone(
      m, 0.0f, 0.62f, [](float t) { return 1900.0f - 2100.0f * t; },
      [](float t) { return 0.25f * sustainEnv(t, 0.62f, 0.03f, 0.1f); });
  tone(
      m, 0.64f, 0.45f, [](float t) { return 55.0f + 60.0f * std::exp(-t / 0.05f); },
      [](float t) { return 0.9f * decayEnv(t, 0.002f, 0.12f); });
  noiseBand(
      m, 0.64f, 0.2f, 5, [](float) { return 700.0f; }, [](float t) { return 0.6f * decayEnv(t, 0.001f, 0.04f); });
  return m;
}

// Eight quick bells climbing a pentatonic scale, 45 ms apart.
Mono replacement() {
  Mono m(0.9f);
  const float notes[] = {86, 88, 91, 93, 96, 98, 100, 103};
  for (int i = 0; i < 8; ++i) bell(m, 0.045f * float(i), notes[i], 0.22f, 0.2f);
  return m;
}

// One recipe for both directions: noise and tone sweep upwards when up is true and downwards
// otherwise. The extra 0.3 s leaves room for the closing thump, which ends 0.25 s after len.
Mono wall(bool up) {
  const float len = up ? 1.7f : 1.5f;
  Mono m(len + 0.3f);
  noiseBand(
      m, 0.0f, len, up ? 31u : 32u,
      [up, len](float t) {
        const float u = t / len;
        return up ? 180.0f + 800.0f * u : 980.0f - 800.0f * u;
      },
      [len](float t) { return 1.4f * sustainEnv(t, len, 0.1f, 0.3f); });
  tone(
      m, 0.0f, len,
      [up, len](float t) {
        const float u = t / len;
        return up ? 55.0f + 35.0f * u : 90.0f - 40.0f * u;
      },
      [len](float t) { return 0.35f * sustainEnv(t, len, 0.1f, 0.3f); }, 1);
  // The wall comes to rest.
  tone(
      m, len - 0.1f, 0.35f, [](float t) { return 70.0f + 50.0f * std::exp(-t / 0.03f); },
      [](float t) { return 0.8f * decayEnv(t, 0.002f, 0.08f); });
  return m;
}

Mono megaShower() {
  Mono m = shower(80, 2.8f, 41);
  const float notes[] = {84, 88, 91, 96, 100};
  for (int i = 0; i < 5; ++i) bell(m, 0.08f * float(i), notes[i], 0.3f, 0.35f);
  return m;
}

// Four notes falling by semitones, played an octave below those listed. The last is held longer
// and wavers by 2%.
Mono prizeLost() {
  Mono m(1.1f);
  const float notes[] = {67, 66, 65, 64};
  for (int i = 0; i < 4; ++i) {
    const float hz = midiHz(notes[i] - 12);
    const float len = i == 3 ? 0.45f : 0.2f;
    tone(
        m, 0.2f * float(i), len,
        [hz, i](float t) { return hz * (1.0f + (i == 3 ? 0.02f * std::sin(2.0f * kPi * 6.0f * t) : 0.0f)); },
        [len](float t) { return 0.45f * sustainEnv(t, len, 0.02f, 0.08f); }, 1);
  }
  return m;
}

Mono thunder() {
  const float len = 3.4f;
  Mono m(len);
  // The crack: high-passed noise for 80 ms over the start of the rumble.
  noiseBand(
      m, 0.0f, 0.08f, 51, [](float) { return 2000.0f; }, [](float t) { return 1.3f * decayEnv(t, 0.001f, 0.02f); },
      true);
  noiseBand(
      m, 0.0f, len, 52, [](float t) { return 120.0f + 200.0f * std::exp(-t / 0.4f); },
      [len](float t) {
        // Rolls of the rumble, then the long tail.
        const float rolls = 0.6f + 0.4f * std::sin(2.0f * kPi * 1.7f * t) * std::sin(2.0f * kPi * 0.6f * t);
        // The last factor brings the tail to zero over the final half second, as the decay alone
        // would leave it audible at the cut. The rolls stay between 0.2 and 1.
        return 3.0f * decayEnv(t, 0.03f, 1.1f) * rolls * std::min(1.0f, (len - t) / 0.5f);
      });
  return m;
}

Mono tornadoWind() {
  const float len = 4.2f;
  Mono m(len);
  const std::size_t n = m.size();
  // A band-pass whose centre wanders: the howl of the wind.
  float low = 0.0f, band = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const float t = float(k) / kRate;
    // The two swings together reach at most 400 either way, so the centre stays between 20 and 820
    // Hz and never crosses zero.
    const float centre =
        420.0f + 260.0f * std::sin(2.0f * kPi * 0.31f * t) + 140.0f * std::sin(2.0f * kPi * 0.73f * t + 1.0f);
    // A state-variable filter: f sets its frequency and q its damping, where a smaller q rings
    // more sharply. The update order matters, since high uses the new low and band uses the new
    // high.
    const float f = 2.0f * std::sin(kPi * centre / kRate);
    const float q = 0.18f;
    const float x = hashNoise(std::uint32_t(k), 61);
    low += f * band;
    const float high = x - low - q * band;
    band += f * high;
    const float swell = 0.6f + 0.4f * std::sin(2.0f * kPi * 0.45f * t);
    m.s[k] = 0.5f * band * swell * sustainEnv(t, len, 0.6f, 1.0f);
  }
  return m;
}

Mono adFinished() {
  Mono m(1.0f);
  bell(m, 0.0f, 81.0f, 0.5f, 0.3f);    // A5
  bell(m, 0.16f, 88.0f, 0.5f, 0.45f);  // E6
  return m;
}

Mono silentClip() {
  return Mono(0.1f);
}

// The music: eight bars at 120 beats a minute in C major, an "oom-pah" bass,
// plucked chords on the off-beats and a whistled tune, mixed to stereo and
// wrapping at the end so that the loop has no seam.
struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(std::size_t n) : l(n, 0.0f), r(n, 0.0f) {}
  void add(std::size_t i, float v, float pan) {  // pan -1 left .. +1 right
    // Sound that runs past the end lands at the start of the loop, where it is heard when the loop
    // comes round.
    i %= l.size();
    // Panning never silences a side: the centre gives 0.7 to both, and full left gives 1 and 0.4.
    l[i] += v * (1.0f - 0.5f * (pan + 1.0f) * 0.6f);
    r[i] += v * (1.0f - 0.5f * (1.0f - pan) * 0.6f);
  }
};

void pluck(Stereo& out, std::size_t start, float note, float gain, float pan, std::uint32_t seed) {
  // Karplus-Strong: a burst of noise in a delay line the length of the period.
  const float hz = midiHz(note);
  // A whole number of samples, so the pitch is slightly rounded: note 60 gives 168 samples and
  // about 262.5 Hz.
  const std::size_t period = std::max<std::size_t>(2, std::size_t(kRate / hz));
  std::vector<float> line(period);
  for (std::size_t i = 0; i < period; ++i) line[i] = hashNoise(std::uint32_t(i), seed);
  const std::size_t len = std::size_t(0.6f * kRate);
  std::size_t p = 0;
  for (std::size_t k = 0; k < len; ++k) {
    const std::size_t q = (p + 1) % period;
    const float v = line[p];
    // Averaging neighbours wears away the high frequencies on each pass, and 0.996 drains the
    // rest, so the noise soon turns into a mellow, fading string.
    line[p] = 0.996f * 0.5f * (line[p] + line[q]);
    p = q;
    out.add(start + k, gain * v, pan);
  }
}

void voice(Stereo& out, std::size_t start, float seconds, float note, float gain, float pan, bool whistle) {
  const float hz = midiHz(note);
  const std::size_t len = std::size_t(seconds * kRate);
  for (std::size_t k = 0; k < len; ++k) {
    const float t = float(k) / kRate;
    float v;
    if (whistle) {
      // The vibrato fades in over the first 0.15 s, so short notes stay mostly steady.
      const float vib = 1.0f + 0.006f * std::sin(2.0f * kPi * 5.5f * t) * std::min(1.0f, t / 0.15f);
      const float ph = 2.0f * kPi * hz * vib * t;
      v = std::sin(ph) + 0.18f * std::sin(2.0f * ph) + 0.05f * std::sin(3.0f * ph);
    } else {
      const float ph = hz * t;
      v = 4.0f * std::abs(ph - std::floor(ph) - 0.5f) - 1.0f;  // triangle bass
    }
    // A 12 ms rise and a 50 ms release keep the ends free of clicks. Bass notes also die away,
    // while whistled ones hold.
    const float env =
        std::min({1.0f, t / 0.012f, std::max(0.0f, (seconds - t) / 0.05f)}) * (whistle ? 1.0f : std::exp(-t / 0.45f));
    out.add(start + k, gain * env * v, pan);
  }
}

// The kick is a sine dropping from 140 Hz towards 50 Hz; the other drum is what a low pass leaves
// of noise, very short and a little to the right.
void drum(Stereo& out, std::size_t start, bool kick, std::uint32_t seed) {
  const std::size_t len = std::size_t((kick ? 0.25f : 0.06f) * kRate);
  float phase = 0.0f, lp = 0.0f;
  for (std::size_t k = 0; k < len; ++k) {
    const float t = float(k) / kRate;
    float v;
    if (kick) {
      phase += (50.0f + 90.0f * std::exp(-t / 0.03f)) / kRate;
      v = 0.55f * std::sin(2.0f * kPi * phase) * std::exp(-t / 0.08f);
    } else {
      const float n = hashNoise(std::uint32_t(k), seed);
      lp += 0.5f * (n - lp);
      v = 0.12f * (n - lp) * std::exp(-t / 0.015f);
    }
    out.add(start + k, v, kick ? 0.0f : 0.3f);
  }
}

AudioClip music() {
  constexpr float bpm = 120.0f;
  constexpr float beat = 60.0f / bpm;
  constexpr int bars = 8;
  // Eight bars of four beats at half a second make 16 s, or 705600 samples per channel.
  const std::size_t n = std::size_t(bars * 4 * beat * kRate);
  Stereo out(n);
  // Turns a position in beats into a sample index: at(1) is 22050. Lengths passed to voice are in
  // seconds, hence the factor beat there.
  auto at = [&](float beats) { return std::size_t(beats * beat * kRate); };

  // Chords, as root notes with their triads (MIDI numbers around C4).
  const std::array<std::array<float, 3>, bars> chords{
      {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}}};
  for (int b = 0; b < bars; ++b) {
    const auto& c = chords[std::size_t(b)];
    const float base = float(b * 4);
    // The bass alternates the root and the fifth of the chord, two octaves down.
    voice(out, at(base), 0.9f * beat, c[0] - 24, 0.5f, 0.0f, false);
    voice(out, at(base + 1), 0.9f * beat, c[2] - 24, 0.4f, 0.0f, false);
    voice(out, at(base + 2), 0.9f * beat, c[0] - 24, 0.5f, 0.0f, false);
    voice(out, at(base + 3), 0.9f * beat, c[2] - 24, 0.4f, 0.0f, false);
    for (int e = 0; e < 8; ++e) {
      // Walks through the triad and lifts each fourth eighth by an octave. The seeds differ per
      // eighth, so no two plucks share the same noise.
      const float note = c[std::size_t(e % 3)] + ((e % 4) == 3 ? 12.0f : 0.0f);
      const float g = (e % 2) ? 0.32f : 0.18f;
      pluck(out, at(base + 0.5f * float(e)), note, g, -0.45f, std::uint32_t(b * 8 + e + 100));
    }
    drum(out, at(base), true, 1);
    drum(out, at(base + 2), true, 2);
    for (int e = 0; e < 8; ++e) drum(out, at(base + 0.5f * float(e)), false, std::uint32_t(b * 8 + e + 300));
  }

  // The tune: (note, eighths); 0 is a rest.
  const std::vector<std::pair<float, int>> tune{{76, 2}, {79, 2}, {84, 2}, {79, 2},                    // C
                                                {81, 2}, {84, 1}, {81, 1}, {77, 4},                    // F
                                                {74, 1}, {76, 1}, {77, 1}, {79, 1}, {83, 2}, {86, 2},  // G
                                                {84, 3}, {79, 1}, {76, 4},                             // C
                                                {81, 2}, {84, 2}, {88, 2}, {84, 2},                    // Am
                                                {77, 1}, {79, 1}, {81, 2}, {84, 2}, {81, 2},           // F
                                                {79, 2}, {83, 2}, {86, 1}, {84, 1}, {83, 2},           // G
                                                {84, 4}, {0, 2},  {79, 2}};  // C, and the pick-up
  float pos = 0.0f;
  for (const auto& [note, eighths] : tune) {
    const float len = 0.5f * float(eighths);
    // Sounding for 95% of the length separates repeated notes. pos moves on for rests too, and the
    // eighths must add up to 64 to fill the eight bars.
    if (note > 0) voice(out, at(pos), len * beat * 0.95f, note, 0.28f, 0.35f, true);
    pos += len;
  }

  AudioClip clip;
  clip.name = "music";
  clip.sampleRate = kSynthRate;
  clip.channels = 2;
  // The tiny floor avoids a division by zero. Both channels share one gain, so the stereo balance
  // survives.
  float peak = 1e-6f;
  for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::abs(out.l[i]), std::abs(out.r[i])});
  const float g = 0.85f / peak;
  clip.samples.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    clip.samples[2 * i] = std::int16_t(std::lround(32767.0f * std::clamp(out.l[i] * g, -1.0f, 1.0f)));
    clip.samples[2 * i + 1] = std::int16_t(std::lround(32767.0f * std::clamp(out.r[i] * g, -1.0f, 1.0f)));
  }
  return clip;
}

// Ties a clip name to its generator through a plain function pointer, so lambdas in the table
// cannot capture anything.
struct Recipe {
  std::string_view name;
  Mono (*make)();
};

// Names are matched exactly, case included. An entry added here is at once known to both functions
// below; the music is handled apart from the table.
const Recipe kRecipes[] = {
    {"coindrop", coinDrop},
    {"bigcoin", giantCoin},
    {"coinshower", [] { return shower(26, 1.6f, 17); }},
    {"collect", collect},
    {"destroy", destroy},
    {"harvesting", harvesting},
    {"levelup", levelUp},
    {"prizecollect", prizeCollect},
    {"prizedrop", prizeDrop},
    {"sostituzioneCoin", replacement},
    {"wallup", [] { return wall(true); }},
    {"walldown", [] { return wall(false); }},
    {"megacoinshower", megaShower},
    {"prizelost", prizeLost},
    {"thunder", thunder},
    {"tornado", tornadoWind},
    {"adfinished", adFinished},
};

}  // namespace

bool knownSound(std::string_view name) {
  if (name == "music") return true;
  for (const auto& r : kRecipes)
    if (r.name == name) return true;
  return false;
}

void synthesizeClip(AudioClip& clip) {
  if (clip.name == "music") {
    // The assignment below replaces the whole clip, its name included, so the name is saved first.
    const std::string name = clip.name;
    clip = music();
    clip.name = name;
    return;
  }
  // Silence is the starting value and stays if no recipe matches.
  Mono m = silentClip();
  for (const auto& r : kRecipes)
    if (r.name == clip.name) m = r.make();
  float peak = 1e-6f;
  for (float v : m.s) peak = std::max(peak, std::abs(v));
  // Effects are mastered to one level; the loudness then comes from the distance.
  const float g = peak > 1e-5f ? 0.9f / peak : 0.0f;
  clip.sampleRate = kSynthRate;
  clip.channels = 1;
  clip.samples.resize(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    clip.samples[i] = std::int16_t(std::lround(32767.0f * std::clamp(m.s[i] * g, -1.0f, 1.0f)));
}

}  // namespace tv
