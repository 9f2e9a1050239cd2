/*
 * Carries the game's progress between GameManager and three encrypted documents: preferences,
 * stats and the table's pieces. Loading runs in that order, and LoadTable ends it by setting
 * gm->GameLoaded, which opens the gate that autosaves, onQuit and the refill on return from the
 * background all test. Saving goes the other way: the list members are rebuilt from live state,
 * turned into entries and handed to write(), which reports through the log and a bool. Offline
 * coins depend on gm->TimeOfSave, which each stats save stamps and the next load or return
 * compares with the clock.
 */
#include "persistence/save_game_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "engine/engine.h"
#include "persistence/kv_document.h"
#include "persistence/save_validation.h"
#include "presentation/audio.h"
#include "presentation/text_manager.h"
#include "progression/daily_quest.h"
#include "table/exp_control.h"
#include "table/game_manager.h"
#include "table/piece_kinds.h"
#include "table/piece_spacing.h"
#include "world/snow.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStatsBufferBytes = 12000;
constexpr std::size_t kTableBufferBytes = 12000;
// The table is some thirty units across; a piece beyond this lies nowhere the
// game could put it, and physics would only choke on it.
constexpr float kMaxPieceCoordinate = 10000.0f;

// The position is the prize number passed to gm->prizeCounter(), while the text is what the file
// stores. Reordering the names would hand saved counts to the wrong prize, for example the "car"
// counts to prize 0 instead of 1.
constexpr std::array<std::string_view, 6> kPrizeKeys{"trattore",     "car",     "imballatrice",
                                                     "mietitrebbia", "fienile", "aratro"};

// No zero padding: 5 March 2024 gives "5-3-2024". This form goes into the preference file as the
// installation date.
std::string dateText(const LocalTime& t) {
  return fmt::format("{}-{}-{}", t.day, t.month, t.year);
}

// Padded and largest unit first, so names sort by time: 5 March 2024, 09:07:02 gives
// "20240305-090702". There are no colons, which some file systems refuse in names.
std::string stampText(const LocalTime& t) {
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// += appends to the file name itself, so "table.kvx" becomes "table.kvx.bak". The / operator would
// add a directory level, and replace_extension would drop ".kvx".
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

}  // namespace

// ---------------------------------------------------------------- handlers

void SaveGameSystem::onCreate() {
  // gm, Audio, Snow and DQ are tested for null before the work that needs them, so a missing
  // sibling only switches off its own part.
  GameObject& o = gameObject();
  gm = o.get<GameManager>();
  Audio = o.get<audio>();
  Snow = o.get<snow>();
  DQ = o.get<DailyQuest>();
  expcontrol = o.get<tv::ExpControl>();
}

void SaveGameSystem::onStart() {
  // The autosave loops count the configured fields down in place, so the periods must be copied
  // before the sequences start; the copies are what each countdown is reset from.
  StandardSaveTimeRef = StandardSaveTime;
  TableSaveTimeRef = TableSaveTime;
  PreferenceSaveTimeRef = PreferenceSaveTime;
  Engine& e = engine();
  e.startSequence(*this, autosave(&SaveGameSystem::StandardSaveTime, &SaveGameSystem::StandardSaveTimeRef,
                                  &SaveGameSystem::Save, "Salvo da Coroutine"));
  e.startSequence(*this, autosave(&SaveGameSystem::TableSaveTime, &SaveGameSystem::TableSaveTimeRef,
                                  &SaveGameSystem::SaveTable, nullptr));
  e.startSequence(*this, autosave(&SaveGameSystem::PreferenceSaveTime, &SaveGameSystem::PreferenceSaveTimeRef,
                                  &SaveGameSystem::SavePreference, nullptr));
}

