// A game saving its stats and table in a loop is killed at random moments.
// After every kill the files (or their backups) must read back as one complete
// state that was saved before, no older than the last save the game finished,
// and the next start must load them.
//
// TILLVANE_CRASH_KILLS sets the number of kills (scripts/crash-kill.sh runs
// many); TILLVANE_CRASH_SEED the seed of the kill moments.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/posix_file_system.h"
#include "engine/random.h"
#include "persistence/save_cipher.h"
#include "save_game_fixture.h"
#include "support/fork_check.h"

namespace tv {
namespace {

using namespace tv::testing;

constexpr int kPool = 5;

int envInt(const char* name, int otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : otherwise;
}

// Round k of the loop: experience k, level and purse k within their ranges;
// the table holds 1 + k % kPool coins, each with z = k.
void setRound(SaveGame& g, const std::vector<GameObject*>& pool, int k) {
  g.gm->Livello = k % 100;
  g.gm->Exp = k;
  g.gm->Coin = k % 1000;
  for (int i = 0; i < kPool; ++i) {
    pool[std::size_t(i)]->setActive(i <= k % kPool);
    pool[std::size_t(i)]->setPosition(Vec3(float(i), 0.5f, float(k)));
  }
}

// The child: loads what the last one left, then saves round after round and
// reports each finished round on `fd`. Never returns.
[[noreturn]] void saveForever(const fs::path& dir, int fd) {
  {
    SaveGame g(dir, kNoon);
    g.engine.log().keepRecent(false);
    g.engine.log().setLevel(LogLevel::Warning);
    g.start();
    if (!g.gm->GameLoaded) ::_exit(3);
    for (GameObject* p : g.pieces()) p->setActive(false);
    g.startCoin->setActive(false);
    std::vector<GameObject*> pool;
    for (int i = 0; i < kPool; ++i) pool.push_back(g.engine.instantiate("Prefabs/Coin", Vec3(0.0f), Vec3(0.0f)));
    for (int k = g.gm->Exp + 1;; ++k) {
      setRound(g, pool, k);
      g.sgs->Save();
      g.sgs->SaveTable();
      if (::write(fd, &k, sizeof k) != sizeof k) ::_exit(4);
    }
  }
}

// The round a stats document holds, or -1 with the reason when it is not one
// complete round.
int statsRound(const KvDocument& doc, std::string& why) {
  const auto livello = doc.get<std::int32_t>("livello");
  const auto exp = doc.get<std::int32_t>("exp");
  const auto coin = doc.get<std::int32_t>("coin");
  const auto prizes = doc.get<RecordList<PrizesList>>("prizeslist");
  const auto quests = doc.get<RecordList<DailyQuestsList>>("dailyquestlist");
  for (const char* key : {"expobiettivo", "timeofsave", "timewallupeffective", "getalltime"}) {
    if (!doc.has(key)) return why = std::string("no ") + key, -1;
  }
  if (!livello || !exp || !coin || !prizes || !quests) return why = "a key is missing or mistyped", -1;
  if (!*prizes || (*prizes)->size() != 6 || !*quests || (*quests)->size() != 9) return why = "short lists", -1;
  if (*livello != *exp % 100 || *coin != *exp % 1000) return why = "keys of different rounds", -1;
  return *exp;
}

// The same for a table document; 0 for the start pile of the very first start.
int tableRound(const KvDocument& doc, std::string& why) {
  const auto list = doc.get<RecordList<GameObjectsList>>("coinlist");
  if (!list || !*list) return why = "no list", -1;
  const auto& records = **list;
  if (records.size() == std::size_t(SaveGame::kPileCoins) && records[0].pZ == 0.0f) return 0;
  if (records.empty()) return why = "empty list", -1;
  const int k = int(records[0].pZ);
  if (records.size() != std::size_t(1 + k % kPool)) return why = "a list of another round's length", -1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].tipo != "Coin" || records[i].pZ != float(k) || records[i].pX != float(i))
      return why = "records of different rounds", -1;
  }
  return k;
}

