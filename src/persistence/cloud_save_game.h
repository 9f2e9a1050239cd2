#pragma once
// The copy of the progress in the player's cloud storage, through the
// game-services client: only the stats file travels. Once per run, when the
// client is ready, and again after level-ups (at most one update per 30 s),
// a pass opens the saved game, reads it 2 s later and decides 2 s after that:
// the higher level wins, and a cloud copy ahead of the device is only taken
// after the player says yes.
//
// Sound choices where the obvious reading would lose progress:
// - a pass whose open or read failed, or whose read had not answered by the
//   decision, ends without a decision: uploading then would write the
//   device's progress over a cloud copy further ahead;
// - a cloud copy that is not a readable stats document is never adopted, and
//   the device's progress replaces it as for an empty cloud;
// - the cloud copy is judged in memory and written to the cloud file only
//   when it is taken, so neither an upload nor the question waits on the disk;
// - adopting moves the cloud file over the stats file in one rename, the old
//   stats file kept as its backup.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "services/cloud_folder.h"
#include "services/game_services_client.h"

namespace tv {

class SaveGameSystem;
class GameManager;
class TextManager;
class SaveStore;
struct SaveSettings;

#define TV_CLOUD_SAVE_GAME_FIELDS(F, M)       \
  F(SaveGameSystem*, sgs, nullptr)            \
  F(GameManager*, gm, nullptr)                \
  F(TextManager*, tm, nullptr)                \
  M(std::optional<std::string>, uploaded, )   \
  M(std::optional<std::string>, downloaded, ) \
  F(std::string, temporaryfile, "cloud.kvx")  \
  M(SavedGame, mySavedGame, )                 \
  F(bool, coroutineStarted, false)            \
  F(bool, stopAsk, false)                     \
  F(bool, stopUpdateSaveGame, false)          \
  F(float, timerUpdateSaveGame, 30)           \
  F(UiObject, CloudObj, )                     \
  F(UiObject, CloudGO, )                      \
  F(UiObject, CloudDeleteGO, )                \
  F(Image, CloudAsk, )                        \
  F(Image, CloudDelete, )                     \
  M(Sprite, CloudAskITA, "CloudAskITA")       \
  M(Sprite, CloudAskENG, "CloudAskENG")       \
  M(Sprite, CloudDeleteITA, "CloudDeleteITA") \
  M(Sprite, CloudDeleteENG, "CloudDeleteENG") \
  F(TextLabel, debug, )

class CloudSaveGame : public Component {
 public:
  TV_DECLARE_FIELDS(TV_CLOUD_SAVE_GAME_FIELDS)

  // The platform's client; none: the game plays on its local files.
  GameServicesClient* client = nullptr;

  static constexpr float kUpdateBlockSeconds = 30.0f;
  static constexpr double kStepSeconds = 2.0;
  static constexpr const char* kSavedGameName = "savegame";

  const char* typeName() const override { return "CloudSaveGame"; }
  void onCreate() override;
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

  void UpdateCloudSaveGame();
  void OpenSavedGame();
  void ReadSavedGame(const SavedGame& savedGame);
  void WriteSavedGame(const SavedGame& savedGame, const std::string& data);
  void UploadToCloud();
  void DownloadFromCloud();
  void AskChangeSavegame();
  void ChangeSavegame();
  void DeleteSavedGame(const SavedGame& savedGame);
  // The dialog's controls.
  void AcceptChange();
  void CloseAsk();
  void AskDelete();
  void CloseDelete();
  void AcceptDeleteSaveGameFromCloud();
  void ShowGPGSSavedGameUI();

  // What the client's conflict resolution compares of a cloud copy: its level
  // and time of save; nothing when it is no stats document.
  static std::optional<SavedGameRank> RankCloudCopy(const std::string& content);

  bool initialized() const { return client && client->isInitialized(); }
  bool dialogItalian() const { return CloudAsk.sprite == CloudAskITA.name; }
  // Passes started (check and updates), for tests.
  int passes() const { return pass_; }

 private:
  Sequence Pass(bool update);
  void setDebug(const std::string& line);
  SaveStore store() const;
  SaveSettings saveSettings() const;
  std::string cloudFile() const;
  std::string statsFile() const;
  // The level of downloaded text that reads as a stats document; nothing, and why, for any other.
  std::optional<std::int32_t> cloudCopyLevel(const std::string& text, std::string& why) const;

  // A check and an update may overlap; each decides on what its own open and
  // read brought.
  struct PassState {
    bool openFailed = false;
    bool read = false;  // its read answered, with content or none
    std::optional<std::string> content;
  };
  void openFor(int pass);
  void readFor(const SavedGame& savedGame, int pass);

  int pass_ = 0;                        // passes started
  std::optional<std::string> offered_;  // the cloud copy the last decision would take
  std::map<int, PassState> running_;
};

}  // namespace tv