// The countdown keeps its rhythm while nothing may be saved, so the first save
// after loading still falls on the regular beat.
Sequence SaveGameSystem::autosave(int SaveGameSystem::*countdown, int SaveGameSystem::*period,
                                  void (SaveGameSystem::*save)(), const char* logLine) {
  // Member pointers let one loop serve all three files. A save falls due when the countdown drops
  // below zero, not at zero: from 5 the passes give 4, 3, 2, 1, 0, -1, so the sixth pass saves
  // and, with a one-second wait after each pass, the beat is about six seconds.
  for (;;) {
    this->*countdown -= 1;
    if (this->*countdown < 0) {
      if (logLine) engine().log().debug("{}", logLine);
      this->*countdown = this->*period;
      // GameLoaded stays unset until LoadTable has finished; saving earlier would write
      // half-loaded values over the player's files.
      if (gm && gm->GameLoaded && !gm->StopSave) (this->*save)();
    }
    co_await waitSeconds(1.0);
  }
}

void SaveGameSystem::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_SAVE_GAME_SYSTEM_FIELDS);
  r.op("LoadAll", [this] { LoadAll(); });
  // The only operation here that hands a result back to the caller.
  r.op("SaveAll", [this] { return SaveAll(); });
  r.op("LoadPreference", [this] { LoadPreference(); });
  r.op("LoadGame", [this] { LoadGame(); });
  r.op("LoadTable", [this] { LoadTable(); });
  r.op("SpawnTable", [this] { SpawnTable(); });
  r.op("Save", [this] { Save(); });
  r.op("SaveTable", [this] { SaveTable(); });
  r.op("SavePreference", [this] { SavePreference(); });
  r.op("PrizesListUpdate", [this] { PrizesListUpdate(); });
  r.op("DailyQuestListUpdate", [this] { DailyQuestListUpdate(); });
  r.op("GiveOfflineCoins", [this] { GiveOfflineCoins(); });
  r.op("DeleteSave", [this] { DeleteSave(); });
}

// ---------------------------------------------------------------- the store

SaveStore SaveGameSystem::store() const {
  Platform& p = engine().platform();
  SaveStore s(p.files(), p.dataDir());
  Log& log = engine().log();
  // The callback holds the engine's log by reference and not this local frame, because the store
  // is returned by value and used after the function ends.
  s.setLog([&log](const std::string& line) { log.warning("{}", line); });
  return s;
}

bool SaveGameSystem::HasStatsFile() const {
  return store().exists(statsFile());
}

bool SaveGameSystem::write(const std::string& path, const SaveStore::Entries& entries, std::size_t bufferSize) {
  SaveSettings s;
  s.password = encp;
  s.bufferSize = bufferSize;
  // The whole document, from the game's own keys only: members of an older or
  // foreign writer are not carried along for ever.
  KvDocument doc;
  for (const auto& [key, value] : entries) doc.set(key, value);
  const Status st = store().writeDocument(path, doc, s);
  // A disk that stays full would otherwise fill the log at every autosave.
  Log& log = engine().log();
  // Only a change of state is logged: the first failure as an error, later failures silently, the
  // first success after them as info. The set is keyed by path, so a failing table file does not
  // hush a failure of the stats file.
  const bool wasFailing = failingWrites_.count(path) != 0;
  if (!st && !wasFailing) {
    log.error("cannot save {}: {}", path, st.error());
    failingWrites_.insert(path);
  } else if (st && wasFailing) {
    log.info("{} is saved again", path);
    failingWrites_.erase(path);
  }
  return st.ok();
}

