// Cost of the save files: a stats save, a table save and a table load with a
// full table (decode plus re-creating the pieces), and how much of each goes
// to key derivation, the cipher, JSON and fsync.
//
// Each operation is timed as the game runs it. The parts are timed on their
// own at the same sizes, as often as the operation does them: a save reads the
// file it merges into, so it derives two keys, decrypts and encrypts, parses
// and writes JSON once each, flushes the file and its folder and renames; the
// table save also scans the table, the load creates the pieces. What is left
// is "other" (copies into and out of the store's values, allocation).
//
//   saves [--pieces N] [--reps R] [--dir DIR] [--scatter]
//
// The saved table is a pile as a game leaves one: pieces side by side in
// layers over the table, none inside another. --scatter throws them at
// random into a slab over the table instead, where they overlap: the number
// of overlapping pairs then grows with the square of the count, and so does
// what the physics must sort out.
//
// Prints one line per operation: the best time of R runs and the shares. The
// best run, not the median, because the parts are timed apart from the whole
// and a busy machine or a cold allocator would add to each differently.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/large_pages.h"
#include "engine/posix_file_system.h"
#include "persistence/kv_document.h"
#include "persistence/save_cipher.h"
#include "persistence/save_game_system.h"
#include "persistence/save_store.h"
#include "table/game_manager.h"
#include "table/piece_kinds.h"
#include "table/pieces.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int pieces = 2000;
  int reps = 30;
  std::string dir;
  bool scatter = false;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--pieces" && hasValue) {
      o.pieces = std::atoi(argv[++i]);
    } else if (a == "--reps" && hasValue) {
      o.reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--dir" && hasValue) {
      o.dir = argv[++i];
    } else if (a == "--scatter") {
      o.scatter = true;
    } else {
      std::fprintf(stderr, "usage: saves [--pieces N] [--reps R] [--dir DIR] [--scatter]\n");
      return false;
    }
  }
  return true;
}

// Fewest seconds of `reps` runs of `f`; `before` runs untimed ahead of each.
double best(int reps, const std::function<void()>& f, const std::function<void()>& before = {}) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    if (before) before();
    const auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  return *std::min_element(t.begin(), t.end());
}

// The best time of each of several pieces of work, timed in turns so that all
// of them meet the allocator and the disk in the same states.
std::vector<double> bestInTurns(int reps, const std::vector<std::function<void()>>& work) {
  std::vector<double> out(work.size(), 1e9);
  for (int i = 0; i < reps; ++i)
    for (std::size_t w = 0; w < work.size(); ++w) out[w] = std::min(out[w], best(1, work[w]));
  return out;
}

// A world with the game state and the save system, pieces spread over the table.
struct World {
  tv::Engine engine;
  tv::GameManager* gm;
  tv::SaveGameSystem* sgs;

  explicit World(const std::string& dir) {
    engine.log().setStderr(false);
    engine.log().setLevel(tv::LogLevel::Warning);
    engine.platform().setDataDir(dir);
    engine.platform().setClock(tv::ticksFromLocalTime(tv::LocalTime{2024, 6, 1, 12, 0, 0}));
    tv::registerPieceTemplates(engine);
    tv::GameObject& main = engine.create("GameManager");
    gm = &main.add<tv::GameManager>();
    sgs = &main.add<tv::SaveGameSystem>();
    gm->sgs = sgs;
    engine.finishCreation();
  }
  void spread(int n, bool scatter) {
    tv::Random& r = engine.random();
    for (int i = 0; i < n; ++i) {
      const auto& kind = tv::kPieceKinds[std::size_t(r.rangeHalfOpen(0, int(tv::kPieceKinds.size())))];
      const tv::Vec3 p =
          scatter ? tv::Vec3(r.rangeFloat(-15, 8), r.rangeFloat(0.05f, 1.5f), r.rangeFloat(-5, 5)) : pileSlot(i);
      const tv::Vec3 e = scatter ? tv::Vec3(r.rangeFloat(0, 360), r.rangeFloat(0, 360), r.rangeFloat(0, 360))
                                 : tv::Vec3(0.0f, r.rangeFloat(0, 360), 0.0f);
      engine.instantiate("Prefabs/" + std::string(kind.templateName), p, e);
    }
  }
  // Cells big enough for the largest prize turned any way about y, 10 x 6
  // of them to a layer over the table ahead of the harvester's start.
  static tv::Vec3 pileSlot(int i) {
    constexpr int kCols = 10, kRows = 6;
    constexpr float kCell = 1.7f, kLayer = 1.3f;
    const int cell = i % (kCols * kRows), layer = i / (kCols * kRows);
    return tv::Vec3(-15.0f + kCell * float(cell % kCols), 0.05f + kLayer * float(layer),
                    -4.25f + kCell * float(cell / kCols));
  }
};

