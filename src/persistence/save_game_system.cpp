#include "persistence/save_game_system.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "engine/engine.h"
#include "persistence/file_bytes.h"
#include "persistence/kv_document.h"
#include "presentation/audio.h"
#include "presentation/text_manager.h"
#include "progression/daily_quest.h"
#include "table/exp_control.h"
#include "table/game_manager.h"
#include "table/piece_kinds.h"
#include "world/snow.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStatsBufferBytes = 12000;
constexpr std::size_t kTableBufferBytes = 12000;
// The table is some thirty units across; a piece beyond this lies nowhere the
// game could put it, and physics would only choke on it.
constexpr float kMaxPieceCoordinate = 10000.0f;

constexpr std::array<std::string_view, 6> kPrizeKeys{"trattore", "car",         "imballatrice",
                                                     "mietitrebbia", "fienile", "aratro"};

// Reads keys of one loaded file. A key that is missing or holds the wrong kind
// of value is logged and leaves its field as it was.
class KeyReader {
 public:
  KeyReader(const KvDocument& doc, Log& log, const std::string& file) : doc_(doc), log_(log), file_(file) {}

  template <class T>
  std::optional<T> get(std::string_view key) const {
    auto r = doc_.get<T>(key);
    if (!r) {
      log_.warning("{}: {}; keeping the current value", file_, r.error());
      return std::nullopt;
    }
    return std::move(*r);
  }
  template <class T, class Field>
  bool into(std::string_view key, Field& field) const {
    auto v = get<T>(key);
    if (v) field = static_cast<Field>(*v);
    return v.has_value();
  }
  void text(std::string_view key, std::string& field) const {
    // The game keeps the date as a plain text; an absent one is empty.
    if (auto v = get<Text>(key)) field = v->value_or("");
  }

 private:
  const KvDocument& doc_;
  Log& log_;
  const std::string& file_;
};

// A value the game uses as an index: anything else read from a file is dropped.
void checkedInto(int value, int lo, int hi, int& field, Log& log, const char* what) {
  if (value >= lo && value <= hi) {
    field = value;
  } else {
    log.warning("saved {} {} is outside {}..{}; keeping {}", what, value, lo, hi, field);
  }
}

std::string dateText(const LocalTime& t) { return fmt::format("{}-{}-{}", t.day, t.month, t.year); }

std::string stampText(const LocalTime& t) {
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// The snow gains its switch operation with its own work; until then the save
// system sets the flag it reads.
template <class Snow>
void switchSnow(Snow& s, bool on) {
  if constexpr (requires { s.SetSnow(on); }) {
    s.SetSnow(on);
  } else {
    s.SnowActive = on;
  }
}

}  // namespace

// ---------------------------------------------------------------- handlers

void SaveGameSystem::onCreate() {
  GameObject& o = gameObject();
  gm = o.get<GameManager>();
  Audio = o.get<audio>();
  Snow = o.get<snow>();
  DQ = o.get<DailyQuest>();
  expcontrol = o.get<tv::ExpControl>();
}

void SaveGameSystem::onStart() {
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
  for (;;) {
    this->*countdown -= 1;
    if (this->*countdown < 0) {
      if (logLine) engine().log().debug("{}", logLine);
      this->*countdown = this->*period;
      if (gm && gm->GameLoaded && !gm->StopSave) (this->*save)();
    }
    co_await waitSeconds(1.0);
  }
}

void SaveGameSystem::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_SAVE_GAME_SYSTEM_FIELDS);
  r.op("LoadAll", [this] { LoadAll(); });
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
  SaveStore s(engine().platform().dataDir());
  Log& log = engine().log();
  s.setLog([&log](const std::string& line) { log.warning("{}", line); });
  return s;
}

bool SaveGameSystem::HasStatsFile() const { return store().exists(statsFile()); }

bool SaveGameSystem::write(const std::string& path, const SaveStore::Entries& entries, std::size_t bufferSize) {
  SaveSettings s;
  s.password = encp;
  s.bufferSize = bufferSize;
  const Status st = store().writeKeys(path, entries, s);
  if (!st) engine().log().error("cannot save {}: {}", path, st.error());
  return st.ok();
}