// The first copy that both decodes and passes `read` wins, and a backup is touched only when the
// main file is missing or refused. An empty result covers both "no file yet" and "all copies
// damaged"; callers treat the two alike and start afresh, which is possible because refused copies
// were renamed before any new save.
template <class V>
std::optional<V> SaveGameSystem::loadChecked(const std::string& path, Result<V> (*read)(const KvDocument&)) {
  SaveSettings s;
  s.password = encp;
  Log& log = engine().log();
  const fs::path file = store().resolve(path);
  const FileSystem& files = engine().platform().files();
  std::vector<std::string> aside;
  for (const fs::path& copy : {file, withSuffix(file, ".bak")}) {
    if (files.kind(copy) == EntryKind::Missing) continue;
    auto doc = SaveStore::readCopy(files, copy, s);
    // Holds the store's reason when the copy cannot be read, or is replaced below by the reason
    // `read` refused its values; either way it ends up in the log line of setAside().
    std::string why = doc ? std::string() : doc.error();
    if (doc) {
      auto values = read(*doc);
      if (values) {
        if (copy != file) log.warning("{} is missing or damaged; read its backup instead", path);
        return std::move(*values);
      }
      why = values.error();
    }
    aside.push_back(setAside(copy, why));
  }
  // Stays empty when neither copy existed, so an ordinary first start logs no warning.
  if (!aside.empty()) {
    std::string names;
    for (const std::string& n : aside) names += (names.empty() ? "" : ", ") + n;
    log.warning("{}: no good copy left; the game goes on without it, and the damaged copies stay as {}", path, names);
  }
  return std::nullopt;
}

// A later save would write over the damaged file; kept under another name it
// can still be looked at (or opened with the right password).
std::string SaveGameSystem::setAside(const fs::path& file, const std::string& why) {
  Log& log = engine().log();
  const std::string stamp = stampText(engine().platform().now());
  FileSystem& files = engine().platform().files();
  fs::path target = withSuffix(file, ".corrupt-" + stamp);
  // The stamp only resolves to seconds, so a second damaged copy of the same file within one
  // second would meet a taken name; it gets "-2", then "-3" and so on.
  for (int n = 2; files.kind(target) != EntryKind::Missing && n < 1000; ++n)
    target = withSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
  // A failed rename does not stop the load. The unchanged name is returned, so the summary in
  // loadChecked() still names the file where it really lies.
  if (Status moved = files.rename(file, target); !moved) {
    log.error("{} is damaged ({}) and cannot be moved aside: {}", file.string(), why, moved.error());
    return file.filename().string();
  }
  log.warning("{} is damaged ({}); moved to {}", file.string(), why, target.filename().string());
  return target.filename().string();
}

// ---------------------------------------------------------------- loads

void SaveGameSystem::LoadAll() {
  // The order matters. LoadGame may replace the DBVersion that LoadPreference read, and LoadTable
  // must come last because it sets GameLoaded, after which the autosaves may write the stats.
  engine().observe(GameEvent::LoadAll);
  LoadPreference();
  LoadGame();
  LoadTable();
}

void SaveGameSystem::LoadPreference() {
  engine().observe(GameEvent::LoadPreference);
  if (!gm) return;
  if (auto p = loadChecked(preferenceFile(), &saved::readPreference)) {
    gm->DBVersion = p->dbversion;
    // Optional values are keys a file may lack; they are assigned only when present, so gm keeps
    // its current value otherwise. The plain members are copied unconditionally.
    if (p->tutprizesinfo) gm->TutPrizesInfo = *p->tutprizesinfo;
    if (p->datainstallazionegioco) gm->DataInstallazioneGioco = *p->datainstallazionegioco;
    gm->bgVolume = p->bgvolume;
    gm->effectsVolume = p->effectsvolume;
    gm->backgroundActive = p->backgroundactive;
    gm->effectsActive = p->effectsactive;
    if (p->snowactive) gm->SnowActive = *p->snowactive;
    SwitchSnow(gm->SnowActive);
    if (Audio) Audio->SetAudio(gm->bgVolume, gm->effectsVolume, gm->backgroundActive, gm->effectsActive);
    return;
  }
  // First start.
  if (Audio) Audio->FirstStart();
  // With no file, the snow component's own setting becomes the preference, the reverse of the
  // loaded case, where the file drives the component.
  if (Snow) gm->SnowActive = Snow->SnowActive;
  gm->DataInstallazioneGioco = dateText(engine().platform().now());
  // Written at once, so the installation date is fixed now; the next start reads it back instead
  // of taking that day's date.
  SavePreference();
}

