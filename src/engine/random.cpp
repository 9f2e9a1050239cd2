/*
 * Expands one 64-bit seed into four state words and steps them to produce the raw numbers from
 * which the ranged draws are made. Each raw number advances the shared state, so the order and
 * number of draws decide what comes later.
 */
#include "engine/random.h"

namespace tv {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
  seed_ = seed;
  std::uint64_t x = seed;
  // splitmix advances x on each pass, and distinct x give distinct words, so the state cannot be
  // all zero, from which next() would never leave.
  for (auto& s : s_) s = splitmix(x);
}

std::uint64_t Random::next() {
  // xoshiro256**
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// n must not be 0. The limit is a multiple of n: for n = 10 it ends in 610 where the largest
// 64-bit value ends in 615, and the few values from it upwards are drawn again.
std::uint64_t Random::below(std::uint64_t n) {
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % n);
  std::uint64_t r;
  do r = next();
  while (r >= limit);
  return r % n;
}

int Random::range(int a, int b) {
  if (b < a) return a;
  // Widened first, since b - a can overflow an int. From 3 to 7 the span is 5. Equal bounds still
  // use up a draw; reversed ones do not.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
  return static_cast<int>(a + static_cast<std::int64_t>(below(span)));
}

int Random::rangeHalfOpen(int a, int b) {
  if (b <= a) return a;
  return range(a, b - 1);
}

float Random::rangeFloat(float a, float b) {
  // 24 random bits over [0, 2^24] inclusive, so both ends can come out.
  const double u = static_cast<double>(below((1ull << 24) + 1)) / static_cast<double>(1ull << 24);
  const float f = static_cast<float>(a + (static_cast<double>(b) - a) * u);
  // Holds the result within the bounds whatever the rounding to float does.
  return f < a ? a : (f > b ? b : f);
}

}  // namespace tv
