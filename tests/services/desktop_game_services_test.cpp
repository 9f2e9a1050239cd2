// The desktop's game-services client on real files: the SQLite record of
// achievements and best scores (kept across a restart and a kill, damaged
// files moved aside), and saved games in a cloud folder with the conflicting
// copies a sync tool leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/posix_file_system.h"
#include "services/cloud_folder.h"
#include "services/desktop_game_services.h"
#include "services/game_services_db.h"
#include "support/fake_file_system.h"
#include "support/fork_check.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using Op = test::FakeFileSystem::Op;

// Local noon, because the names of files moved aside carry this clock as local time:
// 20261225-120000.
const std::int64_t kNoon = ticksFromLocalTime(LocalTime{2026, 12, 25, 12, 0, 0});

// Replaces the whole file. The stream is a temporary that closes at the end of its statement, so
// the bytes are in place when the caller goes on.
void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}
// A missing file reads as an empty string, just like an empty one.
std::string get(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The order of a directory listing is unspecified, so the names pass through a set and come out
// sorted.
std::vector<std::string> names(const fs::path& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
  return {s.begin(), s.end()};
}

// "level:time" stands for a saved game in these tests.
std::optional<SavedGameRank> rankOf(const std::string& content) {
  // "9:1" becomes level 9, time 1. Text without a colon or without a leading digit, such as
  // "garbage", has no rank. Digits must follow the colon, or stoll throws.
  const auto colon = content.find(':');
  if (content.empty() || colon == std::string::npos || content[0] < '0' || content[0] > '9') return std::nullopt;
  return SavedGameRank{std::stoll(content.substr(0, colon)), std::stoll(content.substr(colon + 1))};
}

struct Client {
  test::TempDir dir;
  PosixFileSystem files;
  Log log;
  std::int64_t now = kNoon;
  // Declared last and so destroyed first: the services use `files`, `log` and, through the clock,
  // `now`, which must all outlive them.
  std::unique_ptr<DesktopGameServices> gs;

  Client() { log.setStderr(false), log.keepRecent(true); }
  DesktopGameServicesSettings settings(bool signIn = true) {
    DesktopGameServicesSettings s;
    s.database = dir.path / "gameservices.db";
    s.cloudDir = dir.path / "cloud";
    s.signInAtStart = signIn;
    // The clock reads `now` at each call, so a test moves time by changing the field. It captures
    // `this`, so a Client must stay where it was made.
    s.clock = [this] { return now; };
    s.rank = rankOf;
    return s;
  }
  DesktopGameServices& start(bool signIn = true) {
    // The old services close before the new ones open the same files; assigning alone would have
    // both alive for a moment. References returned by an earlier start() are dangling from here
    // on.
    gs.reset();
    gs = std::make_unique<DesktopGameServices>(files, settings(signIn), &log);
    settle();
    return *gs;
  }
  // Frames until every answer asked for has come.
  void settle() {
    // Answers are handed over by update(), and the short sleep leaves time for those still being
    // worked on. The loop is bounded, so an answer that never comes fails the test and does not
    // hang it.
    for (int i = 0; i < 100000 && gs->pending(); ++i) {
      gs->update(1.0 / 60);
      if (gs->pending()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ASSERT_EQ(gs->pending(), 0u);
  }
  bool logged(const std::string& part) const { return log.recent().find(part) != std::string::npos; }
};

TEST(DesktopGameServices, UnlocksAndBestScoresOutliveARestart) {
  Client c;
  DesktopGameServices& gs = c.start();
  ASSERT_TRUE(gs.isInitialized());
  gs.unlockAchievement("Tornado");
  c.now += 3600 * kTicksPerSecond;
  gs.unlockAchievement("Level 1");
  gs.unlockAchievement("Tornado");  // already unlocked: keeps its first time
  gs.unlockAchievement("Not An Achievement");
  // Of 5, 3, 8 and 8 only the first 5 and the first 8 are news: 3 is lower than the best and the
  // second 8 merely equals it.
  gs.reportScore("TopLevel", 5);
  gs.reportScore("TopLevel", 3);
  gs.reportScore("TopLevel", 8);
  gs.reportScore("TopLevel", 8);
  gs.reportScore("NoBoard", 99);
  // Answers come later, never inside the call.
  EXPECT_FALSE(gs.achievements()[5].unlocked);
  c.settle();
  EXPECT_TRUE(c.logged("no achievement called \"Not An Achievement\""));
  EXPECT_TRUE(c.logged("first score on TopLevel: 5"));
  EXPECT_TRUE(c.logged("new best on TopLevel: 8 (was 5)"));
  EXPECT_FALSE(c.logged("new best on TopLevel: 5"));

  // A restart on the same files; `gs` refers to the destroyed services from here on, so only
  // `again` may be used.
  DesktopGameServices& again = c.start();
  const auto rows = again.achievements();
  ASSERT_EQ(rows.size(), 15u);
  int unlocked = 0;
  for (const auto& r : rows) {
    unlocked += r.unlocked;
    if (r.name == "Tornado") {
      // The second unlock came an hour later, so anything but kNoon would mean that it overwrote
      // the first.
      EXPECT_EQ(r.at, kNoon);
    }
    if (r.name == "Level 1") {
      EXPECT_EQ(r.at, kNoon + 3600 * kTicksPerSecond);
    }
  }
  EXPECT_EQ(unlocked, 2);
  const auto boards = again.leaderboards();
  ASSERT_EQ(boards.size(), 3u);
  ASSERT_TRUE(boards[0].best);
  EXPECT_EQ(boards[0].name, "TopLevel");
  EXPECT_EQ(boards[0].best->score, 8);
  EXPECT_FALSE(boards[1].best);
}

TEST(DesktopGameServices, SignedOutUntilAsked) {
  Client c;
  DesktopGameServices& gs = c.start(false);
  EXPECT_FALSE(gs.isInitialized());
  // An unlock made while signed out is dropped, not queued: after the sign-in below no achievement
  // is unlocked.
  gs.unlockAchievement("Tornado");
  gs.showAchievements();
  EXPECT_EQ(gs.screen(), DesktopGameServices::Screen::None);
  bool answered = false;
  // A caller is answered even when signed out, with the empty handle, id 0, and an error text.
  gs.openSavedGame("savegame", [&](const SavedGame& g, const std::string& error) {
    answered = true;
    EXPECT_EQ(g.id, 0u);
    EXPECT_FALSE(error.empty());
  });
  c.settle();
  EXPECT_TRUE(answered);
  gs.initialize();
  EXPECT_FALSE(gs.isInitialized());  // sign-in answers later too
  c.settle();
  EXPECT_TRUE(gs.isInitialized());
  gs.showAchievements();
  EXPECT_EQ(gs.screen(), DesktopGameServices::Screen::Achievements);
  for (const auto& r : gs.achievements()) EXPECT_FALSE(r.unlocked) << r.name;
}

TEST(DesktopGameServices, ADamagedDatabaseIsMovedAsideAndThePlayerSignedOut) {
  struct Case {
    const char* what;
    // Gets the path of a closed, complete database and spoils it in place.
    std::function<void(const fs::path&)> damage;
  };
  const Case cases[] = {
      {"not a database", [](const fs::path& f) { put(f, std::string(5000, 'x')); }},
      {"cut short",
       [](const fs::path& f) {
         const std::string whole = get(f);
         put(f, whole.substr(0, whole.size() / 3));
       }},
      {"a page overwritten",
       [](const fs::path& f) {
         std::string whole = get(f);
         // Overwrites bytes 8 to 599 of the second 4096-byte page. The first page with the file
         // header stays whole, so the damage is not visible from the start of the file.
         for (std::size_t i = 4096 + 8; i < whole.size() && i < 4096 + 600; ++i) whole[i] = char(0xA5);
         put(f, whole);
       }},
  };
  for (const Case& k : cases) {
    Client c;
    {
      DesktopGameServices& gs = c.start();
      for (const char* a : {"Tornado", "Level 1", "Level 10", "Wall Up"}) gs.unlockAchievement(a);
      gs.reportScore("TopLevel", 12);
      c.settle();
      // Closing the services here leaves no open connection to the file that is about to be
      // damaged.
      c.gs.reset();
    }
    // Everything is in the main file: the write-ahead log is folded in on close.
    k.damage(c.dir.path / "gameservices.db");
    DesktopGameServices& gs = c.start();
    EXPECT_FALSE(gs.isInitialized()) << k.what;
    EXPECT_TRUE(c.logged("gameservices.db is damaged")) << k.what << "\n" << c.log.recent();
    // The suffix is the client's clock, still at kNoon, and the damaged bytes are kept under it.
    EXPECT_TRUE(fs::exists(c.dir.path / "gameservices.db.corrupt-20261225-120000")) << k.what;
    // No new database is made until the player signs in again.
    EXPECT_FALSE(fs::exists(c.dir.path / "gameservices.db")) << k.what;
    // Playing on signed out: nothing is asked of the files.
    gs.unlockAchievement("Tornado");
    c.settle();
    // Signing in again starts a fresh record.
    gs.initialize();
    c.settle();
    EXPECT_TRUE(gs.isInitialized()) << k.what;
    for (const auto& r : gs.achievements()) EXPECT_FALSE(r.unlocked) << k.what;
  }
}

TEST(DesktopGameServices, ADatabaseOfALaterGameIsLeftAlone) {
  if (!test::forkedChildRuns()) GTEST_SKIP() << "a forked child does not run here";
  Client c;
  {
    // Creates a valid database and closes it at the end of the scope, before the plain SQLite
    // handle below opens the same file.
    GameServicesDb db;
    ASSERT_EQ(db.open(c.dir.path / "gameservices.db", "x").state, GameServicesDb::Opened::Ok);
  }
  // A later schema version, as a newer game would leave it.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((c.dir.path / "gameservices.db").c_str(), &db), SQLITE_OK);
    // user_version is a number SQLite stores in the file header for the application's own use.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  DesktopGameServices& gs = c.start();
  EXPECT_FALSE(gs.isInitialized());
  EXPECT_TRUE(c.logged("comes from a later game"));
  // Still under its own name: a later version is not treated as damage and not moved aside.
  EXPECT_TRUE(fs::exists(c.dir.path / "gameservices.db"));
}

// A process killed at any moment keeps every unlock it had reported as written.
TEST(DesktopGameServices, UnlocksReportedWrittenSurviveAKill) {
  if (!test::forkedChildRuns()) GTEST_SKIP() << "a forked child does not run here";
  test::TempDir dir;
  const fs::path file = dir.path / "gameservices.db";
  for (int round = 0; round < 3; ++round) {
    // The child sends the id of each finished unlock through this pipe, so the parent knows what
    // had been claimed as written when it kills the child.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      GameServicesDb db;
      // Each failure has its own exit code, which the parent prints as part of the status. _exit
      // leaves without running the test framework's cleanup in the child.
      if (db.open(file, "x").state != GameServicesDb::Opened::Ok) _exit(3);
      std::string error;
      // Endless on purpose: apart from an error, only the parent's kill stops it, at whatever
      // point the writer has reached.
      for (int i = 0;; ++i) {
        // The rounds share one file, so the round number keeps the ids apart: r0-17, r1-17.
        const std::string id = fmt::format("r{}-{}", round, i);
        if (!db.unlock(id, i, error)) _exit(4);
        std::string line = id;
        line.push_back('\n');
        // Sent only after unlock() has returned success, so a line in the pipe never runs ahead of
        // the database.
        if (::write(fds[1], line.data(), line.size()) < 0) _exit(5);
      }
    }
    ::close(fds[1]);
    std::vector<std::string> reported;
    std::string buffer;
    char chunk[256];
    // Waits for 40, 110 and then 180 ids, so each kill meets a database of a different size. The
    // parent has closed its own write end, so read() returns 0 if the child dies early and the
    // loop ends.
    while (reported.size() < std::size_t(40 + round * 70)) {
      const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, std::size_t(n));
      // A chunk may stop in the middle of a line; the unfinished part stays in `buffer` until the
      // rest arrives.
      for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1))
        reported.push_back(buffer.substr(0, nl));
    }
    ::kill(pid, SIGKILL);
    // The child is waited for before the file is opened again, so it is certainly gone by then and
    // holds no lock on it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    ASSERT_GE(reported.size(), 40u) << "the writer stopped early, status " << status;

    GameServicesDb db;
    ASSERT_EQ(db.open(file, "x").state, GameServicesDb::Opened::Ok) << "round " << round;
    std::string error;
    const GameServicesRecords records = db.load(error);
    // Checked in one direction only: the child may have written more unlocks than it managed to
    // report.
    for (const std::string& id : reported) EXPECT_TRUE(records.unlocked.count(id)) << id;
  }
}