// Every copy that is there must decode on its own: a rename never leaves a torn file.
void expectCopiesDecode(const fs::path& file) {
  for (const fs::path& copy : {file, fs::path(file.string() + ".bak")}) {
    if (!fs::exists(copy)) continue;
    auto bytes = PosixFileSystem().read(copy, SaveStore::kMaxFileBytes);
    ASSERT_TRUE(bytes.ok()) << copy << ": " << bytes.error();
    auto plain = decryptSave(*bytes, kDefaultSavePassword);
    ASSERT_TRUE(plain.ok()) << copy << ": " << plain.error();
    auto doc = KvDocument::parse(*plain);
    EXPECT_TRUE(doc.ok()) << copy << ": " << doc.error();
  }
}

// How long a child takes on this machine from its start to its first finished
// round, or 0 when it finishes none within a generous limit. Kill moments are
// spread over a few times that, so a slow build (a sanitizer, an emulated CPU)
// still gets kills after rounds and inside writes; on a plain build the first
// round comes well inside the usual 40 ms.
int killWindowMicros() {
  constexpr int kUsual = 40000;
  TempDir scratch;
  int fds[2];
  if (::pipe(fds) != 0) return kUsual;
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return kUsual;
  if (pid == 0) {
    ::close(fds[0]);
    saveForever(scratch.path(), fds[1]);
  }
  ::close(fds[1]);
  pollfd ready{fds[0], POLLIN, 0};
  int k = 0;
  const bool finished = ::poll(&ready, 1, 30000) == 1 && ::read(fds[0], &k, sizeof k) == sizeof k;
  const auto took = std::chrono::steady_clock::now() - start;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fds[0]);
  if (!finished) return 0;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  return int(std::max<long long>(kUsual, 3 * micros));
}

TEST(SaveCrash, KilledAtRandomMomentsTheFilesHoldACompleteEarlierState) {
  const int kills = envInt("TILLVANE_CRASH_KILLS", 30);
  Random random(std::uint64_t(envInt("TILLVANE_CRASH_SEED", 7)));
  if (!test::forkedChildRuns()) GTEST_SKIP() << "a forked child does not run here";
  const int window = killWindowMicros();
  if (window == 0) GTEST_SKIP() << "a forked child saved nothing within 30 s";
  TempDir dir;
  const fs::path stats = dir / kStatsPath;
  const fs::path table = dir / kTablePath;
  // The rounds the files held after the last kill.
  int knownStats = 0;
  int knownTable = 0;
  int midWrite = 0;
  int rounds = 0;
  std::set<fs::file_time_type> seenTmp;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      saveForever(dir.path(), fds[1]);
    }
    ::close(fds[1]);
    ::usleep(useconds_t(random.range(0, window)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    int last = knownStats;  // the last round this child finished, if any
    bool reported = false;
    int k = 0;
    while (::read(fds[0], &k, sizeof k) == sizeof k) last = k, reported = true, ++rounds;
    ::close(fds[0]);
    // A temporary file newer than the last one seen: this kill cut a write short.
    for (const fs::path& tmp : {fs::path(stats.string() + ".tmp"), fs::path(table.string() + ".tmp")}) {
      std::error_code ec;
      const auto when = fs::last_write_time(tmp, ec);
      if (ec || seenTmp.count(when)) continue;
      seenTmp.insert(when);
      ++midWrite;
      break;
    }

    expectCopiesDecode(stats);
    expectCopiesDecode(table);
    std::string why;
    if (fs::exists(stats) || fs::exists(stats.string() + ".bak")) {
      const int ks = statsRound(readDoc(dir.path(), kStatsPath), why);
      ASSERT_GE(ks, 0) << "stats: " << why;
      // The last finished round, or the one that was being written.
      EXPECT_GE(ks, last);
      EXPECT_LE(ks, last + 1);
      knownStats = ks;
    } else {
      ASSERT_EQ(last, 0) << "rounds were reported but no stats file is there";
    }
    if (fs::exists(table) || fs::exists(table.string() + ".bak")) {
      const int kt = tableRound(readDoc(dir.path(), kTablePath), why);
      ASSERT_GE(kt, 0) << "table: " << why;
      // A round's table is written after its stats, and a finished round has both.
      EXPECT_GE(kt, knownTable);
      EXPECT_LE(kt, knownStats);
      if (reported) {
        EXPECT_GE(kt, last);
      }
      knownTable = kt;
    }
  }
  std::printf("[ crash    ] %d kills, %d rounds saved, %d kills inside a write\n", kills, rounds, midWrite);
  EXPECT_GT(rounds, 0);
}

}  // namespace
}  // namespace tv
