// The game services' panels as the HUD paints them: the achievements and
// leaderboards screens with the player's own records, the cloud question and
// its delete confirmation, the review dialog; each button reaches its operation.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/posix_file_system.h"
#include "hud_fixture.h"
#include "persistence/cloud_save_game.h"
#include "presentation/hud_painter.h"
#include "progression/rate_request.h"
#include "services/desktop_game_services.h"
#include "services/desktop_store_review.h"
#include "support/recording_painter.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// The HUD panels are driven here through their painted buttons: Panels builds the services over a
// temporary folder, press() finds a button by id and taps it, and the tests read the outcome from
// the services and from the recorded texts. The game services' clock stands still at this moment,
// which is why the screens are expected to print 25-12-2026 12:00.
const std::int64_t kNoon = ticksFromLocalTime(LocalTime{2026, 12, 25, 12, 0, 0});

// Members are destroyed in reverse order, so the painter goes before the review and client it
// points to, and those before the fixture and the folder. The cloud component belongs to the
// fixture's game object, hence the raw pointer.
struct Panels {
  test::TempDir dir;
  PosixFileSystem files;
  test::HudFixture f;
  CloudSaveGame* cloud;
  std::unique_ptr<DesktopGameServices> client;
  std::unique_ptr<DesktopStoreReview> review;
  std::unique_ptr<HudPainter> painter;
  test::RecordingPainter canvas;

