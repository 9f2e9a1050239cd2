#include "persistence/cloud_save_game.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "persistence/kv_document.h"
#include "persistence/save_game_system.h"
#include "persistence/save_seal.h"
#include "persistence/save_store.h"
#include "persistence/save_validation.h"
#include "presentation/text_manager.h"
#include "table/game_manager.h"

namespace tv {

namespace {

std::string dateText(const LocalTime& t) { return fmt::format("{}-{}-{}", t.day, t.month, t.year); }

}  // namespace

void CloudSaveGame::onCreate() {
  GameObject& o = gameObject();
  if (!gm) gm = o.get<GameManager>();
  if (!sgs) sgs = o.get<SaveGameSystem>();
}

void CloudSaveGame::onFrame(float dt) {
  if (initialized() && !coroutineStarted) {
    setDebug("Avvio coroutine");
    engine().startSequence(*this, Pass(false));
    coroutineStarted = true;
  }
  if (stopUpdateSaveGame) {
    timerUpdateSaveGame -= dt;
    if (timerUpdateSaveGame < 0) {
      stopUpdateSaveGame = false;
      timerUpdateSaveGame = kUpdateBlockSeconds;
    }
  }
}

void CloudSaveGame::setDebug(const std::string& line) {
  debug.text = line;
  engine().log().info("cloud: {}", line);
}

// ---- the store -----------------------------------------------------------------

SaveStore CloudSaveGame::store() const {
  SaveStore s(engine().platform().dataDir());
  Log& log = engine().log();
  s.setLog([&log](const std::string& line) { log.warning("{}", line); });
  return s;
}

SaveSettings CloudSaveGame::saveSettings() const {
  SaveSettings s;
  if (sgs) s.password = sgs->encp;
  return s;
}

std::string CloudSaveGame::cloudFile() const { return (sgs ? sgs->directory : std::string("Save")) + "/" + temporaryfile; }
std::string CloudSaveGame::statsFile() const { return sgs ? sgs->statsFile() : "Save/tillvaner.kvx"; }

bool CloudSaveGame::usableCloudCopy(const std::string& text, std::string& why) const {
  std::string unsealed;
  if (checkSeal(text, saveSettings().password, &unsealed) == SealState::Broken) {
    why = "its integrity tag does not match";
    return false;
  }
  auto doc = KvDocument::parse(unsealed);
  if (!doc) {
    why = doc.error();
    return false;
  }
  auto stats = saved::readStats(*doc);
  if (!stats) why = stats.error();
  return stats.ok();
}

std::optional<SavedGameRank> CloudSaveGame::RankCloudCopy(const std::string& content) {
  auto doc = KvDocument::parse(content);
  if (!doc) return std::nullopt;
  auto stats = saved::readStats(*doc);
  if (!stats) return std::nullopt;
  return SavedGameRank{stats->livello, stats->timeofsave.value_or(0)};
}

// ---- the passes ------------------------------------------------------------------

void CloudSaveGame::UpdateCloudSaveGame() {
  callLog.record("UpdateCloudSaveGame()");
  if (stopUpdateSaveGame || !initialized()) return;
  engine().startSequence(*this, Pass(true));
  stopUpdateSaveGame = true;
}

Sequence CloudSaveGame::Pass(bool update) {
  const int pass = ++pass_;
  if (update) {
    setDebug("Aggiorno savegame nel cloud");
    uploaded.reset();
    downloaded.reset();
  } else {
    setDebug("Effettuo tentativo di download dei dati");
  }
  OpenSavedGame();
  co_await waitSeconds(kStepSeconds);
  if (openFailed_ == pass) {
    setDebug("Apertura del savegame non riuscita: nessuna decisione");
    co_return;
  }
  ReadSavedGame(mySavedGame);
  co_await waitSeconds(kStepSeconds);
  // Without this pass's content the cloud copy is unknown, not empty.
  if (readPass_ != pass) {
    setDebug("Lettura del savegame non riuscita: nessuna decisione");
    co_return;
  }
  DownloadFromCloud();
}

void CloudSaveGame::OpenSavedGame() {
  if (!initialized()) return;
  const int pass = pass_;
  client->openSavedGame(kSavedGameName, [this, pass](const SavedGame& game, const std::string& error) {
    Log& log = engine().log();
    if (!error.empty()) {
      log.warning("Open saved game failed with error: {}", error);
      if (pass == pass_) openFailed_ = pass;
      return;
    }
    log.info("Saved game opened successfully!");
    mySavedGame = game;
  });
}

void CloudSaveGame::ReadSavedGame(const SavedGame& savedGame) {
  Log& log = engine().log();
  if (!client || !client->isOpen(savedGame)) {
    log.info("You must open the saved game before reading its data.");
    return;
  }
  const int pass = pass_;
  client->readSavedGame(savedGame, [this, pass](const SavedGame&, const std::string& bytes, const std::string& error) {
    Log& log = engine().log();
    if (!error.empty()) {
      log.warning("Reading saved game data failed with error: {}", error);
      return;
    }
    log.info("Saved game data has been retrieved successfully!");
    if (!bytes.empty()) {
      downloaded = bytes;
    } else {
      log.info("The saved game has no data!");
      downloaded.reset();
    }
    readPass_ = pass;
  });
}

void CloudSaveGame::WriteSavedGame(const SavedGame& savedGame, const std::string& data) {
  Log& log = engine().log();
  if (!client || !client->isOpen(savedGame)) {
    log.info("You must open the saved game before writing to it.");
    return;
  }
  client->writeSavedGame(savedGame, data, [this](const SavedGame&, const std::string& error) {
    if (error.empty())
      engine().log().info("Saved game data has been written successfully!");
    else
      engine().log().warning("Writing saved game data failed with error: {}", error);
  });
}

void CloudSaveGame::UploadToCloud() {
  if (!initialized() || !sgs || !sgs->HasStatsFile()) return;
  auto raw = store().readRaw(statsFile(), saveSettings());
  if (!raw) {
    // An unreadable stats file has nothing to give the cloud.
    engine().log().warning("cloud: the stats file cannot be read ({}); nothing uploaded", raw.error());
    return;
  }
  uploaded = std::move(*raw);
  engine().log().info("Copia savegame creata");
  // The write goes with the handle held now; the new open's serves the next pass.
  const SavedGame held = mySavedGame;
  OpenSavedGame();
  WriteSavedGame(held, *uploaded);
}

void CloudSaveGame::DownloadFromCloud() {
  if (!initialized()) return;
  std::string why;
  if (downloaded && !usableCloudCopy(*downloaded, why)) {
    engine().log().warning("cloud: the cloud copy is no readable saved game ({}); not taken", why);
    downloaded.reset();
  }
  if (!downloaded) {
    UploadToCloud();
    setDebug("Carico savegame nel cloud perchè non ho trovato un savegame");
    return;
  }
  SaveStore st = store();
  const SaveSettings settings = saveSettings();
  if (Status s = st.writeRaw(cloudFile(), *downloaded, settings); !s) {
    engine().log().error("cloud: cannot write {}: {}", cloudFile(), s.error());
    return;
  }
  if (!st.exists(cloudFile())) return;
  auto cloudLevel = st.readKey<std::int32_t>(cloudFile(), "livello", settings);
  if (!cloudLevel) {
    engine().log().warning("cloud: {} has no level ({}); nothing changed", cloudFile(), cloudLevel.error());
    return;
  }
  if (!sgs || !sgs->HasStatsFile()) {
    ChangeSavegame();
    return;
  }
  if (gm && gm->Livello >= *cloudLevel) {
    UploadToCloud();
    setDebug("Carico savagame in cloud");
    return;
  }
  if (!stopAsk) {
    AskChangeSavegame();
    setDebug("Chiedo cambio di savegame");
    return;
  }
  setDebug("Non ho aggiornamenti da fare nel cloud");
}

// ---- adopting the cloud copy -----------------------------------------------------

void CloudSaveGame::ChangeSavegame() {
  callLog.record("ChangeSavegame()");
  if (!sgs || !gm) return;
  SaveStore st = store();
  const SaveSettings settings = saveSettings();
  Log& log = engine().log();
  // Only a copy that reads as a stats document takes the stats file's place.
  auto doc = st.readDocument(cloudFile(), settings);
  std::string why;
  if (!doc) {
    log.warning("cloud: {} cannot be read ({}); the device's progress stays", cloudFile(), doc.error());
    return;
  }
  if (auto stats = saved::readStats(*doc); !stats) {
    log.warning("cloud: {} is no stats document ({}); the device's progress stays", cloudFile(), stats.error());
    return;
  }
  // One rename puts it in place; the stats file it replaces stays as the backup.
  if (Status s = st.rename(cloudFile(), statsFile(), settings); !s) {
    log.error("cloud: cannot put the cloud copy in place: {}; the device's progress stays", s.error());
    return;
  }
  log.info("cloud: the cloud copy replaces the device's progress");
  gm->DataInstallazioneGioco = dateText(engine().platform().now());
  sgs->LoadGame();
  sgs->SavePreference();
}

// ---- the dialog ------------------------------------------------------------------

void CloudSaveGame::AskChangeSavegame() {
  const bool it = engine().platform().systemLanguage() == "Italian";
  CloudAsk.setSprite(it ? CloudAskITA : CloudAskENG);
  CloudDelete.setSprite(it ? CloudDeleteITA : CloudDeleteENG);
  CloudObj.show();
  CloudGO.show();
  TextManager* t = tm ? tm : TextManager::tm;
  if (t) {
    t->StopTutorials();
    t->StopControl = true;
  }
}

void CloudSaveGame::AcceptChange() {
  CloseAsk();
  ChangeSavegame();
}

void CloudSaveGame::CloseAsk() {
  CloudObj.hide();
  CloudDeleteGO.hide();
  CloudGO.hide();
  TextManager* t = tm ? tm : TextManager::tm;
  if (t) t->StopControl = false;
  stopAsk = true;
}

void CloudSaveGame::AskDelete() {
  CloudGO.hide();
  CloudDeleteGO.show();
}

void CloudSaveGame::CloseDelete() {
  CloudDeleteGO.hide();
  CloudGO.show();
}

void CloudSaveGame::DeleteSavedGame(const SavedGame& savedGame) {
  if (client) client->deleteSavedGame(savedGame);
}

void CloudSaveGame::AcceptDeleteSaveGameFromCloud() {
  const SavedGame held = mySavedGame;
  OpenSavedGame();
  if (initialized()) DeleteSavedGame(held);
  CloseAsk();
}

void CloudSaveGame::ShowGPGSSavedGameUI() {
  if (!initialized()) return;
  SavedGamePicker picker{"Tillvaner Cloud SavedGame", 1, false, true};
  client->showSavedGamePicker(picker, [this](const SavedGame& game, const std::string& error) {
    if (error.empty())
      engine().log().info("You selected saved game: {}", client->savedGameName(game));
    else
      engine().log().info("{}", error);
  });
}

void CloudSaveGame::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_CLOUD_SAVE_GAME_FIELDS);
  r.op("UpdateCloudSaveGame", [this] { UpdateCloudSaveGame(); });
  r.op("OpenSavedGame", [this] { OpenSavedGame(); });
  r.op("ReadSavedGame", [this] { ReadSavedGame(mySavedGame); });
  r.op("UploadToCloud", [this] { UploadToCloud(); });
  r.op("DownloadFromCloud", [this] { DownloadFromCloud(); });
  r.op("AskChangeSavegame", [this] { AskChangeSavegame(); });
  r.op("ChangeSavegame", [this] { ChangeSavegame(); });
  r.op("AcceptChange", [this] { AcceptChange(); });
  r.op("CloseAsk", [this] { CloseAsk(); });
  r.op("AskDelete", [this] { AskDelete(); });
  r.op("CloseDelete", [this] { CloseDelete(); });
  r.op("AcceptDeleteSaveGameFromCloud", [this] { AcceptDeleteSaveGameFromCloud(); });
  r.op("ShowGPGSSavedGameUI", [this] { ShowGPGSSavedGameUI(); });
}

}  // namespace tv