std::optional<KvDocument> SaveGameSystem::load(const std::string& path) {
  SaveStore st = store();
  SaveSettings s;
  s.password = encp;
  const fs::path file = st.resolve(path);
  const fs::path backup = withSuffix(file, ".bak");

  // The usual case: the main file reads. It is decoded here rather than through
  // the store so that an unreadable one is known for what it is.
  std::string why;
  if (isFile(file)) {
    auto bytes = readWholeFile(file, SaveStore::kMaxFileBytes);
    auto plain = bytes ? decryptSave(*bytes, s.password) : Result<std::string>::failure(bytes.error());
    auto doc = plain ? KvDocument::parse(*plain) : Result<KvDocument>::failure(plain.error());
    if (doc) return std::move(*doc);
    why = doc.error();
    setAside(file, why);
  }
  auto doc = st.readDocument(path, s);  // NAME.bak, if there is one
  if (doc) return std::move(*doc);
  if (isFile(backup)) setAside(backup, doc.error());
  return std::nullopt;
}

// A later save would write over the unreadable file; kept under another name it
// can still be looked at (or opened with the right password).
void SaveGameSystem::setAside(const fs::path& file, const std::string& why) {
  Log& log = engine().log();
  const std::string stamp = stampText(engine().platform().now());
  fs::path target = withSuffix(file, ".corrupt-" + stamp);
  for (int n = 2; fs::exists(target) && n < 1000; ++n) target = withSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    log.error("{} is unreadable ({}) and cannot be moved aside: {}", file.string(), why, ec.message());
  } else {
    log.warning("{} is unreadable ({}); moved to {}", file.string(), why, target.filename().string());
  }
}

// ---------------------------------------------------------------- loads

void SaveGameSystem::LoadAll() {
  callLog.record("LoadAll()");
  LoadPreference();
  LoadGame();
  LoadTable();
}

void SaveGameSystem::LoadPreference() {
  callLog.record("LoadPreference()");
  if (!gm) return;
  Log& log = engine().log();
  const std::string path = preferenceFile();
  if (auto doc = load(path)) {
    KeyReader r(*doc, log, path);
    r.into<float>("dbversion", gm->DBVersion);
    r.into<bool>("tutprizesinfo", gm->TutPrizesInfo);
    r.text("datainstallazionegioco", gm->DataInstallazioneGioco);
    r.into<float>("bgvolume", gm->bgVolume);
    r.into<float>("effectsvolume", gm->effectsVolume);
    r.into<bool>("backgroundactive", gm->backgroundActive);
    r.into<bool>("effectsactive", gm->effectsActive);
    r.into<bool>("snowactive", gm->SnowActive);
    SwitchSnow(gm->SnowActive);
    if (Audio) Audio->SetAudio(gm->bgVolume, gm->effectsVolume, gm->backgroundActive, gm->effectsActive);
    return;
  }
  // First start.
  if (Audio) Audio->FirstStart();
  if (Snow) gm->SnowActive = Snow->SnowActive;
  gm->DataInstallazioneGioco = dateText(engine().platform().now());
  SavePreference();
}

void SaveGameSystem::LoadGame() {
  callLog.record("LoadGame()");
  if (!gm) return;
  Log& log = engine().log();
  const std::string path = statsFile();
  auto doc = load(path);
  if (!doc) {
    log.info("Il salvataggio non esiste, verrà creato");
    gm->DBVersion = gm->DBVersionAttuale;
    return;
  }
  log.info("Il salvataggio esiste, lo carico");
  KeyReader r(*doc, log, path);
  r.into<std::int32_t>("livello", gm->Livello);
  r.into<std::int32_t>("exp", gm->Exp);
  r.into<std::int32_t>("expobiettivo", gm->ExpObiettivo);
  r.into<std::int32_t>("coin", gm->Coin);
  const bool timeKnown = r.into<std::int64_t>("timeofsave", gm->TimeOfSave);

  if (auto list = r.get<RecordList<PrizesList>>("prizeslist")) {
    prizesList = list->value_or(std::vector<PrizesList>{});
    for (const PrizesList& p : prizesList) {
      for (std::size_t k = 0; k < kPrizeKeys.size(); ++k) {
        if (p.tipo != kPrizeKeys[k]) continue;
        gm->prizeCounter(int(k), 1) = p.q1;
        gm->prizeCounter(int(k), 2) = p.q2;
        gm->prizeCounter(int(k), 3) = p.q3;
      }
    }
  }
  if (auto list = r.get<RecordList<DailyQuestsList>>("dailyquestlist")) {
    dailyquestList = list->value_or(std::vector<DailyQuestsList>{});
    for (const DailyQuestsList& d : dailyquestList) applyDailyQuestItem(d);
  }
  if (DQ) DQ->SetLoad(gm->DailyQuests, timeKnown ? gm->TimeOfSave : 0);
  r.into<float>("timewallupeffective", gm->TimeWallUpEffective);
  r.into<float>("getalltime", gm->GetAllTime);
  if (timeKnown) {
    GiveOfflineCoins();
  } else {
    // Counting from the year 1 would fill the purse for a file that only lost a key.
    log.warning("{}: no time of the last save; no coins for the time away", path);
  }
  gm->ExpObiettivo = tv::ExpControl::ExpForLevel(gm->Livello);
}

