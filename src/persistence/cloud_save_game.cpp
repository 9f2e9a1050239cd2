/*
 * Runs the cloud passes as sequences and settles which copy of the progress survives. A pass gets
 * a number and an entry in `running_`; the client's callbacks find that entry by the number and
 * leave their results there, and the pass collects them after its waits. The decision then uploads
 * the stats file, adopts the cloud copy or opens the dialog, with the copy on offer parked in
 * `offered_` until ChangeSavegame consumes it. `mySavedGame` is the handle shared by all of this,
 * and the next successful open replaces it.
 */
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

// No zero padding: 5 March 2024 becomes "5-3-2024".
std::string dateText(const LocalTime& t) {
  return fmt::format("{}-{}-{}", t.day, t.month, t.year);
}

}  // namespace

void CloudSaveGame::onCreate() {
  GameObject& o = gameObject();
  if (!gm) gm = o.get<GameManager>();
  if (!sgs) sgs = o.get<SaveGameSystem>();
}

// The first pass starts on the first frame that finds the client ready, which may be long after
// creation; `coroutineStarted` keeps it to one.
void CloudSaveGame::onFrame(float dt) {
  if (initialized() && !coroutineStarted) {
    setDebug("Avvio coroutine");
    engine().startSequence(*this, Pass(false));
    coroutineStarted = true;
  }
  // The timer runs only while updates are blocked, and is refilled on expiry so that the next
  // block again lasts its full time.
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
  Platform& p = engine().platform();
  SaveStore s(p.files(), p.dataDir());
  Log& log = engine().log();
  // The capture refers to the engine's log itself, not to the local reference, so the callback
  // stays valid in the returned store.
  s.setLog([&log](const std::string& line) { log.warning("{}", line); });
  return s;
}

SaveSettings CloudSaveGame::saveSettings() const {
  SaveSettings s;
  if (sgs) s.password = sgs->encp;
  return s;
}

std::string CloudSaveGame::cloudFile() const {
  return (sgs ? sgs->directory : std::string("Save")) + "/" + temporaryfile;
}
std::string CloudSaveGame::statsFile() const {
  return sgs ? sgs->statsFile() : "Save/tillvaner.kvx";
}

std::optional<std::int32_t> CloudSaveGame::cloudCopyLevel(const std::string& text, std::string& why) const {
  std::string unsealed;
  // Only a broken seal refuses the copy at this point; with any other state, `unsealed` still has
  // to parse and read as stats.
  if (checkSeal(text, saveSettings().password, &unsealed) == SealState::Broken) {
    why = "its integrity tag does not match";
    return std::nullopt;
  }
  auto doc = KvDocument::parse(unsealed);
  if (!doc) {
    why = doc.error();
    return std::nullopt;
  }
  auto stats = saved::readStats(*doc);
  if (!stats) {
    why = stats.error();
    return std::nullopt;
  }
  return stats->livello;
}

std::optional<SavedGameRank> CloudSaveGame::RankCloudCopy(const std::string& content) {
  auto doc = KvDocument::parse(content);
  if (!doc) return std::nullopt;
  auto stats = saved::readStats(*doc);
  if (!stats) return std::nullopt;
  // A copy without a time of save ranks with time 0, so its level still counts.
  return SavedGameRank{stats->livello, stats->timeofsave.value_or(0)};
}

// ---- the passes ------------------------------------------------------------------

void CloudSaveGame::UpdateCloudSaveGame() {
  engine().observe(GameEvent::UpdateCloudSaveGame);
  // A request during the block or before the client is ready is dropped, not queued, though the
  // event above has already been observed.
  if (stopUpdateSaveGame || !initialized()) return;
  engine().startSequence(*this, Pass(true));
  stopUpdateSaveGame = true;
}

Sequence CloudSaveGame::Pass(bool update) {
  // Numbers start at 1, which leaves 0 for opens and reads made outside a pass: it matches no
  // entry in `running_`.
  const int pass = ++pass_;
  running_[pass] = PassState{};
  if (update) {
    setDebug("Aggiorno savegame nel cloud");
    uploaded.reset();
    downloaded.reset();
  } else {
    setDebug("Effettuo tentativo di download dei dati");
  }
  openFor(pass);
  co_await waitSeconds(kStepSeconds);
  // Only a reported failure ends the pass here. An open still unanswered goes on to the read,
  // which tries the handle held; if that one is not open, `read` stays false and the pass ends
  // below without a decision.
  if (running_[pass].openFailed) {
    running_.erase(pass);
    setDebug("Apertura del savegame non riuscita: nessuna decisione");
    co_return;
  }
  readFor(mySavedGame, pass);
  co_await waitSeconds(kStepSeconds);
  // The entry is taken out before deciding, so an answer arriving later finds nothing to change in
  // this pass.
  PassState state = std::move(running_[pass]);
  running_.erase(pass);
  // Without this pass's content the cloud copy is unknown, not empty.
  if (!state.read) {
    setDebug("Lettura del savegame non riuscita: nessuna decisione");
    co_return;
  }
  // Another pass's read may have overwritten `downloaded` meanwhile; the decision must see what
  // this pass read.
  downloaded = std::move(state.content);
  DownloadFromCloud();
}

void CloudSaveGame::OpenSavedGame() {
  openFor(0);
}

