// Loading and deleting the game from GameManager's side: the start-up load,
// with the one-time migration of the legacy save, and the menu's delete.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "persistence/save_game_system.h"
#include "persistence/save_system.h"
#include "persistence/save_validation.h"
#include "presentation/audio.h"
#include "progression/daily_quest.h"
#include "table/exp_control.h"
#include "table/game_manager.h"

namespace tv {

namespace {

// A damaged legacy file can hold NaN or infinities, which would leave a timer
// running for ever; such a value counts as 0.
float finiteOrZero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

// A value the game uses as an index; anything else keeps the current value.
int checked(int value, int lo, int hi, int current, Log& log, const char* what) {
  if (value >= lo && value <= hi) return value;
  log.warning("legacy save: {} {} is outside {}..{}; keeping {}", what, value, lo, hi, current);
  return current;
}

// The current files hold every value inside the range save_validation.h gives
// it, and a start sets a file holding one outside it aside as damaged: a
// legacy value written on as it came would lose the player the game at the
// second start. The nearest value in range is what the game plays with and
// writes from now on.
std::int32_t inSavedRange(std::int32_t value, std::int32_t lo, std::int32_t hi, Log& log, const char* what) {
  if (value >= lo && value <= hi) return value;
  const std::int32_t to = std::clamp(value, lo, hi);
  log.warning("legacy save: {} {} is outside {}..{}; taken as {}", what, value, lo, hi, to);
  return to;
}

float inSavedRange(float value, float lo, float hi, Log& log, const char* what) {
  if (std::isfinite(value) && value >= lo && value <= hi) return value;
  const float to = std::clamp(finiteOrZero(value), lo, hi);
  log.warning("legacy save: {} {} is outside {}..{}; taken as {}", what, value, lo, hi, to);
  return to;
}

// Cut at a character's start, so that what is kept is still UTF-8.
std::string inSavedRange(std::string text, Log& log) {
  if (text.size() <= saved::kMaxDateBytes) return text;
  std::size_t end = saved::kMaxDateBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  log.warning("legacy save: installation date of {} bytes; its first {} kept", text.size(), end);
  text.resize(end);
  return text;
}

std::vector<GameObjectsList> legacyTable(const std::vector<std::optional<CoinList>>& entries, Log& log) {
  std::vector<GameObjectsList> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i]) {
      log.warning("legacy save: table entry {} is empty; skipped", i);
      continue;
    }
    const CoinList& c = *entries[i];
    GameObjectsList r;
    r.tipo = c.tipo;
    r.pX = c.pX, r.pY = c.pY, r.pZ = c.pZ;
    r.rX = c.rX, r.rY = c.rY, r.rZ = c.rZ;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

void GameManager::LoadGame() {
  // Migrating over current saves would replace the game the player has now by
  // one from before it; a migration that could not delete its legacy file
  // would repeat at every start.
  if (sgs && sgs->HasStatsFile() && SaveSystem::Exists(engine())) {
    SaveSystem::SetAside(engine());
    sgs->LoadAll();
    return;
  }
  std::optional<GameData> data = SaveSystem::LoadData(engine());
  if (!data) {
    if (sgs) sgs->LoadAll();
    return;
  }
  Log& log = engine().log();
  if (!sgs) {
    log.error("no save system to migrate the legacy save into; it stays for the next start");
    return;
  }
  const GameData& d = *data;
  using saved::kMaxCounter;
  using saved::kMaxTimer;
  using saved::kMinTimer;
  DBVersion = inSavedRange(d.DBVersion, 0.0f, saved::kMaxDbVersion, log, "format version");
  Coin = inSavedRange(d.Coin, 0, saved::kMaxPurse, log, "purse");
  Livello = inSavedRange(d.Livello, 0, saved::kMaxLevel, log, "level");
  PrizeTypeForLevel = checked(d.PrizeTypeForLevel, 0, 5, PrizeTypeForLevel, log, "reward type");
  Exp = inSavedRange(d.Exp, 0, saved::kMaxExp, log, "experience");
  ExpObiettivo = d.ExpObiettivo;
  TimeWallUpEffective = inSavedRange(d.TimeWallUpEffective, kMinTimer, kMaxTimer, log, "wall-up time");
  GetAllTime = inSavedRange(d.GetAllTime, kMinTimer, kMaxTimer, log, "get-all time");
  TutPrizesInfo = d.TutPrizesInfo;
  SnowActive = d.SnowActive;
  sgs->SwitchSnow(SnowActive);

  // The legacy format predates the plow: its counters keep their values.
  const std::int32_t legacy[5][3] = {{d.PrizeTrattoreQ1, d.PrizeTrattoreQ2, d.PrizeTrattoreQ3},
                                     {d.PrizeCarQ1, d.PrizeCarQ2, d.PrizeCarQ3},
                                     {d.PrizeImballatriceQ1, d.PrizeImballatriceQ2, d.PrizeImballatriceQ3},
                                     {d.PrizeMietitrebbiaQ1, d.PrizeMietitrebbiaQ2, d.PrizeMietitrebbiaQ3},
                                     {d.PrizeFienileQ1, d.PrizeFienileQ2, d.PrizeFienileQ3}};
  for (int k = 0; k < 5; ++k)
    for (int t = 1; t <= 3; ++t)
      prizeCounter(k, t) = inSavedRange(legacy[k][t - 1], 0, kMaxCounter, log, "prize count");

  bgVolume = inSavedRange(d.bgVolume, 0.0f, 1.0f, log, "music volume");
  effectsVolume = inSavedRange(d.effectsVolume, 0.0f, 1.0f, log, "effects volume");
  backgroundActive = d.backgroundActive;
  effectsActive = d.effectsActive;
  if (Audio) Audio->SetAudio(bgVolume, effectsVolume, backgroundActive, effectsActive);

  DailyQuestState& q = DailyQuests;
  q.DailyQuestFinished = d.DailyQuestFinished;
  q.DailyQuestDay = inSavedRange(d.DailyQuestDay, 0, 31, log, "quest day");
  q.DQ_Q1 = inSavedRange(d.DQ_Q1, 0, kMaxCounter, log, "quest amount");
  q.DQ_Q2 = inSavedRange(d.DQ_Q2, 0, kMaxCounter, log, "quest amount");
  q.DQ_Q3 = inSavedRange(d.DQ_Q3, 0, kMaxCounter, log, "quest amount");
  q.DQ_QR = inSavedRange(d.DQ_QR, 0, 3, log, "quest count");
  q.DQ_A1 = inSavedRange(d.DQ_A1, 0, kMaxCounter, log, "quest progress");
  q.DQ_A2 = inSavedRange(d.DQ_A2, 0, kMaxCounter, log, "quest progress");
  q.DQ_A3 = inSavedRange(d.DQ_A3, 0, kMaxCounter, log, "quest progress");
  q.DQ_T1 = checked(d.DQ_T1, 0, 9, q.DQ_T1, log, "quest goal type");
  q.DQ_T2 = checked(d.DQ_T2, 0, 9, q.DQ_T2, log, "quest goal type");
  q.DQ_T3 = checked(d.DQ_T3, 0, 9, q.DQ_T3, log, "quest goal type");
  q.DailyReward = checked(d.DailyReward, 0, 3, q.DailyReward, log, "daily reward");
  if (DQ) DQ->SetLoad(DailyQuests, d.TimeOfSave);

  PrizesActualLevel();
  sgs->GrantOfflineCoins(d.TimeOfSave);

  if (!d.coinsList) {
    log.info("Al momento coinList è vuoto");
    if (StartCoin) StartCoin->setActive(true);
  } else {
    sgs->SpawnPieces(legacyTable(*d.coinsList, log), SaveGameSystem::PrizeLift::LegacyPrizes);
  }

  if (DBVersion == 0.1f) {
    DBVersion = 0.2f;
    DataInstallazioneGioco = "VecchiaInstallazione";
  } else {
    DataInstallazioneGioco = inSavedRange(d.DataInstallazioneGioco.value_or(""), log);
  }
  ExpObiettivo = tv::ExpControl::ExpForLevel(Livello);
  GameLoaded = true;
  engine().setTimeScale(1.0f);

  // The stats file takes its quest items from this copy, which the step would
  // otherwise refresh only after the files are written.
  UpdateDailyQuest();
  if (!sgs->SaveAll()) {
    log.error("the legacy save could not be written to the current save files; it stays for the next start");
    return;
  }
  if (SaveSystem::DeleteSave(engine())) {
    log.info("Sposto i dati nel secondo db e cancello il primo db");
  } else {
    log.error("the legacy save was moved into the current save files but not deleted; the next start sets it aside");
  }
}

void GameManager::DeleteSave() {
  StopSave = true;
  if (sgs) sgs->DeleteSave();
}

}  // namespace tv