void SaveGameSystem::applyDailyQuestItem(const DailyQuestsList& d) {
  if (!d.tipo) return;
  Log& log = engine().log();
  const std::string& t = *d.tipo;
  DailyQuestState& q = gm->DailyQuests;
  if (t == "ptfl") {
    checkedInto(d.PrizeTypeForLevel, 0, 5, gm->PrizeTypeForLevel, log, "reward type");
  } else if (t == "dqf") {
    q.DailyQuestFinished = d.DailyQuestFinished;
  } else if (t == "dqd") {
    q.DailyQuestDay = d.DailyQuestDay;
  } else if (t == "dqr") {
    checkedInto(d.DailyQuestReward, 0, 3, q.DailyReward, log, "daily reward");
  } else if (t == "dqc") {
    gm->DQ_Completed = d.DailyQuestCompleted;
  } else if (t == "dqqr") {
    q.DQ_QR = d.QR;
  } else if (t == "q") {
    q.DQ_Q1 = d.Q1, q.DQ_Q2 = d.Q2, q.DQ_Q3 = d.Q3;
  } else if (t == "a") {
    q.DQ_A1 = d.A1, q.DQ_A2 = d.A2, q.DQ_A3 = d.A3;
  } else if (t == "t") {
    checkedInto(d.T1, 0, 9, q.DQ_T1, log, "quest goal type");
    checkedInto(d.T2, 0, 9, q.DQ_T2, log, "quest goal type");
    checkedInto(d.T3, 0, 9, q.DQ_T3, log, "quest goal type");
  }
}

void SaveGameSystem::LoadTable() {
  callLog.record("LoadTable()");
  if (!gm) return;
  const std::string path = tableFile();
  if (auto doc = load(path)) {
    KeyReader r(*doc, engine().log(), path);
    coinList.clear();
    coinListAbsent_ = true;
    if (auto list = r.get<RecordList<GameObjectsList>>("coinlist"); list && list->has_value()) {
      coinList = std::move(**list);
      coinListAbsent_ = false;
    }
    SpawnTable();
  } else {
    if (gm->StartCoin) gm->StartCoin->setActive(true);
    SaveTable();
  }
  gm->GameLoaded = true;
  engine().setTimeScale(1.0f);
}

void SaveGameSystem::SpawnTable() {
  callLog.record("SpawnTable()");
  Log& log = engine().log();
  log.info("Ricreo i pezzi del tavolo");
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
  const int lastLifted = lift == PrizeLift::AllPrizes ? 5 : 4;
  std::size_t index = 0;
  for (const GameObjectsList& r : records) {
    const std::size_t i = index++;
    const PieceKind* kind = r.tipo ? pieceKindByName(*r.tipo) : nullptr;
    const std::string name = r.tipo ? "Prefabs/" + *r.tipo : std::string();
    if (!kind || !e.hasTemplate(name)) {
      log.warning("table piece {}: no piece called \"{}\"; skipped", i, r.tipo.value_or("(null)"));
      continue;
    }
    const bool placeable = std::abs(r.pX) <= kMaxPieceCoordinate && std::abs(r.pY) <= kMaxPieceCoordinate &&
                           std::abs(r.pZ) <= kMaxPieceCoordinate && std::isfinite(r.rX) &&
                           std::isfinite(r.rY) && std::isfinite(r.rZ);
    if (!placeable) {
      log.warning("table piece {} \"{}\" at ({}, {}, {}) rotated ({}, {}, {}) lies off any table; skipped", i,
                  *r.tipo, r.pX, r.pY, r.pZ, r.rX, r.rY, r.rZ);
      continue;
    }
    // Prizes start one unit higher and settle onto the table.
    const bool lifted = kind->prizeKind >= 0 && kind->prizeKind <= lastLifted;
    const Vec3 position(r.pX, lifted ? r.pY + 1.0f : r.pY, r.pZ);
    e.instantiate(name, position, Vec3(r.rX, r.rY, r.rZ));
  }
}

