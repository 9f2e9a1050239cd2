#pragma once

// A game as the save system sees it: the main object with its components, a HUD
// and a small start pile, over a data directory of its own, with the clock pinned.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/scene.h"
#include "engine/engine.h"
#include "engine/posix_file_system.h"
#include "persistence/cloud_save_game.h"
#include "persistence/kv_document.h"
#include "persistence/save_game_system.h"
#include "persistence/save_store.h"
#include "presentation/audio.h"
#include "presentation/text_manager.h"
#include "progression/daily_quest.h"
#include "support/event_recorder.h"
#include "table/exp_control.h"
#include "table/game_manager.h"
#include "table/piece_kinds.h"
#include "table/pieces.h"
#include "world/snow.h"

namespace tv::testing {

namespace fs = std::filesystem;

// 1 June 2024, 12:00 local time: a clock every test can count from.
inline std::int64_t kNoon = ticksFromLocalTime(LocalTime{2024, 6, 1, 12, 0, 0});
inline std::int64_t minutesLater(std::int64_t ticks, std::int64_t minutes) {
  return ticks + minutes * 60 * kTicksPerSecond;
}

// A data directory of the running test, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name() + tag;
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = fs::temp_directory_path() / ("tillvane-save-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  fs::path path_;
};

class SaveGame {
 public:
  static constexpr int kPileCoins = 3;

  // `files`: the disk the game sees; null for the real one.
  SaveGame(const fs::path& dataDir, std::int64_t clock, FileSystem* files = nullptr) {
    engine.platform().setFileSystem(files);
    engine.log().setStderr(false);
    engine.log().setLevel(LogLevel::Debug);
    engine.log().keepRecent(true);
    engine.platform().setDataDir(dataDir.string());
    engine.platform().setClock(clock);
    registerPieceTemplates(engine);
    GameObject& main = engine.create("GameManager");
    gm = &main.add<GameManager>();
    sgs = &main.add<SaveGameSystem>();
    main.add<CloudSaveGame>();
    main.add<ExpControl>();
    sound = &main.add<audio>();
    snowFx = &main.add<snow>();
    dq = &main.add<DailyQuest>();
    GameObject& hud = engine.create("HUD");
    tm = &hud.add<TextManager>();
    startCoin = &engine.create("StartCoin");
    for (int i = 0; i < kPileCoins; ++i) {
      GameObject* c = engine.instantiate("Prefabs/Coin", Vec3(float(i), 0.1f, 0.0f), Vec3(0.0f));
      c->setParent(startCoin);
    }
    Scene s;
    s.gm = gm;
    s.sgs = sgs;
    s.sound = sound;
    s.snowFx = snowFx;
    s.dq = dq;
    s.tm = tm;
    s.startCoin = startCoin;
    wireScene(engine, s);
    engine.finishCreation();
  }

  // The start-up: GameManager loads the game, the save system starts its autosaves.
  SaveGame& start() {
    engine.runStartHandlers();
    return *this;
  }

  // Active table pieces, the start pile's coins left out.
  std::vector<GameObject*> pieces() const {
    std::vector<GameObject*> out;
    for (const auto& o : engine.objects()) {
      if (o->destroyed() || !o->activeInHierarchy() || o->parent() == startCoin) continue;
      if (isPieceTag(o->tag())) out.push_back(o.get());
    }
    return out;
  }
  bool startPileShown() const { return startCoin->activeSelf(); }
  bool logged(const std::string& part) const { return engine.log().recent().find(part) != std::string::npos; }

  mutable Engine engine;
  test::EventRecorder events{engine};
  GameManager* gm = nullptr;
  SaveGameSystem* sgs = nullptr;
  audio* sound = nullptr;
  snow* snowFx = nullptr;
  DailyQuest* dq = nullptr;
  TextManager* tm = nullptr;
  GameObject* startCoin = nullptr;
};

inline const char* kStatsPath = "Save/tillvaner.kvx";
inline const char* kTablePath = "Save/table.kvx";
inline const char* kPreferencePath = "Save/preference.kvx";

inline KvDocument readDoc(const fs::path& dataDir, const char* path,
                          const std::string& password = std::string(kDefaultSavePassword)) {
  PosixFileSystem files;
  SaveStore store(files, dataDir);
  SaveSettings s;
  s.password = password;
  auto doc = store.readDocument(path, s);
  EXPECT_TRUE(doc.ok()) << path << ": " << doc.error();
  return doc.ok() ? std::move(*doc) : KvDocument();
}

template <class T>
T readKey(const fs::path& dataDir, const char* path, const char* key) {
  auto v = readDoc(dataDir, path).get<T>(key);
  EXPECT_TRUE(v.ok()) << path << " " << key << ": " << v.error();
  return v.ok() ? std::move(*v) : T{};
}

inline void writeDoc(const fs::path& dataDir, const char* path, const KvDocument& doc) {
  PosixFileSystem files;
  SaveStore store(files, dataDir);
  ASSERT_TRUE(store.writeDocument(path, doc));
}

inline void copyInto(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// The files in a directory whose names start with `prefix`.
inline std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tv::testing
