// The cloud copy in the game's own scene over a client that answers when it
// is told to: the decision for each case of device and cloud, answers in time,
// late and failing, the dialog, adoption, deleting and the update's 30 s block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/scene.h"
#include "engine/engine.h"
#include "engine/posix_file_system.h"
#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "persistence/save_seal.h"
#include "persistence/save_store.h"
#include "presentation/text_manager.h"
#include "services/fake_game_services.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::FakeGameServices;
using Op = FakeGameServices::Op;

// The clock every scene starts at. Its date comes back as "5-3-2025", day first and without
// padding, when a cloud copy is adopted.
const std::int64_t kNow = ticksFromLocalTime(LocalTime{2025, 3, 5, 12, 0, 0});
const std::int64_t kYesterday = ticksFromLocalTime(LocalTime{2025, 3, 4, 12, 0, 0});

// A stats file of this level as the game writes it.
void writeStats(const fs::path& dataDir, int level, std::int64_t savedAt = kYesterday) {
  PosixFileSystem files;
  SaveStore store(files, dataDir);
  const SaveStore::Entries entries{
      {"livello", std::int32_t{level}},
      {"exp", std::int32_t{level * 10}},
      {"expobiettivo", std::int32_t{100}},
      {"coin", std::int32_t{40}},
      {"timeofsave", savedAt},
      {"prizeslist", RecordList<PrizesList>(std::vector<PrizesList>{})},
  };
  // A failed ASSERT returns from this helper only, and the calling test runs on. It also needs a
  // function returning void, so writeStats can't hand back a result.
  ASSERT_TRUE(store.writeKeys("Save/tillvaner.kvx", entries));
}

// The document a game at this level would upload.
std::string cloudCopy(int level) {
  // Written through the same store as the device's file but in a directory of its own, so making a
  // cloud copy never touches the stats of the game under test.
  test::TempDir scratch;
  writeStats(scratch.path, level);
  PosixFileSystem files;
  return *SaveStore(files, scratch.path).readRaw("Save/tillvaner.kvx");
}

// Gives -1 both for a file that can't be read and for one without a level, so comparing with a
// real level fails in either case.
int levelIn(const fs::path& file) {
  auto doc = SaveStore::readCopy(PosixFileSystem(), file, SaveSettings{});
  if (!doc) return -1;
  auto level = doc->get<std::int32_t>("livello");
  return level ? *level : -1;
}

// The order of the members matters. events takes the engine when it is built, and the scene is
// given a pointer to client, so client stands before both engine and scene and is destroyed after
// them.
struct Cloud {
  test::TempDir dir;
  FakeGameServices client;
  Engine engine;
  test::EventRecorder events{engine};
  Scene scene;

  // `deviceLevel` < 0: no stats file on the device.
  explicit Cloud(int deviceLevel, std::string inCloud = "", std::function<void(FakeGameServices&)> setUp = {}) {
    engine.log().setStderr(false);
    engine.log().keepRecent(true);
    engine.platform().setDataDir(dir.path.string());
    engine.platform().setClock(kNow, true);
    // The data directory, the clock and the stats file must be in place before the scene is built
    // and its start handlers run. Level 0 still writes a file; only a negative level leaves the
    // device without one.
    if (deviceLevel >= 0) writeStats(dir.path, deviceLevel);
    if (!inCloud.empty()) client.saved["savegame"] = inCloud;
    // Runs after the cloud is filled and before the scene exists, so failures, delays and the
    // signed-out state already hold at the game's first request.
    if (setUp) setUp(client);
    SceneServices platform;
    platform.gameServices = &client;
    scene = buildScene(engine, platform);
    engine.runStartHandlers();
  }
  CloudSaveGame& cloud() { return *scene.cloud; }
  GameManager& gm() { return *scene.gm; }
  // The check starts at the first frame and decides 4 s later.
  void run(double seconds = 5.0) { engine.runSeconds(seconds); }
  fs::path stats() const { return dir.path / "Save" / "tillvaner.kvx"; }
  // Searches all the recent log text, which isn't cleared between passes: a match may come from an
  // earlier pass of the same test.
  bool logged(const std::string& part) { return engine.log().recent().find(part) != std::string::npos; }
  // Tells an empty cloud (-1) from a copy that doesn't parse or has no level (-2), so a test can
  // see whether a copy is gone or merely unreadable.
  int cloudLevel() {
    auto it = client.saved.find("savegame");
    if (it == client.saved.end()) return -1;
    auto doc = KvDocument::parse(it->second);
    if (!doc) return -2;
    auto level = doc->get<std::int32_t>("livello");
    return level ? *level : -2;
  }
};