  explicit Panels(const char* lang = "ENG") : f(lang) {
    // The component is added and given its tm before finishCreation runs.
    cloud = &f.gm->gameObject().add<CloudSaveGame>();
    cloud->tm = f.tm;
    f.engine.finishCreation();
    f.engine.platform().setSystemLanguage(std::string(lang) == "ITA" ? "Italian" : "English");
    DesktopGameServicesSettings s;
    s.database = dir.path / "gameservices.db";
    s.cloudDir = dir.path / "cloud";
    s.clock = [] { return kNoon; };
    // The panels are what is tested here, not the worker: answers come when due.
    s.waitForAnswers = true;
    client = std::make_unique<DesktopGameServices>(files, s, nullptr);
    DesktopStoreReviewSettings r;
    r.dataDir = dir.path;
    // The clock reads now_ through its address, so a test that moves now_ after construction moves
    // the review's time too. Though declared last, now_ has its value before this body runs.
    std::int64_t* now = &now_;
    r.clock = [now] { return *now; };
    review = std::make_unique<DesktopStoreReview>(files, r, nullptr);
    HudPainter::Refs refs{f.tm, f.sceff, f.gm, f.sound, f.ads, nullptr, nullptr, f.pi, &f.engine.camera()};
    refs.cloud = cloud;
    refs.gameScreens = client.get();
    refs.review = review.get();
    // The cloud status line is painted only with this set; the last test builds a painter without
    // it to compare.
    refs.debugHud = true;
    painter = std::make_unique<HudPainter>(refs);
    settle();
  }
  // Steps the client until no answer is pending. The sleep gives real time to work done outside
  // this thread. The cap is 20000 rounds, at least two seconds of sleeping; reaching it raises no
  // failure here, so it shows in the caller's expectations.
  void settle() {
    for (int i = 0; i < 20000 && client->pending(); ++i) {
      client->update(0.05);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  void paint() {
    // Texts would otherwise pile up over paints, and count() would include lines from a panel
    // already closed.
    canvas.texts.clear();
    painter->paint(canvas, 0.0, false);
  }
  // Paints first so the region looked up belongs to the current state. False means no such button,
  // and nothing was pressed. The canvas still holds the picture from before the press, so paint
  // again before checking texts.
  bool press(const std::string& id) {
    paint();
    const HudPainter::Region* r = painter->region(id);
    if (!r) return false;
    const Vec2 at = r->centre();
    painter->pointerDown(at);
    painter->pointerUp(at);
    return true;
  }
  int count(const std::string& text) const {
    int n = 0;
    // Whole texts only: a line that merely contains the words adds nothing.
    for (const auto& t : canvas.texts) n += t == text;
    return n;
  }
  // Ten days after kNoon, in ticks: 10 times 86400 seconds.
  std::int64_t now_ = kNoon + 10 * 86400 * kTicksPerSecond;
};

TEST(HudServices, TheAchievementsScreenListsAllFifteenWithTheirDates) {
  Panels p;
  p.client->unlockAchievement("Tornado");
  p.client->unlockAchievement("Level 1");
  p.settle();
  p.client->showAchievements();
  p.paint();
  EXPECT_TRUE(p.canvas.drew("Achievements"));
  EXPECT_TRUE(p.canvas.drew("2 / 15 unlocked"));
  EXPECT_TRUE(p.canvas.drew("Combine Harvesting"));
  // Both unlocks carry the fixed clock's date, and 15 - 2 = 13 rows stay locked.
  EXPECT_EQ(p.count("25-12-2026 12:00"), 2);
  EXPECT_EQ(p.count("Locked"), 13);
  // The screen holds every press; its button closes it.
  EXPECT_NE(p.painter->region("services.backdrop"), nullptr);
  ASSERT_TRUE(p.press("services.close"));
  EXPECT_EQ(p.client->screen(), DesktopGameServices::Screen::None);
  // Esc closes it as well, and does not reach the menu behind.
  p.client->showAchievements();
  EXPECT_TRUE(p.painter->closeTopPanel());
  EXPECT_EQ(p.client->screen(), DesktopGameServices::Screen::None);
}

TEST(HudServices, TheLeaderboardsScreenShowsEachBestAndWhen) {
  Panels p("ITA");
  p.client->reportScore("TopLevel", 37);
  // The lower score comes second, so a board that kept the latest instead of the best would show
  // 12.
  p.client->reportScore("TopLevel", 12);
  p.settle();
  p.client->showLeaderboards();
  p.paint();
  EXPECT_TRUE(p.canvas.drew("Classifiche"));
  EXPECT_TRUE(p.canvas.drew("37"));
  // The date line also contains 12, but drew() looks for a whole text, so only a score of 12 would
  // match.
  EXPECT_FALSE(p.canvas.drew("12"));
  EXPECT_TRUE(p.canvas.drew("il 25-12-2026 12:00"));
  EXPECT_EQ(p.count("Nessun punteggio"), 2);
}

TEST(HudServices, TheCloudQuestionAndItsDeleteConfirmation) {
  for (const char* lang : {"ENG", "ITA"}) {
    Panels p(lang);
    const bool it = std::string(lang) == "ITA";
    // Asking stops the game's controls until the question is answered. Delete swaps the question
    // for its confirmation, No swaps back, and declining closes the whole and gives the controls
    // back.
    p.cloud->AskChangeSavegame();
    EXPECT_TRUE(p.f.tm->StopControl);
    p.paint();
    EXPECT_TRUE(p.canvas.drewContaining(it ? "Nel cloud" : "The cloud holds")) << lang;
    ASSERT_TRUE(p.press("cloud.delete")) << lang;
    EXPECT_TRUE(p.cloud->CloudDeleteGO.showing());
    EXPECT_FALSE(p.cloud->CloudGO.showing());
    p.paint();
    EXPECT_TRUE(p.canvas.drewContaining(it ? "Eliminare" : "Delete the")) << lang;
    ASSERT_TRUE(p.press("cloud.delete.no"));
    EXPECT_TRUE(p.cloud->CloudGO.showing());
    ASSERT_TRUE(p.press("cloud.decline"));
    EXPECT_FALSE(p.cloud->CloudObj.showing());
    EXPECT_FALSE(p.f.tm->StopControl);
    EXPECT_TRUE(p.cloud->stopAsk);
    p.paint();
    // Regions follow the last paint, so the paint above is needed before the button can be seen to
    // be gone.
    EXPECT_EQ(p.painter->region("cloud.accept"), nullptr);
  }
}

TEST(HudServices, TheReviewDialogTakesStarsThenTheChoice) {
  Panels p;
  p.now_ += 4 * 86400 * kTicksPerSecond;  // the dialog waits 3 days after installation
  // The dialog speaks the language of the texts handed to it: these are Italian while the HUD runs
  // in English.
  p.review->requestRating(*RateRequest::TextsFor("Italian"));
  ASSERT_TRUE(p.review->showing());
  p.paint();
  EXPECT_TRUE(p.canvas.drew("Vota Tillvane"));
  EXPECT_TRUE(p.canvas.drew("Non chiedere di nuovo"));
  ASSERT_TRUE(p.press("review.star5"));
  EXPECT_EQ(p.review->page(), DesktopStoreReview::Page::High);
  p.paint();
  EXPECT_TRUE(p.canvas.drew("Ottimo!"));
  ASSERT_TRUE(p.press("review.rate"));
  EXPECT_FALSE(p.review->showing());
  // Choosing to rate also ends later requests, as never records.
  EXPECT_TRUE(p.review->limits().never);
}

TEST(HudServices, ThePickerOpensOrDeletesTheSavedGame) {
  Panels p;
  std::filesystem::create_directories(p.dir.path / "cloud");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the picker lists the folder. Its stem, savegame, becomes the ending of the button ids.
  std::ofstream(p.dir.path / "cloud" / "savegame.json") << "{}";
  std::vector<std::string> answers;
  auto pick = [&] {
    // Each answer is kept as one string: the picked name when the error is empty, otherwise the
    // error itself.
    p.client->showSavedGamePicker(SavedGamePicker{"Tillvaner Cloud SavedGame", 1, false, true},
                                  [&](const SavedGame& g, const std::string& error) {
                                    answers.push_back(error.empty() ? "picked " + g.name : error);
                                  });
    // The list has to arrive before it can be painted.
    p.settle();
    p.paint();
  };
  pick();
  EXPECT_TRUE(p.canvas.drew("Tillvaner Cloud SavedGame"));
  ASSERT_TRUE(p.press("picker.open.savegame"));
  p.settle();
  EXPECT_EQ(answers, std::vector<std::string>{"picked savegame"});
  // The first picker ended with its pick, so deleting needs a new one.
  pick();
  ASSERT_TRUE(p.press("picker.delete.savegame"));
  p.settle();
  EXPECT_FALSE(std::filesystem::exists(p.dir.path / "cloud" / "savegame.json"));
  p.paint();
  // Deleting leaves the picker open on an empty list; closing it is what brings the last answer.
  EXPECT_TRUE(p.canvas.drew("No saved games"));
  ASSERT_TRUE(p.press("services.close"));
  p.settle();
  EXPECT_EQ(answers.back(), "closed by the player");
}

TEST(HudServices, TheCloudStatusLineShowsOnlyWhenAskedFor) {
  Panels p;
  p.cloud->debug.text = "Carico savagame in cloud";
  p.paint();
  EXPECT_TRUE(p.canvas.drew("cloud: Carico savagame in cloud"));
  // A second painter over the same game and cloud, with debugHud left at its default.
  HudPainter::Refs plain{p.f.tm, p.f.sceff, p.f.gm, p.f.sound, p.f.ads, nullptr, nullptr, p.f.pi, &p.f.engine.camera()};
  plain.cloud = p.cloud;
  HudPainter without(plain);
  // Cleared by hand, since paint() would use the other painter and the earlier status line would
  // still be recorded.
  p.canvas.texts.clear();
  without.paint(p.canvas, 0.0, false);
  EXPECT_FALSE(p.canvas.drewContaining("cloud: "));
}

}  // namespace
}  // namespace tv