void SaveGameSystem::LoadGame() {
  engine().observe(GameEvent::LoadGame);
  if (!gm) return;
  Log& log = engine().log();
  auto stats = loadChecked(statsFile(), &saved::readStats);
  if (!stats) {
    log.info("Il salvataggio non esiste, verrà creato");
    // Replaces whatever DBVersion LoadPreference set, since without stats there is no older
    // progress for it to describe. The rest of gm keeps its starting values.
    gm->DBVersion = gm->DBVersionAttuale;
    return;
  }
  log.info("Il salvataggio esiste, lo carico");
  const saved::Stats& s = *stats;
  gm->Livello = s.livello;
  gm->Exp = s.exp;
  gm->Coin = s.coin;
  if (s.timeofsave) gm->TimeOfSave = *s.timeofsave;

  prizesList = s.prizeslist;
  // Records are matched by name, not by position, so their order in the file is free. An unknown
  // name changes nothing, a prize without a record keeps its counters, and of two records with the
  // same name the later one wins.
  for (const PrizesList& p : prizesList) {
    for (std::size_t k = 0; k < kPrizeKeys.size(); ++k) {
      if (p.tipo != kPrizeKeys[k]) continue;
      gm->prizeCounter(int(k), 1) = p.q1;
      gm->prizeCounter(int(k), 2) = p.q2;
      gm->prizeCounter(int(k), 3) = p.q3;
    }
  }
  if (s.dailyquestlist) {
    dailyquestList = *s.dailyquestlist;
    for (const DailyQuestsList& d : dailyquestList) applyDailyQuestItem(d);
  }
  // Must follow the loop above, which fills gm->DailyQuests. A file without a save time passes 0.
  if (DQ) DQ->SetLoad(gm->DailyQuests, s.timeofsave ? *s.timeofsave : 0);
  if (s.timewallupeffective) gm->TimeWallUpEffective = *s.timewallupeffective;
  if (s.getalltime) gm->GetAllTime = *s.getalltime;
  if (s.timeofsave) {
    // Reads gm->Coin and gm->TimeOfSave, so both must already hold the file's values. No autosave
    // can have moved TimeOfSave on by now, because GameLoaded is not yet set.
    GiveOfflineCoins();
  } else {
    // Counting from the year 1 would fill the purse for a file that only lost a key.
    log.warning("{}: no time of the last save; no coins for the time away", statsFile());
  }
  // Recomputed from the level: the file also carries "expobiettivo", but that value is not used
  // here.
  gm->ExpObiettivo = tv::ExpControl::ExpForLevel(gm->Livello);
}

// The values were checked with the file.
void SaveGameSystem::applyDailyQuestItem(const DailyQuestsList& d) {
  if (!d.tipo) return;
  const std::string& t = *d.tipo;
  DailyQuestState& q = gm->DailyQuests;
  if (t == "ptfl") {
    gm->PrizeTypeForLevel = d.PrizeTypeForLevel;
  } else if (t == "dqf") {
    q.DailyQuestFinished = d.DailyQuestFinished;
  } else if (t == "dqd") {
    q.DailyQuestDay = d.DailyQuestDay;
  } else if (t == "dqr") {
    q.DailyReward = d.DailyQuestReward;
  } else if (t == "dqc") {
    gm->DQ_Completed = d.DailyQuestCompleted;
  } else if (t == "dqqr") {
    q.DQ_QR = d.QR;
  } else if (t == "q") {
    q.DQ_Q1 = d.Q1, q.DQ_Q2 = d.Q2, q.DQ_Q3 = d.Q3;
  } else if (t == "a") {
    q.DQ_A1 = d.A1, q.DQ_A2 = d.A2, q.DQ_A3 = d.A3;
  } else if (t == "t") {
    q.DQ_T1 = d.T1, q.DQ_T2 = d.T2, q.DQ_T3 = d.T3;
  }
}

