#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "app/app.h"
#include "engine/posix_file_system.h"
#include "persistence/save_store.h"
#include "presentation/text_manager.h"
#include "progression/prizes_info.h"
#include "services/desktop_store_review.h"
#include "support/headless_game.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"

namespace tv {
namespace {

AppOptions withAutoplay(AppOptions o, bool autoplay) {
  o.autoplay = autoplay;
  return o;
}

struct HeadlessApp : test::HeadlessGame {
  // A game saving into `dir`; a later game on the same dir finds its save.
  explicit HeadlessApp(const std::filesystem::path& dir, bool autoplay = false)
      : test::HeadlessGame(withAutoplay(test::headlessOptions(dir), autoplay)) {
    app->engine().runStartHandlers();
  }
};

// `tap X Z` presses the tap surface above the point, through the camera, as a
// click does: every point of the drop area drops a coin there.
TEST(ConsoleTap, DropsACoinAnywhereOverTheDropArea) {
  test::TempDir dir;
  HeadlessApp h(dir.path);
  const std::pair<float, float> points[] = {{-5.0f, -2.0f}, {-6.8f, 4.5f}, {-2.4f, -4.8f}, {-4.0f, 0.0f}};
  int purse = h.app->scene().gm->Coin;
  for (auto [x, z] : points) {
    const std::size_t before = h.app->engine().countWithTag("Coin");
    h.app->console().execute("tap " + std::to_string(x) + " " + std::to_string(z));
    h.app->engine().runSteps(1);
    EXPECT_EQ(h.app->scene().gm->Coin, --purse) << x << "," << z;
    auto coins = h.app->engine().findWithTag("Coin");
    ASSERT_EQ(coins.size(), before + 1);
    const Vec3 p = coins.back()->position();
    EXPECT_NEAR(p.x, x, 0.3f);
    EXPECT_NEAR(p.z, z, 0.3f);
  }
  EXPECT_TRUE(h.err.str().empty()) << h.err.str();
  // Outside the drop area the press finds no tap surface, drops nothing and says so.
  for (const char* off : {"tap 0 0", "tap -5 9"}) {
    h.err.str("");
    h.app->console().execute(off);
    h.app->engine().runSteps(1);
    EXPECT_EQ(h.app->scene().gm->Coin, purse) << off;
    EXPECT_NE(h.err.str().find("off the table"), std::string::npos) << off << ": " << h.err.str();
  }
}

// Sums the purse cannot hold are refused with an error line; the purse stays.
TEST(ConsoleArithmetic, AnOverflowingSumIsRefused) {
  test::TempDir dir;
  HeadlessApp h(dir.path);
  GameManager& gm = *h.app->scene().gm;
  struct Case {
    int coin;
    const char* line;
    int expect;
    bool refused;
  };
  const Case cases[] = {
      {30, "call GameManager.AddCoin 5", 35, false},
      {30, "call GameManager.AddCoin 2147483647", 30, true},
      {-5, "call GameManager.AddCoin -2147483647", -5, true},
      {30, "call GameManager.RemoveCoin -2147483647", 30, true},
      {-2, "call GameManager.RemoveCoin 2147483647", -2, true},
      {30, "call GameManager.RemoveCoin 4", 26, false},
  };
  for (const Case& c : cases) {
    gm.Coin = c.coin;
    h.err.str("");
    h.app->console().execute(c.line);
    EXPECT_EQ(gm.Coin, c.expect) << c.line;
    EXPECT_EQ(h.err.str().find("the purse would overflow") != std::string::npos, c.refused)
        << c.line << ": " << h.err.str();
  }
}

// Closing the game between autosaves loses nothing: the purse and the coin
// just dropped are back at the next start.
TEST(Quit, SavesEverythingSinceTheLastAutosave) {
  test::TempDir dir;
  HeadlessApp first(dir.path);
  first.app->engine().runSeconds(1.0);
  first.app->console().execute("tap -5 0");
  first.app->engine().runSeconds(1.0);  // well before the first autosave
  const int purse = first.app->scene().gm->Coin;
  const std::size_t coins = first.app->engine().countWithTag("Coin");
  first.app->finish();
  first.app.reset();  // one game at a time: a second GameManager would stand down
  {
    HeadlessApp second(dir.path);
    second.app->engine().runSteps(1);
    EXPECT_EQ(second.app->scene().gm->Coin, purse);
    EXPECT_EQ(second.app->engine().countWithTag("Coin"), coins);
  }
}

// What holds a player's taps (the level-up tutorial, the first prize's
// tutorial, the review dialog) is answered by the autoplay player as a player
// would, or it stops dropping for the rest of a soak run.
TEST(Autoplay, AnswersWhatHoldsTheTapsAndPlaysOn) {
  struct Case {
    const char* what;
    std::function<void(App&)> open;
    std::function<bool(App&)> showing;
  };
  const Case cases[] = {
      {"the level-up tutorial", [](App& a) { a.scene().tm->TutorialLevelUpReward(); },
       [](App& a) { return a.scene().tm->StopControl; }},
      {"the first prize's tutorial",
       [](App& a) {
         a.scene().gm->prizeCounter(0, 1) = 1;
         a.scene().pi->TutorialPrizesInfo();
       },
       [](App& a) { return a.scene().pi->TutPrizes.showing() || a.scene().tm->StopControl; }},
      {"the review dialog", [](App& a) { a.storeReview().requestRating(); },
       [](App& a) { return a.storeReview().showing(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // A review dialog that met this installation long ago may ask now.
    PosixFileSystem files;
    ASSERT_TRUE(SaveStore(files, dir.path).writeKeys(DesktopStoreReview::kFile, {{"installedat", std::int64_t{1}}}));
    HeadlessApp h(dir.path, true);
    h.app->engine().runSeconds(0.5);
    c.open(*h.app);
    ASSERT_TRUE(c.showing(*h.app));
    const int purse = h.app->scene().gm->Coin;
    h.app->engine().runSeconds(5.0);
    EXPECT_FALSE(c.showing(*h.app));
    EXPECT_LT(h.app->scene().gm->Coin, purse);
  }
}

}  // namespace
}  // namespace tv