TEST(CloudSave, TheDecisionForEachCaseOfDeviceAndCloud) {
  struct Case {
    const char* what;
    int device;         // -1: no stats file
    int cloud;          // -1: nothing in the cloud; -2: not a saved game
    const char* debug;  // the status line afterwards
    int deviceAfter;    // level the game holds afterwards
    int cloudAfter;     // level in the cloud afterwards
    bool asked;
  };
  // A lower cloud level is overwritten without asking: 20 on the device against 12 leaves 20 in
  // both. A higher one is only offered, so 5 against 12 changes neither side until the player
  // answers. A device without stats takes the cloud's 12 unasked.
  const Case cases[] = {
      {"empty cloud", 3, -1, "Carico savegame nel cloud perchè non ho trovato un savegame", 3, 3, false},
      {"the same level", 12, 12, "Carico savagame in cloud", 12, 12, false},
      {"the device ahead", 20, 12, "Carico savagame in cloud", 20, 20, false},
      {"the cloud ahead", 5, 12, "Chiedo cambio di savegame", 5, 12, true},
      {"no stats file on the device", -1, 12, "", 12, 12, false},
      {"a cloud copy that is no saved game", 5, -2, "Carico savegame nel cloud perchè non ho trovato un savegame", 5, 5,
       false},
  };
  for (const Case& c : cases) {
    std::string content;
    // For -1 the content stays empty, and the constructor then stores nothing in the cloud.
    if (c.cloud >= 0) content = cloudCopy(c.cloud);
    // The braces are never closed, so the document can't be parsed. The game treats it like an
    // empty cloud and uploads its own level 5 over it.
    if (c.cloud == -2) content = "{\"livello\":{\"__type\":\"int\",\"value\":40";  // cut short by a sync
    Cloud g(c.device, content);
    g.run();
    EXPECT_EQ(g.gm().Livello, c.deviceAfter) << c.what;
    EXPECT_EQ(g.cloudLevel(), c.cloudAfter) << c.what;
    EXPECT_EQ(g.cloud().CloudObj.showing(), c.asked) << c.what;
    EXPECT_EQ(g.cloud().CloudGO.showing(), c.asked) << c.what;
    EXPECT_EQ(g.scene.tm->StopControl, c.asked) << c.what;
    // An empty debug means the status line isn't compared. That case is recognised by "cloud:
    // Effettuo" in the log instead.
    if (*c.debug) {
      EXPECT_EQ(g.cloud().debug.text, c.debug) << c.what;
    }
    EXPECT_TRUE(g.logged(std::string("cloud: ") + (*c.debug ? c.debug : "Effettuo"))) << c.what;
  }
}

TEST(CloudSave, ACopyWithABrokenTagIsNeverTaken) {
  std::string copy = sealDocument(cloudCopy(30), SaveSettings{}.password);
  // One digit of the level changed: the tag no longer matches.
  const auto at = copy.find("\"value\":30");
  ASSERT_NE(at, std::string::npos);
  // The eight characters of "value": are skipped, so the 3 becomes a 9 and 30 reads 90. The length
  // and the syntax stay intact, which leaves the tag as the only sign of the change.
  copy[at + 8] = '9';
  Cloud g(5, copy);
  g.run();
  EXPECT_EQ(g.gm().Livello, 5);
  // Either 30 or 90 would be ahead of the device's 5 and bring up the dialog, so a closed dialog
  // shows the copy was refused before the levels were compared.
  EXPECT_FALSE(g.cloud().CloudObj.showing());
  EXPECT_EQ(levelIn(g.stats()), 5);
  EXPECT_EQ(g.cloudLevel(), 5);  // the device's progress repairs the cloud
}