TEST(CloudFolder, ConflictingCopiesResolveToTheHighestLevelThenTheNewest) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::string winner;                                      // savegame.json afterwards
    std::vector<std::string> left;                           // the folder afterwards
  };
  // Level decides first and time only between equal levels: 9:1 beats 5:9, while 7:200 beats 7:150
  // and 7:100.
  const Case cases[] = {
      {"no conflict", {{"savegame.json", "5:1"}}, "5:1", {"savegame.json"}},
      {"a copy further ahead",
       {{"savegame.json", "5:9"}, {"savegame (conflicted copy 2026-12-24).json", "9:1"}},
       "9:1",
       {"savegame.json"}},
      {"same level, the newer save",
       {{"savegame.json", "7:100"},
        {"savegame.sync-conflict-20261225-101500-ABCDEFG.json", "7:200"},
        {"savegame-laptop.json", "7:150"}},
       "7:200",
       {"savegame.json"}},
      {"the saved game itself wins",
       {{"savegame.json", "12:5"}, {"savegame (1).json", "11:9"}},
       "12:5",
       {"savegame.json"}},
      {"only a copy", {{"savegame_old.json", "3:3"}}, "3:3", {"savegame.json"}},
      {"an unreadable copy is set aside",
       {{"savegame.json", "4:4"}, {"savegame (2).json", "garbage"}},
       "4:4",
       {"savegame (2).json.corrupt-20261225-120000", "savegame.json"}},
      {"an unreadable saved game gives way",
       {{"savegame.json", "garbage"}, {"savegame (2).json", "2:2"}},
       "2:2",
       {"savegame.json", "savegame.json.corrupt-20261225-120000"}},
      {"other files are not copies",
       {{"savegame.json", "4:4"},
        {"savegamex.json", "9:9"},
        {"othergame.json", "9:9"},
        {"savegame (2).txt", "9:9"},
        {"savegame.json.tmp-12-0", "9:9"}},
       "4:4",
       {"othergame.json", "savegame (2).txt", "savegame.json", "savegame.json.tmp-12-0", "savegamex.json"}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (const auto& [name, content] : c.files) put(dir.path / name, content);
    PosixFileSystem files;
    CloudFolder folder(files, dir.path, rankOf);
    std::vector<std::string> notes;
    // The second argument is the stamp put into the name of a file that is set aside.
    ASSERT_TRUE(folder.resolve("savegame", "20261225-120000", notes)) << c.what;
    auto read = folder.read("savegame");
    ASSERT_TRUE(read) << c.what;
    EXPECT_EQ(*read, c.winner) << c.what;
    // The listing is sorted by bytes, so `left` must be too: "savegame (2)" comes before
    // "savegame.json" because a space sorts before a dot.
    EXPECT_EQ(names(dir.path), c.left) << c.what;
  }
}

