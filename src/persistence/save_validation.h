#pragma once
// What a save file may hold, judged before anything of it reaches the game.
//
// Every key is checked for its type and range. In the stats and preference
// files a required key that is missing, or any key of the wrong type or out of
// range, makes the whole file damaged: nothing of it is used and the loader
// turns to the backup. A key that older versions did not write may be missing.
// In the table file a bad record is left out on its own and the rest loads.
//
// The checks are pure functions of a document, so every reader of these
// files (the loads at start, the cloud copy) judges them alike.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "persistence/daily_quests_list.h"
#include "persistence/game_objects_list.h"
#include "persistence/kv_document.h"
#include "persistence/prizes_list.h"
#include "table/piece_spacing.h"

namespace tv::saved {

// Ranges. A counter's cap lies far above any play and far enough below the
// integer limit that no sum the rules form with it can overflow.
inline constexpr std::int32_t kMaxLevel = 100;
inline constexpr std::int32_t kMaxExp = 100'000'000;  // the curve ends at 500,000
inline constexpr std::int32_t kMaxPurse = 99999;
inline constexpr std::int32_t kMaxCounter = 1'000'000;
// Countdowns run a little below 0 before they are seen to have run out; none
// is ever set to more than minutes.
inline constexpr float kMinTimer = -3600.0f;
inline constexpr float kMaxTimer = 86400.0f;
inline constexpr float kMaxDbVersion = 1000.0f;
inline constexpr std::size_t kMaxDateBytes = 256;
// A table file holding more pieces than a table takes restores that many.
inline constexpr std::size_t kMaxTablePieces = tv::kMaxTablePieces;

// The stats file. Required: "livello", "exp", "coin", "prizeslist" (every
// version wrote them); the others may be missing.
struct Stats {
  std::int32_t livello = 0;
  std::int32_t exp = 0;
  std::int32_t coin = 0;
  std::optional<std::int64_t> timeofsave;
  std::vector<PrizesList> prizeslist;  // a null list holds no records
  std::optional<std::vector<DailyQuestsList>> dailyquestlist;
  std::optional<float> timewallupeffective;
  std::optional<float> getalltime;
};
Result<Stats> readStats(const KvDocument& doc);

// The preference file. Required: "dbversion" and the four sound settings;
// "snowactive", "datainstallazionegioco" and "tutprizesinfo" may be missing.
struct Preference {
  float dbversion = 0.0f;
  float bgvolume = 0.0f;
  float effectsvolume = 0.0f;
  bool backgroundactive = false;
  bool effectsactive = false;
  std::optional<bool> snowactive;
  std::optional<std::string> datainstallazionegioco;  // an absent text reads as ""
  std::optional<bool> tutprizesinfo;
};
Result<Preference> readPreference(const KvDocument& doc);

// The table file: "coinlist" may be missing or null (no list: the start pile).
// Records that do not read, name no piece, lie off the table or come after
// kMaxTablePieces are left out, each with its reason.
struct Table {
  bool absent = true;
  std::vector<GameObjectsList> records;
  std::vector<std::string> skipped;
};
Result<Table> readTable(const KvDocument& doc);

// Whether a saved piece lies where a table could hold it: on or above the
// table top, within its edges; finite angles.
bool onTheTable(const GameObjectsList& r);

}  // namespace tv::saved
