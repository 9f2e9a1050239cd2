// Tables whose pieces lie crowded at one point: a restore and the console's
// `spawn` lift them apart, so the contact set, and the memory behind it, stay
// bounded whatever a file holds.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "app/app.h"
#include "save_game_fixture.h"
#include "support/fork_check.h"
#include "support/headless_game.h"
#include "support/temp_dir.h"
#include "table/piece_spacing.h"

namespace tv {
namespace {

using namespace tv::testing;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TV_ASAN 1
#endif

// Peak memory of a child that restores the table and plays a second of it.
// One at one point held the contacts of every pair: gigabytes.
#if TV_ASAN
constexpr long kMostKilobytes = 1500 * 1024;  // the sanitizers' own bookkeeping on top
#else
constexpr long kMostKilobytes = 400 * 1024;
#endif

void writeCrowd(const fs::path& dir, std::size_t n) {
  std::vector<GameObjectsList> list(n);
  for (GameObjectsList& r : list) r.tipo = "Coin", r.pX = -1.0f, r.pY = 0.06f, r.pZ = 0.5f;
  KvDocument doc;
  doc.set("coinlist", RecordList<GameObjectsList>(list));
  writeDoc(dir, kTablePath, doc);
}

TEST(CrowdedTable, TenThousandRecordsAtOnePointLoadLiftedApartInBoundedMemory) {
  if (!test::forkedChildRuns()) GTEST_SKIP() << "a forked child does not run here";
  TempDir dir;
  writeCrowd(dir.path(), 10000);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    {
      SaveGame g(dir.path(), kNoon);
      const auto t0 = std::chrono::steady_clock::now();
      g.start();
      const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      rusage loaded{};
      ::getrusage(RUSAGE_SELF, &loaded);
      std::printf("[ crowd    ] 10000 records at one point: loaded in %.0f ms, %ld MB\n", loadMs,
                  loaded.ru_maxrss / 1024);
      std::fflush(stdout);
      const auto pieces = g.pieces();
      if (pieces.size() != kMaxTablePieces) code = 10;
      // No more than three of them share a spot.
      std::size_t atThePoint = 0;
      for (GameObject* p : pieces) {
        const Vec3 at = p->position();
        if (std::abs(at.x + 1.0f) < 0.01f && std::abs(at.z - 0.5f) < 0.01f && std::abs(at.y - 0.06f) < 0.01f)
          ++atThePoint;
      }
      if (atThePoint > 3) code = 11;
      if (!g.logged("lifted apart") || !g.logged("8000 more pieces than the 2000 a table takes")) code = 12;
      g.engine.runSteps(1);
      rusage stepped{};
      ::getrusage(RUSAGE_SELF, &stepped);
      std::printf("[ crowd    ] after the first step: %ld MB\n", stepped.ru_maxrss / 1024);
      std::fflush(stdout);
      g.engine.runSeconds(1.0);
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  rusage use{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &use), 0);
  std::printf("[ crowd    ] peak memory with a second of play: %ld MB\n", use.ru_maxrss / 1024);
  EXPECT_LT(use.ru_maxrss, kMostKilobytes);
}

// Spawned at one point again and again, coins stack and spread, and the
// table stops taking them at its cap with an error line.
TEST(CrowdedTable, SpawningAtOnePointStacksSpreadsAndStopsAtTheCap) {
  test::TempDir dir;
  const AppOptions o = test::headlessOptions(dir.path);
  std::ostringstream out, err;
  App app(o, out, err);
  app.engine().runStartHandlers();
  const std::size_t before = app.engine().countWithTag("Coin");
  for (std::size_t i = 0; i + before < kMaxTablePieces + 5; ++i) app.console().execute("spawn Coin -5 2 0");
  EXPECT_EQ(app.engine().countWithTag("Coin"), kMaxTablePieces);
  EXPECT_NE(err.str().find("the most it takes"), std::string::npos);
  // Up to three lie where they were asked for; the rest above or beside them.
  std::size_t atThePoint = 0;
  for (GameObject* c : app.engine().findWithTag("Coin"))
    if (c->position() == Vec3(-5, 2, 0)) ++atThePoint;
  EXPECT_GE(atThePoint, 1u);
  EXPECT_LE(atThePoint, 3u);
}

}  // namespace
}  // namespace tv