void SaveGameSystem::LoadTable() {
  engine().observe(GameEvent::LoadTable);
  if (!gm) return;
  if (auto t = loadChecked(tableFile(), &saved::readTable)) {
    // The skipped lines are logged first, then the records are moved out of the result rather than
    // copied.
    for (const std::string& line : t->skipped) engine().log().warning("{}: {}", tableFile(), line);
    coinList = std::move(t->records);
    coinListAbsent_ = t->absent;
    SpawnTable();
  } else {
    if (gm->StartCoin) gm->StartCoin->setActive(true);
    // Creates the first table file although GameLoaded is still false; saveTable() tests only gm
    // and StopSave. A damaged table was already renamed by loadChecked().
    SaveTable();
  }
  // Set only once the pieces exist, whichever branch ran. From here on autosaves and onQuit may
  // write, so nothing that still has to be restored may come after it.
  gm->GameLoaded = true;
  engine().setTimeScale(1.0f);
}

void SaveGameSystem::SpawnTable() {
  engine().observe(GameEvent::SpawnTable);
  Log& log = engine().log();
  log.info("Ricreo i pezzi del tavolo");
  // Absent differs from empty: a file with an empty list spawns nothing and leaves StartCoin
  // alone, while a null or missing list brings StartCoin out as in a new game.
  if (coinListAbsent_) {
    log.info("Al momento coinList è vuoto");
    if (gm && gm->StartCoin) gm->StartCoin->setActive(true);
    return;
  }
  // A copy: creating pieces runs their handlers, and nothing may rebuild the
  // list while it is walked.
  const std::vector<GameObjectsList> records = coinList;
  SpawnPieces(records, PrizeLift::AllPrizes);
}

void SaveGameSystem::SpawnPieces(const std::vector<GameObjectsList>& records, PrizeLift lift) {
  Engine& e = engine();
  Log& log = e.log();
  // The highest prize number that is lifted: 5 takes in the plow, 4 leaves it out for legacy
  // records. A negative prizeKind marks a piece that is not lifted.
  const int lastLifted = lift == PrizeLift::AllPrizes ? 5 : 4;
  PieceSpacing spacing;
  std::size_t index = 0, moved = 0, noRoom = 0;
  for (const GameObjectsList& r : records) {
    // Counts skipped records too, so the number in a log line is the record's position in the
    // list.
    const std::size_t i = index++;
    const PieceKind* kind = r.tipo ? pieceKindByName(*r.tipo) : nullptr;
    const std::string name = r.tipo ? "Prefabs/" + *r.tipo : std::string();
    if (!kind || !e.hasTemplate(name)) {
      log.warning("table piece {}: no piece called \"{}\"; skipped", i, r.tipo.value_or("(null)"));
      continue;
    }
    // A NaN coordinate fails because every comparison with NaN is false, and an infinite one
    // exceeds the limit. Rotations need only be finite, as any angle is valid.
    const bool placeable = std::abs(r.pX) <= kMaxPieceCoordinate && std::abs(r.pY) <= kMaxPieceCoordinate &&
                           std::abs(r.pZ) <= kMaxPieceCoordinate && std::isfinite(r.rX) && std::isfinite(r.rY) &&
                           std::isfinite(r.rZ);
    if (!placeable) {
      log.warning("table piece {} \"{}\" at ({}, {}, {}) rotated ({}, {}, {}) lies off any table; skipped", i, *r.tipo,
                  r.pX, r.pY, r.pZ, r.rX, r.rY, r.rZ);
      continue;
    }
    // Past the limit, records are counted but not placed, and the loop runs on so that the final
    // warning gives the full number left out. Earlier records therefore take precedence.
    if (spacing.size() >= kMaxTablePieces) {
      ++noRoom;
      continue;
    }
    // Prizes start one unit higher and settle onto the table.
    const bool lifted = kind->prizeKind >= 0 && kind->prizeKind <= lastLifted;
    const Vec3 wanted(r.pX, lifted ? r.pY + 1.0f : r.pY, r.pZ);
    const std::optional<Vec3> at = spacing.place(*kind, wanted);
    if (!at) {
      ++noRoom;
      continue;
    }
    // Compared with the wanted spot, not the saved one, so the ordinary prize lift (saved height
    // 2, wanted 3) is not reported as a piece moved apart.
    if (!(*at == wanted)) ++moved;
    e.instantiate(name, *at, Vec3(r.rX, r.rY, r.rZ));
  }
  if (moved) log.warning("{} table pieces lay deep inside others and were lifted apart", moved);
  if (noRoom) log.warning("{} table pieces found no room on the table; left out", noRoom);
}