// What an operation's time goes to, each part timed alone at the same size.
using Parts = std::vector<std::pair<const char*, double>>;

double timeKdf(int reps) {
  const std::string pw(tv::kDefaultSavePassword);
  unsigned char salt[16] = {1, 2, 3};
  unsigned char key[16];
  return best(reps * 10, [&] { PKCS5_PBKDF2_HMAC(pw.data(), int(pw.size()), salt, 16, 100, EVP_sha1(), 16, key); });
}

// Encryption and decryption with the key derivations taken out.
double timeCipher(const std::string& plain, double kdf, int reps, bool encrypt) {
  tv::SaveIv iv{};
  const std::string file = *tv::encryptSaveWithIv(plain, tv::kDefaultSavePassword, iv);
  const double t = encrypt ? best(reps, [&] { (void)tv::encryptSaveWithIv(plain, tv::kDefaultSavePassword, iv); })
                           : best(reps, [&] { (void)tv::decryptSave(file, tv::kDefaultSavePassword); });
  return std::max(0.0, t - kdf);
}

void writeFile(const fs::path& f, const std::string& data, bool sync) {
  const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (::write(fd, data.data(), data.size()) < 0) std::perror("write");
  if (sync) ::fsync(fd);
  ::close(fd);
}

// What a rewrite asks of the file system, in the store's order: read the
// file, write the temporary one, keep a backup link, rename into place. Timed
// with and without the flushes of the file and of its folder; the difference
// is the flushing, the rest is the file calls.
struct FileCost {
  double calls = 0;
  double fsync = 0;
};

FileCost timeRewrite(const fs::path& dir, std::size_t bytes, int reps) {
  const fs::path sub = dir / "probe-dir";
  fs::create_directories(sub);
  const fs::path main = sub / "probe", tmp = sub / "probe.tmp", bak = sub / "probe.bak";
  const std::string data(bytes, 'x');
  writeFile(main, data, false);
  auto rewrite = [&](bool sync) {
    (void)tv::PosixFileSystem().read(main, tv::SaveStore::kMaxFileBytes);
    writeFile(tmp, data, sync);
    ::unlink(bak.c_str());
    if (::link(main.c_str(), bak.c_str()) != 0) std::perror("link");
    ::rename(tmp.c_str(), main.c_str());
    if (sync) {
      const int d = ::open(sub.c_str(), O_RDONLY | O_DIRECTORY);
      ::fsync(d);
      ::close(d);
    }
  };
  FileCost c;
  double synced = 1e9;
  c.calls = 1e9;
  for (int i = 0; i < reps; ++i) {
    synced = std::min(synced, best(1, [&] { rewrite(true); }));
    c.calls = std::min(c.calls, best(1, [&] { rewrite(false); }));
  }
  c.fsync = std::max(0.0, synced - c.calls);
  fs::remove_all(sub);
  return c;
}

std::string plainOf(const fs::path& file) {
  auto bytes = tv::PosixFileSystem().read(file, tv::SaveStore::kMaxFileBytes);
  return *tv::decryptSave(*bytes, tv::kDefaultSavePassword);
}

