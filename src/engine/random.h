#pragma once
// The one seedable generator of the game. Every rule draws through it, so a
// seed and a script replay a run exactly. The draws are our own (not the
// standard library's distributions) so they come out the same on every
// platform and standard library.
#include <cstdint>

namespace tv {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);

  // Integer from a to b, both bounds drawable.
  int range(int a, int b);
  // Integer in [a, b): b is never drawn. Returns a when b <= a.
  int rangeHalfOpen(int a, int b);
  // Float from a to b, both bounds included.
  float rangeFloat(float a, float b);

  std::uint64_t next();
  std::uint64_t seed() const { return seed_; }

 private:
  std::uint64_t below(std::uint64_t n);  // uniform in [0, n)
  std::uint64_t s_[4]{};
  std::uint64_t seed_ = 1;
};

}  // namespace tv