TEST(CloudFolder, WritesReplaceWholeAndLeaveNothingBehind) {
  test::TempDir dir;
  PosixFileSystem files;
  CloudFolder folder(files, dir.path / "sync", rankOf);
  auto empty = folder.read("savegame");
  // A game never saved is a successful read of nothing, unlike the refused names below, which give
  // no value at all.
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");  // nothing written yet
  ASSERT_TRUE(folder.write("savegame", std::string(100000, 'a')));
  // A short text after a long one: a write over the old bytes would leave the tail of the first
  // behind.
  ASSERT_TRUE(folder.write("savegame", "12:1"));
  EXPECT_EQ(*folder.read("savegame"), "12:1");
  EXPECT_EQ(names(dir.path / "sync"), std::vector<std::string>{"savegame.json"});
  EXPECT_EQ(folder.list(), std::vector<std::string>{"savegame"});
  ASSERT_TRUE(folder.remove("savegame"));
  EXPECT_TRUE(folder.list().empty());
  // Names that would reach outside the folder are refused.
  for (const char* bad : {"../savegame", "a/b", "", ".hidden", "save game"}) {
    EXPECT_FALSE(folder.write(bad, "1:1")) << bad;
    EXPECT_FALSE(folder.read(bad)) << bad;
  }
}