TEST(CloudSave, APassWithoutItsAnswersEndsWithoutADecision) {
  struct Case {
    const char* what;
    std::function<void(FakeGameServices&)> setUp;
    const char* debug;
  };
  // An open that fails gets a message of its own, while one that is merely late ends with the
  // read's message. An answer after 2.5 s is too late for either operation; the 1.9 s used further
  // down is still in time.
  const Case cases[] = {
      {"the read fails", [](FakeGameServices& f) { f.failing.insert(Op::Read); },
       "Lettura del savegame non riuscita: nessuna decisione"},
      {"the read answers after the decision", [](FakeGameServices& f) { f.delays[Op::Read] = 2.5; },
       "Lettura del savegame non riuscita: nessuna decisione"},
      {"the open fails", [](FakeGameServices& f) { f.failing.insert(Op::Open); },
       "Apertura del savegame non riuscita: nessuna decisione"},
      {"the open answers after the read", [](FakeGameServices& f) { f.delays[Op::Open] = 2.5; },
       "Lettura del savegame non riuscita: nessuna decisione"},
  };
  for (const Case& c : cases) {
    // The cloud is further ahead: a decision without its content would overwrite it.
    Cloud g(5, cloudCopy(12), c.setUp);
    g.run();
    EXPECT_EQ(g.cloud().debug.text, c.debug) << c.what;
    EXPECT_EQ(g.cloudLevel(), 12) << c.what;
    // No write at all may reach the client: taking the missing answer for an empty cloud would
    // upload level 5 over the 12.
    EXPECT_EQ(g.client.count("write"), 0u) << c.what;
    EXPECT_EQ(g.gm().Livello, 5) << c.what;
    EXPECT_FALSE(g.cloud().CloudObj.showing()) << c.what;
  }
  // Answers that come within the waits decide as usual.
  Cloud slow(5, cloudCopy(12), [](FakeGameServices& f) { f.delay = 1.9; });
  slow.run();
  EXPECT_EQ(slow.cloud().debug.text, "Chiedo cambio di savegame");
}

TEST(CloudSave, OverlappingPassesEachDecideOnWhatTheirOwnReadBrought) {
  // An update that starts between the check's read and its decision clears
  // the content; the check still decides on what it read.
  for (const double after : {1.0, 3.0}) {
    Cloud g(5, cloudCopy(12));
    g.run(after);
    g.cloud().UpdateCloudSaveGame();
    // Long enough for both passes to decide, even when the second starts 3 s into the check.
    g.run(8);
    EXPECT_EQ(g.cloud().passes(), 2) << after;
    // A pass that decided on cleared content would see an empty cloud and upload level 5 over 12.
    // No write, and the cloud still at 12, rule that out.
    EXPECT_EQ(g.client.count("write"), 0u) << after;
    EXPECT_EQ(g.cloudLevel(), 12) << after;
    EXPECT_TRUE(g.cloud().CloudObj.showing()) << after;
    EXPECT_FALSE(g.logged("nessuna decisione")) << after;
  }
}

TEST(CloudSave, AFailedWriteLeavesTheDeviceAlone) {
  // The cloud is empty, so the check is bound to try an upload, and that write is the one that
  // fails.
  Cloud g(7, "", [](FakeGameServices& f) { f.failing.insert(Op::Write); });
  g.run();
  EXPECT_TRUE(g.logged("Writing saved game data failed with error: disk full"));
  EXPECT_EQ(levelIn(g.stats()), 7);
  EXPECT_EQ(g.cloudLevel(), -1);
}

TEST(CloudSave, AcceptingTakesTheCloudCopyAndKeepsTheOldStatsAsItsBackup) {
  Cloud g(5, cloudCopy(12));
  // Set to an old date so that the checks below prove the date is replaced on accepting, with the
  // day of the engine's clock.
  g.gm().DataInstallazioneGioco = "1-1-2024";
  g.run();
  ASSERT_TRUE(g.cloud().CloudObj.showing());
  g.cloud().AcceptChange();
  EXPECT_FALSE(g.cloud().CloudObj.showing());
  EXPECT_FALSE(g.scene.tm->StopControl);
  EXPECT_EQ(g.gm().Livello, 12);
  EXPECT_EQ(g.gm().DataInstallazioneGioco, "5-3-2025");
  EXPECT_EQ(levelIn(g.stats()), 12);
  // += appends to the file name itself, giving tillvaner.kvx.bak, where / would look for .bak
  // inside a directory of that name.
  EXPECT_EQ(levelIn(fs::path(g.stats()) += ".bak"), 5);
  EXPECT_FALSE(fs::exists(g.dir.path / "Save" / "cloud.kvx"));
  // The preference file holds the new installation date.
  auto pref = SaveStore::readCopy(PosixFileSystem(), g.dir.path / "Save" / "preference.kvx", SaveSettings{});
  ASSERT_TRUE(pref);
  EXPECT_EQ(pref->get<Text>("datainstallazionegioco")->value_or(""), "5-3-2025");
}

