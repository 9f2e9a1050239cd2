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
//   saves [--pieces N] [--reps R] [--dir DIR]
//
// Prints one line per operation: the median time of R runs and the shares.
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
#include "persistence/file_bytes.h"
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
    } else {
      std::fprintf(stderr, "usage: saves [--pieces N] [--reps R] [--dir DIR]\n");
      return false;
    }
  }
  return true;
}

// Median seconds of `reps` runs of `f`; `before` runs untimed ahead of each.
double median(int reps, const std::function<void()>& f, const std::function<void()>& before = {}) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    if (before) before();
    const auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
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
  void spread(int n) {
    for (int i = 0; i < n; ++i) {
      const auto& kind = tv::kPieceKinds[std::size_t(engine.random().rangeHalfOpen(0, int(tv::kPieceKinds.size())))];
      const tv::Vec3 p(engine.random().rangeFloat(-15, 8), engine.random().rangeFloat(0.05f, 1.5f),
                       engine.random().rangeFloat(-5, 5));
      const tv::Vec3 r(engine.random().rangeFloat(0, 360), engine.random().rangeFloat(0, 360),
                       engine.random().rangeFloat(0, 360));
      engine.instantiate("Prefabs/" + std::string(kind.templateName), p, r);
    }
  }
};

// What an operation's time goes to, each part timed alone at the same size.
using Parts = std::vector<std::pair<const char*, double>>;

double timeKdf(int reps) {
  const std::string pw(tv::kDefaultSavePassword);
  unsigned char salt[16] = {1, 2, 3};
  unsigned char key[16];
  return median(reps * 10, [&] { PKCS5_PBKDF2_HMAC(pw.data(), int(pw.size()), salt, 16, 100, EVP_sha1(), 16, key); });
}

// Encryption and decryption with the key derivations taken out.
double timeCipher(const std::string& plain, double kdf, int reps, bool encrypt) {
  tv::SaveIv iv{};
  const std::string file = *tv::encryptSaveWithIv(plain, tv::kDefaultSavePassword, iv);
  const double t = encrypt ? median(reps, [&] { (void)tv::encryptSaveWithIv(plain, tv::kDefaultSavePassword, iv); })
                           : median(reps, [&] { (void)tv::decryptSave(file, tv::kDefaultSavePassword); });
  return std::max(0.0, t - kdf);
}

void writeFile(const fs::path& f, const std::string& data, bool sync) {
  const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (::write(fd, data.data(), data.size()) < 0) std::perror("write");
  if (sync) ::fsync(fd);
  ::close(fd);
}

// The flush of a written file and of its folder.
double timeFsync(const fs::path& dir, std::size_t bytes, int reps) {
  const fs::path f = dir / "probe";
  const std::string data(bytes, 'x');
  const double synced = median(reps, [&] {
    writeFile(f, data, true);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
  });
  const double plain = median(reps, [&] { writeFile(f, data, false); });
  fs::remove(f);
  return std::max(0.0, synced - plain);
}

// What a rewrite asks of the file system besides the flushes: read the file,
// write the temporary one, keep a backup link, rename into place.
double timeFileOps(const fs::path& dir, std::size_t bytes, int reps) {
  const fs::path main = dir / "probe", tmp = dir / "probe.tmp", bak = dir / "probe.bak";
  const std::string data(bytes, 'x');
  writeFile(main, data, false);
  const double t = median(reps, [&] {
    (void)tv::readWholeFile(main, tv::SaveStore::kMaxFileBytes);
    writeFile(tmp, data, false);
    ::unlink(bak.c_str());
    if (::link(main.c_str(), bak.c_str()) != 0) std::perror("link");
    ::rename(tmp.c_str(), main.c_str());
  });
  fs::remove(main);
  fs::remove(bak);
  return t;
}