// ---------------------------------------------------------------- offline refill

std::int64_t SaveGameSystem::OfflineCoinsFor(std::int64_t elapsedSeconds, std::int64_t intervalSeconds) {
  if (elapsedSeconds <= 0 || intervalSeconds <= 0) return 0;
  return elapsedSeconds / intervalSeconds;
}

void SaveGameSystem::GiveOfflineCoins() {
  callLog.record("GiveOfflineCoins()");
  if (!gm) return;
  gm->PrizesActualLevel();
  GrantOfflineCoins(gm->TimeOfSave);
}

void SaveGameSystem::GrantOfflineCoins(std::int64_t savedAtTicks) {
  if (!gm) return;
  const std::int64_t now = engine().platform().nowTicks();
  std::int64_t ticks = 0;
  if (__builtin_sub_overflow(now, savedAtTicks, &ticks)) {
    ticks = savedAtTicks < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  const std::int64_t seconds = ticks / kTicksPerSecond;
  const std::int64_t interval =
      (std::int64_t{gm->MinutiCoinOffline} - std::int64_t{gm->PrizeMietitrebbiaLivello}) * 60;
  const std::int64_t n = OfflineCoinsFor(seconds, interval);
  const std::int64_t cap = std::int64_t{gm->MaxCoin} + 2 * std::int64_t{gm->PrizeImballatriceLivello};
  const std::int64_t coin = gm->Coin;
  if (coin >= cap) return;
  if (n < cap - coin) {
    gm->Coin = static_cast<int>(coin + n);
    if (n >= 1) {
      gm->CoinEarnedOffline = static_cast<int>(n);
      ShowOffCoins();
    }
  } else {
    gm->Coin = static_cast<int>(std::min<std::int64_t>(cap, std::numeric_limits<int>::max()));
    gm->CoinEarnedOffline = -1;
    ShowOffCoins();
  }
}

void SaveGameSystem::ShowOffCoins() {
  if (TextManager* t = tm ? tm : TextManager::tm) t->OffCoins.setActive(true);
}

void SaveGameSystem::SwitchSnow(bool on) {
  if (Snow) switchSnow(*Snow, on);
}

// ---------------------------------------------------------------- saves

void SaveGameSystem::onPause(bool paused) {
  if (paused) onQuit();
}

void SaveGameSystem::onQuit() {
  // Before the load nothing is ours to write: it would replace the saved game by a new one.
  if (!gm || !gm->GameLoaded || gm->StopSave) return;
  SaveAll();
}

bool SaveGameSystem::SaveAll() {
  callLog.record("SaveAll()");
  const bool preference = savePreference();
  callLog.record("Save()");
  const bool stats = saveStats();
  callLog.record("SaveTable()");
  const bool table = saveTable();
  return preference && stats && table;
}

void SaveGameSystem::Save() {
  callLog.record("Save()");
  saveStats();
}

void SaveGameSystem::SaveTable() {
  callLog.record("SaveTable()");
  saveTable();
}

void SaveGameSystem::SavePreference() {
  callLog.record("SavePreference()");
  savePreference();
}

bool SaveGameSystem::saveStats() {
  if (!gm || gm->StopSave) return false;
  engine().log().debug("Salvo la partita");
  gm->TimeOfSave = engine().platform().nowTicks();
  PrizesListUpdate();
  DailyQuestListUpdate();
  const SaveStore::Entries entries{
      {"livello", std::int32_t{gm->Livello}},
      {"exp", std::int32_t{gm->Exp}},
      {"expobiettivo", std::int32_t{gm->ExpObiettivo}},
      {"coin", std::int32_t{gm->Coin}},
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
  gm->TCoin();
  return write(tableFile(), {{"coinlist", RecordList<GameObjectsList>(coinList)}}, kTableBufferBytes);
}

bool SaveGameSystem::savePreference() {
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
  dailyquestList.reserve(9);
  const DailyQuestState& dq = gm->DailyQuests;
  auto item = [this](const char* tipo) -> DailyQuestsList& {
    DailyQuestsList d;
    d.tipo = tipo;
    dailyquestList.push_back(std::move(d));
    return dailyquestList.back();
  };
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
  callLog.record("DeleteSave()");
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