void CloudSaveGame::openFor(int pass) {
  if (!initialized()) return;
  client->openSavedGame(kSavedGameName, [this, pass](const SavedGame& game, const std::string& error) {
    Log& log = engine().log();
    if (!error.empty()) {
      log.warning("Open saved game failed with error: {}", error);
      // Looked up with find, since `[]` would bring back the entry of a pass that has already
      // ended.
      if (auto it = running_.find(pass); it != running_.end()) it->second.openFailed = true;
      return;
    }
    log.info("Saved game opened successfully!");
    mySavedGame = game;
  });
}

void CloudSaveGame::ReadSavedGame(const SavedGame& savedGame) {
  readFor(savedGame, 0);
}

void CloudSaveGame::readFor(const SavedGame& savedGame, int pass) {
  Log& log = engine().log();
  if (!client || !client->isOpen(savedGame)) {
    log.info("You must open the saved game before reading its data.");
    return;
  }
  client->readSavedGame(savedGame, [this, pass](const SavedGame&, const std::string& bytes, const std::string& error) {
    Log& log = engine().log();
    if (!error.empty()) {
      log.warning("Reading saved game data failed with error: {}", error);
      return;
    }
    log.info("Saved game data has been retrieved successfully!");
    // An empty saved game becomes no value, which DownloadFromCloud answers with an upload.
    if (!bytes.empty()) {
      downloaded = bytes;
    } else {
      log.info("The saved game has no data!");
      downloaded.reset();
    }
    // `read` is set even when there was no content: that is what tells an empty cloud, which may
    // be written, from an unknown one, which may not. The error path above returns before this and
    // leaves it false.
    if (auto it = running_.find(pass); it != running_.end()) {
      it->second.read = true;
      it->second.content = downloaded;
    }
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

// Sends the stats file as it stands on disk, not the running game's state; progress not yet saved
// stays behind.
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

// Compares levels and acts. With the device at level 12, a cloud copy at 12 or below is
// overwritten by an upload, while one at 13 leads to the question. A device without a stats file
// has nothing to lose and adopts the copy without asking.
void CloudSaveGame::DownloadFromCloud() {
  if (!initialized()) return;
  std::string why;
  std::optional<std::int32_t> cloudLevel;
  if (downloaded) cloudLevel = cloudCopyLevel(*downloaded, why);
  if (downloaded && !cloudLevel) {
    engine().log().warning("cloud: the cloud copy is no readable saved game ({}); not taken", why);
    downloaded.reset();
  }
  if (!downloaded) {
    UploadToCloud();
    setDebug("Carico savegame nel cloud perchè non ho trovato un savegame");
    return;
  }
  const bool hasStats = sgs && sgs->HasStatsFile();
  // A tie goes to the device. Without a GameManager there is no level to compare, so the cloud
  // copy counts as ahead.
  if (hasStats && gm && gm->Livello >= *cloudLevel) {
    UploadToCloud();
    setDebug("Carico savagame in cloud");
    return;
  }
  // Once the dialog has been closed, a cloud copy that is ahead is neither offered again nor
  // overwritten.
  if (hasStats && stopAsk) {
    setDebug("Non ho aggiornamenti da fare nel cloud");
    return;
  }
  // The copy the player may take; it goes to the cloud file when it is taken,
  // so neither an upload nor the question waits on the disk.
  offered_ = downloaded;
  if (!hasStats) {
    ChangeSavegame();
    return;
  }
  AskChangeSavegame();
  setDebug("Chiedo cambio di savegame");
}

// ---- adopting the cloud copy -----------------------------------------------------

void CloudSaveGame::ChangeSavegame() {
  engine().observe(GameEvent::ChangeSavegame);
  if (!sgs || !gm) return;
  SaveStore st = store();
  const SaveSettings settings = saveSettings();
  Log& log = engine().log();
  // The offer is used up before the write, so a failed write is not retried from memory; a later
  // decision has to offer a copy again. Without an offer, whatever the cloud file already holds is
  // tried.
  if (offered_) {
    const std::string copy = std::move(*offered_);
    offered_.reset();
    if (Status s = st.writeRaw(cloudFile(), copy, settings); !s || !st.exists(cloudFile())) {
      log.error("cloud: cannot write {}: {}; the device's progress stays", cloudFile(), s.error());
      return;
    }
  }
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
  // The running game changes only from here on. Each earlier exit leaves it alone, and LoadGame
  // must follow the rename to find the adopted copy in the stats file.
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
  // CloseAsk picks the manager by the same rule; if the two differed, the `StopControl` set here
  // would never be released.
  TextManager* t = tm ? tm : TextManager::tm;
  if (t) {
    t->StopTutorials();
    t->StopControl = true;
  }
}

// Closing first gives the controls back and sets `stopAsk` even if the adoption then fails.
void CloudSaveGame::AcceptChange() {
  CloseAsk();
  ChangeSavegame();
}

// Hides both panels, since it ends the dialog from the question as well as from the delete
// confirmation. Any answer sets `stopAsk`, a refusal included.
void CloudSaveGame::CloseAsk() {
  CloudObj.hide();
  CloudDeleteGO.hide();
  CloudGO.hide();
  TextManager* t = tm ? tm : TextManager::tm;
  if (t) t->StopControl = false;
  stopAsk = true;
}

// Swaps the question for the confirmation; `CloudObj` stays shown and the controls stay stopped
// until CloseAsk.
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
  // As in UploadToCloud, the action uses the handle held before the new open.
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

// Operations take no arguments, so reading uses the current handle; writing and deleting by handle
// are not offered.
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