void print(const char* what, double total, std::size_t bytes, const Parts& parts) {
  std::printf("%-18s %9.3f ms  %7zu bytes ", what, total * 1e3, bytes);
  double rest = total;
  for (const auto& [name, t] : parts) {
    std::printf(" %s %4.1f%%", name, 100.0 * t / total);
    rest -= t;
  }
  std::printf("  other %4.1f%%\n", 100.0 * std::max(0.0, rest) / total);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  tv::preferLargePages();  // as the game does, so a table is loaded into the same heap
  const bool ownDir = o.dir.empty();
  const fs::path dir =
      ownDir ? fs::temp_directory_path() / ("tillvane-saves-bench-" + std::to_string(::getpid())) : fs::path(o.dir);
  fs::create_directories(dir);
  tv::PosixFileSystem files;

  auto world = std::make_unique<World>(dir.string());
  world->spread(o.pieces, o.scatter);
  world->gm->TCoin();
  world->sgs->Save();
  world->sgs->SaveTable();
  const fs::path statsFile = dir / world->sgs->statsFile();
  const fs::path tableFile = dir / world->sgs->tableFile();

  const std::string tableName = world->sgs->tableFile();
  const std::string statsPlain = plainOf(statsFile);
  const std::string tablePlain = plainOf(tableFile);

  // A save parses the file it merges into, sets its keys and writes the text.
  auto jsonOfSave = [](const std::string& plain, const char* key) {
    auto doc = std::make_shared<tv::KvDocument>(*tv::KvDocument::parse(plain));
    auto v = std::make_shared<tv::KvValue>(key == std::string("coinlist")
                                               ? tv::KvValue(*doc->get<tv::RecordList<tv::GameObjectsList>>(key))
                                               : tv::KvValue(*doc->get<tv::RecordList<tv::PrizesList>>(key)));
    return std::function<void()>([plain, key, v] {
      tv::KvDocument d = *tv::KvDocument::parse(plain);
      d.set(key, *v);
      (void)d.text();
    });
  };
  const auto statsTimes = bestInTurns(o.reps, {[&] { world->sgs->Save(); }, jsonOfSave(statsPlain, "prizeslist")});
  const auto tableTimes = bestInTurns(
      o.reps, {[&] { world->sgs->SaveTable(); }, jsonOfSave(tablePlain, "coinlist"), [&] { world->gm->TCoin(); }});

  // Loads into a fresh world each time: the pieces are created anew. There is
  // one game state at a time.
  world.reset();
  std::unique_ptr<World> fresh;
  const double tableLoad = best(
      o.reps, [&] { fresh->sgs->LoadTable(); },
      [&] {
        fresh.reset();
        fresh = std::make_unique<World>(dir.string());
      });
  fresh.reset();
  const auto decodeTimes =
      bestInTurns(o.reps, {[&] {
                             tv::SaveStore store(files, dir);
                             auto doc = store.readDocument(tableName);
                             if (!doc || !doc->get<tv::RecordList<tv::GameObjectsList>>("coinlist"))
                               std::fprintf(stderr, "saves: table unreadable\n");
                           },
                           [&] {
                             auto d = tv::KvDocument::parse(tablePlain);
                             if (!d || !d->get<tv::RecordList<tv::GameObjectsList>>("coinlist"))
                               std::fprintf(stderr, "saves: bad table\n");
                           },
                           [&] { (void)tv::PosixFileSystem().read(tableFile, tv::SaveStore::kMaxFileBytes); }});

  // The other parts at the same sizes.
  const double kdf = timeKdf(o.reps);
  auto saveParts = [&](const std::string& plain, double json) {
    const FileCost files = timeRewrite(dir, plain.size() + 32, o.reps);
    return Parts{{"kdf", 2 * kdf},
                 {"cipher", timeCipher(plain, kdf, o.reps, false) + timeCipher(plain, kdf, o.reps, true)},
                 {"json", json},
                 {"fsync", files.fsync},
                 {"files", files.calls}};
  };
  const double statsSave = statsTimes[0], tableSave = tableTimes[0], tableDecode = decodeTimes[0];
  const Parts stats = saveParts(statsPlain, statsTimes[1]);
  Parts table = saveParts(tablePlain, tableTimes[1]);
  table.insert(table.begin(), {"scan", tableTimes[2]});
  const Parts decodeParts{{"kdf", kdf},
                          {"cipher", timeCipher(tablePlain, kdf, o.reps, false)},
                          {"json", decodeTimes[1]},
                          {"read", decodeTimes[2]}};
  Parts load = decodeParts;
  load.insert(load.begin(), {"create", tableLoad - tableDecode});

  std::printf("saves: %d pieces %s, best of %d runs, files in %s\n", o.pieces,
              o.scatter ? "scattered over the table" : "in a pile on the table", o.reps,
              ownDir ? "a temporary folder" : o.dir.c_str());
  print("stats save", statsSave, statsPlain.size(), stats);
  print("table save", tableSave, tablePlain.size(), table);
  print("table load", tableLoad, tablePlain.size(), load);
  print("  its decode", tableDecode, tablePlain.size(), decodeParts);
  std::printf("re-creating a piece: %.1f us; key derivation (PBKDF2-HMAC-SHA1, 100 iterations): %.1f us\n",
              (tableLoad - tableDecode) * 1e6 / std::max(1, o.pieces), kdf * 1e6);
  if (ownDir) fs::remove_all(dir);
  return 0;
}