TEST(CloudSave, DecliningChangesNothingAndIsNotAskedAgainInTheRun) {
  Cloud g(5, cloudCopy(12));
  g.run();
  ASSERT_TRUE(g.cloud().CloudObj.showing());
  g.cloud().CloseAsk();
  EXPECT_FALSE(g.scene.tm->StopControl);
  EXPECT_TRUE(g.cloud().stopAsk);
  // The check doesn't count towards the 30 s block, so this update starts a pass at once. It
  // compares the same 5 and 12, but with stopAsk set it neither asks nor uploads.
  g.cloud().UpdateCloudSaveGame();
  g.run();
  EXPECT_EQ(g.cloud().debug.text, "Non ho aggiornamenti da fare nel cloud");
  EXPECT_FALSE(g.cloud().CloudObj.showing());
  EXPECT_EQ(g.gm().Livello, 5);
  EXPECT_EQ(g.cloudLevel(), 12);
  EXPECT_EQ(levelIn(g.stats()), 5);
}

TEST(CloudSave, DeletingTheCloudCopyKeepsTheDevicesAndTheNextPassUploadsIt) {
  Cloud g(5, cloudCopy(12));
  g.run();
  g.cloud().AskDelete();
  EXPECT_FALSE(g.cloud().CloudGO.showing());
  EXPECT_TRUE(g.cloud().CloudDeleteGO.showing());
  g.cloud().CloseDelete();
  EXPECT_TRUE(g.cloud().CloudGO.showing());
  g.cloud().AskDelete();
  g.cloud().AcceptDeleteSaveGameFromCloud();
  // AskDelete was called twice and closed once, yet the client saw one delete: only accepting
  // sends it. The engine hasn't run since, so the call itself already emptied the cloud.
  EXPECT_EQ(g.client.count("delete"), 1u);
  EXPECT_FALSE(g.cloud().CloudObj.showing());
  EXPECT_FALSE(g.scene.tm->StopControl);
  EXPECT_EQ(g.cloudLevel(), -1);
  EXPECT_EQ(g.gm().Livello, 5);
  // Finds the cloud empty, as in the first case of the decision table, and so uploads level 5
  // without asking.
  g.cloud().UpdateCloudSaveGame();
  g.run();
  EXPECT_EQ(g.cloud().debug.text, "Carico savegame nel cloud perchè non ho trovato un savegame");
  EXPECT_EQ(g.cloudLevel(), 5);
}

TEST(CloudSave, LevelUpsWithinThirtySecondsStartOneUpdate) {
  Cloud g(5);
  g.run(5);
  ASSERT_EQ(g.cloud().passes(), 1);  // the check
  g.cloud().UpdateCloudSaveGame();
  g.run(10);
  g.cloud().UpdateCloudSaveGame();
  g.run(10);
  // The updates are asked for at 5, 15 and 25 s. The last two fall 10 and 20 s after the first and
  // start nothing, so the check and one update make two passes.
  g.cloud().UpdateCloudSaveGame();
  EXPECT_EQ(g.cloud().passes(), 2);
  g.run(11);  // 31 s after the first
  g.cloud().UpdateCloudSaveGame();
  EXPECT_EQ(g.cloud().passes(), 3);
  // Four calls give four events but only two update passes: the block holds back the pass, not the
  // event.
  EXPECT_EQ(g.events.count(GameEvent::UpdateCloudSaveGame), 4u);
}

TEST(CloudSave, SignedOutNothingHappensUntilSignIn) {
  Cloud g(5, cloudCopy(12), [](FakeGameServices& f) { f.signedIn = false; });
  g.run(10);
  EXPECT_EQ(g.cloud().passes(), 0);
  EXPECT_FALSE(g.cloud().coroutineStarted);
  g.cloud().UpdateCloudSaveGame();
  // Asking for an update while signed out starts no pass either.
  EXPECT_EQ(g.cloud().passes(), 0);
  g.client.signedIn = true;
  // Nothing is called after signing in: running frames is enough for the check to start and to
  // decide within these 5 s.
  g.run(5);
  EXPECT_EQ(g.cloud().passes(), 1);
  EXPECT_EQ(g.cloud().debug.text, "Chiedo cambio di savegame");
}

}  // namespace
}  // namespace tv
