/*
 * Checks when the snow and its seasonal decorations appear, using the whole game scene started at
 * noon on a chosen date. What is shown depends on two things, the date and the player's switch,
 * and the tests vary both. The last test carries the switch through save files from one scene to
 * the next, with a summer in between.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/scene.h"
#include "engine/engine.h"
#include "persistence/save_game_system.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"
#include "world/snow.h"

namespace tv {
namespace {

// The game's scene on a given day, its saves in `dir`.
struct Day {
  Engine engine;
  Scene scene;
  // Data directory and clock are set before the scene is built, so building and starting it
  // already see the right saves and date. Without switchOn, the switch keeps whatever the saves in
  // dir, or the defaults, give it.
  Day(const std::string& dir, const std::string& date, std::optional<bool> switchOn = std::nullopt) {
    engine.log().setStderr(false);
    engine.platform().setDataDir(dir);
    engine.platform().setClock(*parseLocalTime(date + " 12:00:00"));
    scene = buildScene(engine);
    engine.runStartHandlers();
    // As a loaded preference file sets it.
    if (switchOn) {
      scene.gm->SnowActive = *switchOn;
      scene.sgs->SwitchSnow(*switchOn);
    }
    // Lets the scene act on the switch before a test looks at it, as the objects change during a
    // step and not in the call.
    engine.runSteps(2);
  }
  snow& snowFx() { return *scene.snowFx; }
  bool falling() { return snowFx().snow1->activeSelf() && snowFx().snow2->activeSelf(); }
  bool winterDecor() { return snowFx().InvernoObj->activeSelf(); }
  bool christmasDecor() { return snowFx().NataleObj->activeSelf(); }
};

TEST(Snow, FallsWithItsDecorationsOnlyInItsPeriodAndWhenSwitchedOn) {
  struct Case {
    const char* date;
    bool winter, christmas;
  };
  // The dates stand in pairs on either side of each boundary. Winter runs from 20 November to 15
  // January and Christmas from 8 December to 6 January, last days included, both across the new
  // year.
  const Case cases[] = {
      {"2026-11-19", false, false}, {"2026-11-20", true, false}, {"2026-12-07", true, false},
      {"2026-12-08", true, true},   {"2026-12-31", true, true},  {"2027-01-06", true, true},
      {"2027-01-07", true, false},  {"2027-01-15", true, false}, {"2027-01-16", false, false},
      {"2026-07-14", false, false},
  };
  for (const Case& c : cases)
    for (bool on : {true, false}) {
      // A fresh directory for each of the 20 combinations, so no saved switch leaks into the next.
      test::TempDir dir;
      Day d(dir.path.string(), c.date, on);
      SCOPED_TRACE(std::string(c.date) + (on ? " switch on" : " switch off"));
      EXPECT_EQ(d.snowFx().Inverno, c.winter);
      EXPECT_EQ(d.snowFx().Natale, c.christmas);
      EXPECT_EQ(d.snowFx().SnowUI.showing(), c.winter);  // the menu's control, whatever the switch
      EXPECT_EQ(d.falling(), c.winter && on);
      EXPECT_EQ(d.winterDecor(), c.winter && on);
      EXPECT_EQ(d.christmasDecor(), c.christmas && on);
      EXPECT_EQ(d.snowFx().SnowButton.sprite, on ? "SnowOn" : "SnowOff");
      // The saved flag follows the switch in winter; outside it, the switch
      // is kept as the player left it.
      EXPECT_EQ(d.scene.gm->SnowActive, on);
    }
}

TEST(Snow, TheControlSwitchesTheSnowOffAndOnAgainOnTheNextStep) {
  test::TempDir dir;
  Day d(dir.path.string(), "2026-12-25");
  ASSERT_TRUE(d.falling());
  d.snowFx().ButtonSnow();
  // The button's picture changes within the call, while the objects and the saved flag are checked
  // after the next step.
  EXPECT_EQ(d.snowFx().SnowButton.sprite, "SnowOff");
  d.engine.runSteps(1);
  EXPECT_FALSE(d.falling());
  EXPECT_FALSE(d.christmasDecor());
  EXPECT_FALSE(d.scene.gm->SnowActive);
  d.snowFx().ButtonSnow();
  EXPECT_EQ(d.snowFx().SnowButton.sprite, "SnowOn");
  d.engine.runSteps(1);
  EXPECT_TRUE(d.falling());
  EXPECT_TRUE(d.winterDecor());
  EXPECT_TRUE(d.christmasDecor());
  EXPECT_TRUE(d.scene.gm->SnowActive);
}

TEST(Snow, ThePlayersSwitchSurvivesAPreferenceSaveMadeInSummer) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    test::TempDir dir;
    {
      // The inner scopes end each scene before the next one opens the same directory, as if the
      // game were closed and started again.
      Day winter(dir.path.string(), "2026-12-20", on);
      winter.scene.sgs->SavePreference();
    }
    {
      // No switch is passed, so the value checked below has to come from the winter save. The 2 s
      // of running give the out-of-season logic 100 steps in which it must leave the flag alone.
      Day summer(dir.path.string(), "2027-07-01");
      EXPECT_FALSE(summer.falling());
      summer.engine.runSeconds(2.0);
      EXPECT_EQ(summer.scene.gm->SnowActive, on);
      summer.scene.sgs->SavePreference();
    }
    Day next(dir.path.string(), "2027-11-25");
    // Shows that the summer save wrote the player's choice and not the absence of snow on that
    // day.
    EXPECT_EQ(next.snowFx().SnowActive, on);
    EXPECT_EQ(next.falling(), on);
  }
}

}  // namespace
}  // namespace tv
