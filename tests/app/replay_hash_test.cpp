// A fixed run (seed, clock, script, autoplay) ends in one exact state, pinned
// here as a hash of the game's dump and of every object's pose, bit for bit.
// "Both runs agree" would pass a change of behaviour; a pinned hash does not.
// The same value holds on x86-64 and on ARM64 (scripts/arm64.sh runs this test
// under emulation), which is what keeps multiply-adds unfused everywhere and
// Bullet built from source on ARM64.
//
// A change that is meant to change how the game plays changes this hash: run
//   build/tillvane_tests --gtest_filter='ReplayHash.*'
// take the value it prints, and say in the commit why the game now plays
// differently.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>

#include "app/app.h"
#include "engine/platform.h"
#include "support/headless_game.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

constexpr std::uint64_t kPinned = 0xafc0596fe466edb5ull;

struct Fnv {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  }
  void text(std::string_view s) { bytes(s.data(), s.size()), bytes("", 1); }
  void number(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bytes(&bits, sizeof bits);
  }
};

std::uint64_t replayHash() {
  test::TempDir dir;
  AppOptions o = test::headlessOptions(dir.path);
  o.seed = 7;
  o.fast = true;
  o.autoplay = true;
  o.clock = "2026-06-01 12:00:00";
  std::ostringstream out, err;
  App app(o, out, err);
  app.engine().log().setStderr(false);
  app.engine().runStartHandlers();
  // Events of every kind on top of a steady player, so the pile, the rules and
  // the physics all have a say in the end state.
  for (const char* line :
       {"wait 3", "collect CoinTornado", "collect CoinGS", "wait 5", "set GameManager.SpecialCoinChangeTime 0",
        "collect Car2", "collect CoinShower", "collect GiantCoin", "wait 30"}) {
    app.engine().runTicks(app.console().execute(line));
  }
  Fnv f;
  f.text(app.dump());
  for (const auto& object : app.engine().objects()) {
    if (!object->activeInHierarchy()) continue;
    f.text(object->name());
    const Vec3 p = object->position();
    const Quat q = object->rotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) f.number(v);
  }
  return f.h;
}

TEST(ReplayHash, AFixedRunEndsInThePinnedState) {
  const std::uint64_t h = replayHash();
  std::printf("[ replay   ] state hash 0x%016llx\n", static_cast<unsigned long long>(h));
  EXPECT_EQ(h, kPinned) << "the fixed run ended elsewhere: if the game is meant to play differently now, pin the "
                           "printed hash (see the comment at the top)";
}

}  // namespace
}  // namespace tv