// The copies that lose go only once the winner is in place: a disk that
// refuses the winner's write loses none of them, and the next try settles it.
TEST(CloudFolder, AWinnerThatCannotBeWrittenDropsNoCopy) {
  // The two steps of replacing a file that can fail: making the new one and renaming it into
  // place.
  for (const Op op : {Op::Create, Op::Rename}) {
    test::FakeFileSystem disk;
    ASSERT_TRUE(disk.makeDirectories("/cloud"));
    ASSERT_TRUE(disk.create("/cloud/savegame.json", "5:9"));
    ASSERT_TRUE(disk.create("/cloud/savegame (conflicted copy).json", "9:1"));
    CloudFolder folder(disk, "/cloud", rankOf);
    disk.fail(op, "", "No space left on device");
    std::vector<std::string> notes;
    EXPECT_FALSE(folder.resolve("savegame", "20261225-120000", notes));
    disk.heal();
    EXPECT_EQ(disk.list("/cloud"), (std::vector<std::string>{"savegame (conflicted copy).json", "savegame.json"}));
    // The failed attempt leaves the old saved game readable, although the copy ranks higher.
    EXPECT_EQ(*folder.read("savegame"), "5:9");
    // With the disk healed, the same call finds both files again, so 9:1 wins and the copy goes.
    ASSERT_TRUE(folder.resolve("savegame", "20261225-120000", notes));
    EXPECT_EQ(disk.list("/cloud"), std::vector<std::string>{"savegame.json"});
    EXPECT_EQ(*folder.read("savegame"), "9:1");
  }
}