std::string plainOf(const fs::path& file) {
  auto bytes = tv::readWholeFile(file, tv::SaveStore::kMaxFileBytes);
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
  const bool ownDir = o.dir.empty();
  const fs::path dir = ownDir ? fs::temp_directory_path() / ("tillvane-saves-bench-" + std::to_string(::getpid()))
                              : fs::path(o.dir);
  fs::create_directories(dir);

  auto world = std::make_unique<World>(dir.string());
  world->spread(o.pieces);
  world->gm->TCoin();
  world->sgs->Save();
  world->sgs->SaveTable();
  const fs::path statsFile = dir / world->sgs->statsFile();
  const fs::path tableFile = dir / world->sgs->tableFile();

  const double statsSave = median(o.reps, [&] { world->sgs->Save(); });
  const double tableSave = median(o.reps, [&] { world->sgs->SaveTable(); });
  const double scan = median(o.reps, [&] { world->gm->TCoin(); });

  const std::string tableName = world->sgs->tableFile();
  // Loads into a fresh world each time: the pieces are created anew. There is
  // one game state at a time.
  world.reset();
  std::unique_ptr<World> fresh;
  const double tableLoad = median(
      o.reps, [&] { fresh->sgs->LoadTable(); },
      [&] {
        fresh.reset();
        fresh = std::make_unique<World>(dir.string());
      });
  fresh.reset();
  const double tableDecode = median(o.reps, [&] {
    tv::SaveStore store(dir);
    auto doc = store.readDocument(tableName);
    if (!doc || !doc->get<tv::RecordList<tv::GameObjectsList>>("coinlist")) std::fprintf(stderr, "saves: table unreadable\n");
  });

  // The parts at the same sizes.
  const std::string statsPlain = plainOf(statsFile);
  const std::string tablePlain = plainOf(tableFile);
  const double kdf = timeKdf(o.reps);
  // A save parses the file it merges into, sets its keys and writes the text.
  auto jsonSave = [&](const std::string& plain, const char* key) {
    tv::KvDocument doc = *tv::KvDocument::parse(plain);
    const tv::KvValue v = key == std::string("coinlist")
                              ? tv::KvValue(*doc.get<tv::RecordList<tv::GameObjectsList>>(key))
                              : tv::KvValue(*doc.get<tv::RecordList<tv::PrizesList>>(key));
    return median(o.reps, [&] {
      tv::KvDocument d = *tv::KvDocument::parse(plain);
      d.set(key, v);
      (void)d.text();
    });
  };
  auto saveParts = [&](const std::string& plain, const char* key) {
    return Parts{{"kdf", 2 * kdf},
                 {"cipher", timeCipher(plain, kdf, o.reps, false) + timeCipher(plain, kdf, o.reps, true)},
                 {"json", jsonSave(plain, key)},
                 {"fsync", timeFsync(dir, plain.size() + 32, o.reps)},
                 {"files", timeFileOps(dir, plain.size() + 32, o.reps)}};
  };
  const Parts stats = saveParts(statsPlain, "prizeslist");
  Parts table = saveParts(tablePlain, "coinlist");
  table.insert(table.begin(), {"scan", scan});
  const double loadJson = median(o.reps, [&] {
    auto d = tv::KvDocument::parse(tablePlain);
    if (!d || !d->get<tv::RecordList<tv::GameObjectsList>>("coinlist")) std::fprintf(stderr, "saves: bad table\n");
  });
  const Parts decodeParts{{"kdf", kdf},
                          {"cipher", timeCipher(tablePlain, kdf, o.reps, false)},
                          {"json", loadJson},
                          {"read", median(o.reps, [&] { (void)tv::readWholeFile(tableFile, tv::SaveStore::kMaxFileBytes); })}};
  Parts load = decodeParts;
  load.insert(load.begin(), {"create", tableLoad - tableDecode});

  std::printf("saves: %d pieces on the table, median of %d runs, files in %s\n", o.pieces, o.reps,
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