// ---------------------------------------------------------------- offline refill

std::int64_t SaveGameSystem::OfflineCoinsFor(std::int64_t elapsedSeconds, std::int64_t intervalSeconds) {
  if (elapsedSeconds <= 0 || intervalSeconds <= 0) return 0;
  // Whole coins only; the rest of the time is dropped. 3599 seconds at 300 per coin give 11, not
  // 12. The guard above also keeps a zero interval out of the division.
  return elapsedSeconds / intervalSeconds;
}

void SaveGameSystem::GiveOfflineCoins() {
  engine().observe(GameEvent::GiveOfflineCoins);
  if (!gm) return;
  // The levels must be current before the grant, which reads them for both the interval and the
  // cap.
  gm->PrizesActualLevel();
  GrantOfflineCoins(gm->TimeOfSave);
}

void SaveGameSystem::GrantOfflineCoins(std::int64_t savedAtTicks) {
  if (!gm) return;
  const std::int64_t now = engine().platform().nowTicks();
  std::int64_t ticks = 0;
  // The difference can overflow for extreme saved values. A negative saved time means the true gap
  // is too large, so it becomes the maximum; otherwise it is too far below zero and becomes the
  // minimum, which ends as no coins.
  if (__builtin_sub_overflow(now, savedAtTicks, &ticks)) {
    ticks = savedAtTicks < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  const std::int64_t seconds = ticks / kTicksPerSecond;
  // Each level of this prize takes a minute off the wait: 10 minutes at level 3 give 7 * 60 = 420
  // seconds per coin. A level that reaches the full wait gives an interval of zero or less, for
  // which OfflineCoinsFor() returns 0.
  const std::int64_t interval =
      (std::int64_t{gm->MinutiCoinOffline} - std::int64_t{gm->prizeLevel(prize::Mietitrebbia)}) * 60;
  const std::int64_t n = OfflineCoinsFor(seconds, interval);
  // Two more coins of room per level: a MaxCoin of 40 at level 3 gives a cap of 46.
  const std::int64_t cap = std::int64_t{gm->MaxCoin} + 2 * std::int64_t{gm->prizeLevel(prize::Imballatrice)};
  const std::int64_t coin = gm->Coin;
  // A purse already at or over the cap is left as it is, not cut down to it.
  if (coin >= cap) return;
  // Comparing with the room left avoids adding a possibly huge n to the purse. With a cap of 46
  // and 40 coins, n = 5 gives 45 and reports 5; n = 6 fills the purse and takes the other branch.
  // With n = 0 no message appears.
  if (n < cap - coin) {
    gm->Coin = static_cast<int>(coin + n);
    if (n >= 1) {
      gm->CoinEarnedOffline = static_cast<int>(n);
      ShowOffCoins();
    }
  } else {
    gm->Coin = static_cast<int>(std::min<std::int64_t>(cap, std::numeric_limits<int>::max()));
    // -1 stands for "filled to the cap" in place of a number of coins, so readers of this field
    // must treat it apart.
    gm->CoinEarnedOffline = -1;
    ShowOffCoins();
  }
}

void SaveGameSystem::ShowOffCoins() {
  // A TextManager set on this component takes precedence over the shared instance; with neither,
  // the message is simply not shown.
  if (TextManager* t = tm ? tm : TextManager::tm) t->OffCoins.setActive(true);
}

void SaveGameSystem::SwitchSnow(bool on) {
  if (Snow) Snow->SetSnow(on);
}

// ---------------------------------------------------------------- saves

void SaveGameSystem::onPause(bool paused) {
  if (paused) {
    onQuit();
    // The gap is counted from the save just written: none, none to credit.
    leftAt_ = gm && gm->GameLoaded && !gm->StopSave ? std::optional<std::int64_t>(gm->TimeOfSave) : std::nullopt;
    return;
  }
  // Back from the background, the time away refills the purse as it would
  // have had the system closed the game meanwhile and it started afresh: a
  // phone may do either, and the player should not tell which.
  const std::optional<std::int64_t> left = leftAt_;
  // Cleared before use, so a second resume without a pause in between credits nothing.
  leftAt_.reset();
  if (left && gm && gm->GameLoaded && !gm->StopSave) {
    // Does the work of GiveOfflineCoins() but counts from the remembered time, since
    // gm->TimeOfSave could have been moved on by a save in between.
    gm->PrizesActualLevel();
    GrantOfflineCoins(*left);
    // Written now, so that a game ended before the next autosave does not
    // count the same gap again from the old save at its next start.
    saveStats();
  }
}

void SaveGameSystem::onQuit() {
  // Before the load nothing is ours to write: it would replace the saved game by a new one.
  if (!gm || !gm->GameLoaded || gm->StopSave) return;
  SaveAll();
}

bool SaveGameSystem::SaveAll() {
  engine().observe(GameEvent::SaveAll);
  // Each result is stored before they are combined; chaining the calls with && would skip the
  // later files as soon as one failed.
  const bool preference = savePreference();
  engine().observe(GameEvent::Save);
  const bool stats = saveStats();
  engine().observe(GameEvent::SaveTable);
  const bool table = saveTable();
  return preference && stats && table;
}

// This and the two operations below announce the event and drop the result; code that needs to
// know whether the write worked uses the private bool versions.
void SaveGameSystem::Save() {
  engine().observe(GameEvent::Save);
  saveStats();
}

void SaveGameSystem::SaveTable() {
  engine().observe(GameEvent::SaveTable);
  saveTable();
}

void SaveGameSystem::SavePreference() {
  engine().observe(GameEvent::SavePreference);
  savePreference();
}

bool SaveGameSystem::saveStats() {
  if (!gm || gm->StopSave) return false;
  engine().log().debug("Salvo la partita");
  // The stamp and both list updates must come before the entries are built, because the entries
  // take the values as they stand at that point.
  gm->TimeOfSave = engine().platform().nowTicks();
  PrizesListUpdate();
  DailyQuestListUpdate();
  const SaveStore::Entries entries{
      {"livello", std::int32_t{gm->Livello}},
      {"exp", std::int32_t{gm->Exp}},
      {"expobiettivo", std::int32_t{gm->ExpObiettivo}},
      // Winnings paid after the step's clamp (a prize collected, a sale) can
      // leave the purse above its hard limit until the next step; a file
      // holding that would be set aside as damaged at the next start.
      {"coin", std::clamp<std::int32_t>(gm->Coin, 0, saved::kMaxPurse)},
      {"timeofsave", std::int64_t{gm->TimeOfSave}},
      {"prizeslist", RecordList<PrizesList>(prizesList)},
      {"dailyquestlist", RecordList<DailyQuestsList>(dailyquestList)},
      {"timewallupeffective", gm->TimeWallUpEffective},
      {"getalltime", gm->GetAllTime},
  };
  return write(statsFile(), entries, kStatsBufferBytes);
}

bool SaveGameSystem::saveTable() {
  if (!gm || gm->StopSave) return false;
  // The list is written just as it stands after this call, so the call has to come first.
  gm->TCoin();
  return write(tableFile(), {{"coinlist", RecordList<GameObjectsList>(coinList)}}, kTableBufferBytes);
}

bool SaveGameSystem::savePreference() {
  // StopSave is not tested here, unlike in the stats and table saves; the autosave loop and
  // onQuit() test it before they get this far.
  if (!gm) return false;
  const SaveStore::Entries entries{
      {"dbversion", gm->DBVersion},
      {"bgvolume", gm->bgVolume},
      {"effectsvolume", gm->effectsVolume},
      {"backgroundactive", gm->backgroundActive},
      {"effectsactive", gm->effectsActive},
      {"snowactive", gm->SnowActive},
      {"datainstallazionegioco", Text(gm->DataInstallazioneGioco)},
      {"tutprizesinfo", gm->TutPrizesInfo},
  };
  return write(preferenceFile(), entries, 0);
}

void SaveGameSystem::PrizesListUpdate() {
  prizesList.clear();
  if (!gm) return;
  // Writes a record for every prize, even with zero counts, so a later load sets all the counters.
  // Without a gm the list is left empty.
  for (std::size_t k = 0; k < kPrizeKeys.size(); ++k) {
    PrizesList p;
    p.tipo = std::string(kPrizeKeys[k]);
    p.q1 = gm->prizeCounter(int(k), 1);
    p.q2 = gm->prizeCounter(int(k), 2);
    p.q3 = gm->prizeCounter(int(k), 3);
    prizesList.push_back(std::move(p));
  }
}

void SaveGameSystem::DailyQuestListUpdate() {
  dailyquestList.clear();
  if (!gm) return;
  // Exactly nine records follow, so no push_back moves the elements while a reference from item()
  // is in use. Raise the number when adding a record, or finish with each reference before the
  // next call.
  dailyquestList.reserve(9);
  const DailyQuestState& dq = gm->DailyQuests;
  auto item = [this](const char* tipo) -> DailyQuestsList& {
    DailyQuestsList d;
    d.tipo = tipo;
    dailyquestList.push_back(std::move(d));
    return dailyquestList.back();
  };
  // Each tag and field here has its counterpart in applyDailyQuestItem(); change both together, or
  // the value is saved but not restored.
  item("ptfl").PrizeTypeForLevel = gm->PrizeTypeForLevel;
  item("dqf").DailyQuestFinished = dq.DailyQuestFinished;
  item("dqd").DailyQuestDay = dq.DailyQuestDay;
  item("dqr").DailyQuestReward = dq.DailyReward;
  item("dqc").DailyQuestCompleted = gm->DQ_Completed;
  item("dqqr").QR = dq.DQ_QR;
  DailyQuestsList& q = item("q");
  q.Q1 = dq.DQ_Q1, q.Q2 = dq.DQ_Q2, q.Q3 = dq.DQ_Q3;
  DailyQuestsList& a = item("a");
  a.A1 = dq.DQ_A1, a.A2 = dq.DQ_A2, a.A3 = dq.DQ_A3;
  DailyQuestsList& t = item("t");
  t.T1 = dq.DQ_T1, t.T2 = dq.DQ_T2, t.T3 = dq.DQ_T3;
}

// ---------------------------------------------------------------- delete

void SaveGameSystem::DeleteSave() {
  engine().observe(GameEvent::DeleteSave);
  SaveStore st = store();
  Log& log = engine().log();
  // The store removes each file with its backup, which would otherwise bring
  // the deleted progress back at the next start.
  for (const std::string& path : {statsFile(), tableFile()}) {
    if (!st.exists(path)) continue;
    if (Status s = st.remove(path); !s) log.error("cannot delete {}: {}", path, s.error());
  }
  log.info("Salvataggio cancellato");
  engine().requestQuit();
}

}  // namespace tv