TEST(DesktopGameServices, SavedGamesAnswerLaterThroughHandles) {
  Client c;
  DesktopGameServices& gs = c.start();
  SavedGame handle;
  gs.openSavedGame("savegame", [&](const SavedGame& g, const std::string& error) {
    EXPECT_EQ(error, "");
    handle = g;
  });
  EXPECT_EQ(handle.id, 0u);
  c.settle();
  ASSERT_TRUE(gs.isOpen(handle));
  EXPECT_EQ(gs.savedGameName(handle), "savegame");
  // Starts as "x", and `content` as "?", so a callback that never runs is not mistaken for
  // success.
  std::string written = "x";
  gs.writeSavedGame(handle, "6:1", [&](const SavedGame&, const std::string& error) { written = error; });
  std::string content = "?";
  // Asked for before the write has been answered, yet it must return the new text: requests on a
  // handle are served in order.
  gs.readSavedGame(handle, [&](const SavedGame&, const std::string& bytes, const std::string&) { content = bytes; });
  c.settle();
  EXPECT_EQ(written, "");
  EXPECT_EQ(content, "6:1");
  EXPECT_EQ(get(c.dir.path / "cloud" / "savegame.json"), "6:1");
  // The handle closes at once, while the file is looked for only after settle().
  gs.deleteSavedGame(handle);
  EXPECT_FALSE(gs.isOpen(handle));
  std::string error;
  // A read through the closed handle still gets its answer, with an error, so a caller is not left
  // waiting.
  gs.readSavedGame(handle, [&](const SavedGame&, const std::string&, const std::string& e) { error = e; });
  c.settle();
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(c.dir.path / "cloud" / "savegame.json"));
}

}  // namespace
}  // namespace tv
