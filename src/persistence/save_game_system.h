#pragma once
// The save system: the stats, table and preference files in the encrypted
// key-value store under the data directory, their autosaves, the restore of
// the table at start and the coins refilled while the game was closed.
//
// Sound choices at the file edge:
// - one save writes each file once with all its keys (the content is the same
//   as key by key, at a ninth of the cost);
// - a damaged file (it cannot be decrypted or parsed, its integrity tag does
//   not match, or its content fails the checks of save_validation.h) is moved
//   aside as NAME.corrupt-<date>-<time> before anything writes over it, and
//   the load goes on from NAME.bak or as for a missing file;
// - a key that older versions did not write may be missing and keeps the
//   field's current value;
// - a clock earlier than the saved time grants no coins;
// - each save writes the game's own keys only: members it does not know are
//   dropped; a write that fails is logged once, and again when it works.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"
#include "persistence/daily_quests_list.h"
#include "persistence/game_objects_list.h"
#include "persistence/kv_document.h"
#include "persistence/prizes_list.h"
#include "persistence/save_cipher.h"
#include "persistence/save_store.h"

namespace tv {

class GameManager;
class TextManager;
class audio;
class snow;
class DailyQuest;
class ExpControl;

#define TV_SAVE_GAME_SYSTEM_FIELDS(F, M)                                                 \
  F(GameManager*, gm, nullptr)                                                           \
  F(TextManager*, tm, nullptr) /* scene; the live HUD instance when left empty */        \
  F(audio*, Audio, nullptr)                                                              \
  F(snow*, Snow, nullptr)                                                                \
  F(DailyQuest*, DQ, nullptr)                                                            \
  F(tv::ExpControl*, expcontrol, nullptr)                                                \
  F(std::string, directory, "Save")                                                      \
  F(std::string, statspath, "tillvaner.kvx")                                             \
  F(std::string, tablepath, "table.kvx")                                                 \
  F(std::string, preferencepath, "preference.kvx")                                       \
  /* Files already written can only be read with the password they were written with. */ \
  F(std::string, encp, std::string(kDefaultSavePassword))                                \
  M(std::vector<GameObjectsList>, coinList, )                                            \
  M(std::vector<PrizesList>, prizesList, )                                               \
  M(std::vector<DailyQuestsList>, dailyquestList, )                                      \
  F(int, StandardSaveTime, 5)                                                            \
  F(int, StandardSaveTimeRef, 0)                                                         \
  F(int, TableSaveTime, 60)                                                              \
  F(int, TableSaveTimeRef, 0)                                                            \
  F(int, PreferenceSaveTime, 30)                                                         \
  F(int, PreferenceSaveTimeRef, 0)

class SaveGameSystem : public Component {
 public:
  TV_DECLARE_FIELDS(TV_SAVE_GAME_SYSTEM_FIELDS)

  // Handlers.
  const char* typeName() const override { return "SaveGameSystem"; }
  void onCreate() override;
  void onStart() override;
  // Leaving the game (closing it, or sending it to the background) writes all
  // three files, so nothing since the last autosave is lost.
  void onPause(bool paused) override;
  void onQuit() override;
  void reflect(Reflector& r) override;

  // Operations.
  void LoadAll();
  // True when all three files were written; the migration keeps the legacy
  // file unless they were.
  bool SaveAll();
  void LoadPreference();
  void LoadGame();
  void LoadTable();
  void SpawnTable();
  void Save();
  void SaveTable();
  void SavePreference();
  void PrizesListUpdate();
  void DailyQuestListUpdate();
  void GiveOfflineCoins();
  void DeleteSave();

  // The refill for the time since `savedAtTicks` (sub-steps after the prize
  // levels are known); shared with the legacy migration.
  void GrantOfflineCoins(std::int64_t savedAtTicks);
  // Coins refilled for `elapsedSeconds` away at `intervalSeconds` per coin;
  // nothing for a negative time or a non-positive interval.
  static std::int64_t OfflineCoinsFor(std::int64_t elapsedSeconds, std::int64_t intervalSeconds);
  // Which prize names a restore places one unit higher: the current file
  // knows six prize kinds, the legacy one five (no plow).
  enum class PrizeLift { AllPrizes, LegacyPrizes };
  // Re-creates pieces from records, in order. Unknown names and positions no
  // table can hold are skipped with a log line.
  void SpawnPieces(const std::vector<GameObjectsList>& records, PrizeLift lift);

  // The offline-coins message of the HUD, and the snow switch.
  void ShowOffCoins();
  void SwitchSnow(bool on);

  // True when a stats file (or its backup) is there to load.
  bool HasStatsFile() const;

  // Store paths ("Save/tillvaner.kvx").
  std::string statsFile() const { return directory + "/" + statspath; }
  std::string tableFile() const { return directory + "/" + tablepath; }
  std::string preferenceFile() const { return directory + "/" + preferencepath; }

 private:
  // When the game was left for the background, for the gap on return.
  std::optional<std::int64_t> leftAt_;
  Sequence autosave(int SaveGameSystem::*countdown, int SaveGameSystem::*period, void (SaveGameSystem::*save)(),
                    const char* logLine);
  bool saveStats();
  bool saveTable();
  bool savePreference();
  bool write(const std::string& path, const SaveStore::Entries& entries, std::size_t bufferSize);
  SaveStore store() const;
  // The checked values of a file, from NAME or else NAME.bak; a damaged copy
  // (unreadable, or refused by `read`) is moved aside on the way, and stays
  // there whatever is saved later. Nothing when no copy is good.
  template <class V>
  std::optional<V> loadChecked(const std::string& path, Result<V> (*read)(const KvDocument&));
  // Renames a damaged copy to NAME.corrupt-<date>-<time>; returns the name it has now.
  std::string setAside(const std::filesystem::path& file, const std::string& why);
  void applyDailyQuestItem(const DailyQuestsList& item);

  bool coinListAbsent_ = false;          // the table file held null, or no list at all
  std::set<std::string> failingWrites_;  // files whose last write failed, logged once
};

}  // namespace tv
