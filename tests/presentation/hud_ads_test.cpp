// The house ads as the HUD paints them, without a window: the banner takes
// the bottom strip and the buttons stand above it; the card covers the screen,
// says what it pays, and its close control skips the ad.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "hud_fixture.h"
#include "presentation/hud_painter.h"
#include "services/house_ad_network.h"
#include "support/recording_painter.h"

namespace tv {
namespace {

struct AdHud {
  test::HudFixture f;
  Log log;
  HouseAdNetwork net;
  HudPainter painter;
  test::RecordingPainter canvas;

  explicit AdHud(const char* lang = "ENG") : f(lang), net(sure(), &log), painter(refs()) {
    log.setStderr(false);
    net.initialize("1234567", false);
    for (int i = 0; i < 200; ++i) net.update(1.0 / 60);  // loaded
  }
  static HouseAdSettings sure() {
    HouseAdSettings s;
    s.fillRate = 1;
    s.failureRate = 0;
    return s;
  }
  HudPainter::Refs refs() {
    HudPainter::Refs r{f.tm, f.sceff, f.gm, f.sound, f.ads, nullptr, nullptr, f.pi, &f.engine.camera()};
    r.adNetwork = &net;
    return r;
  }
  void paint() {
    canvas.clear();
    painter.paint(canvas, 0.0, false);
  }
  bool press(const std::string& id) {
    paint();
    const HudPainter::Region* r = painter.region(id);
    if (!r) return false;
    const bool taken = painter.pointerDown(r->centre());
    painter.pointerUp(r->centre());
    return taken;
  }
};

TEST(HudAds, TheButtonsStandAboveTheBannerOnceItShows) {
  AdHud h;
  h.paint();
  const float before = h.painter.region("prizes")->max.y;
  EXPECT_EQ(h.painter.region("banner"), nullptr);
  h.net.showBanner("BannerBasso");
  h.paint();
  const HudPainter::Region* banner = h.painter.region("banner");
  ASSERT_NE(banner, nullptr);
  EXPECT_FLOAT_EQ(banner->max.y, h.canvas.canvas.y);
  for (const char* id : {"prizes", "quests", "coininfo"}) {
    const HudPainter::Region* b = h.painter.region(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_LE(b->max.y + 5, banner->min.y) << id;  // a button's shadow is 5 below it
  }
  EXPECT_LT(h.painter.region("prizes")->max.y, before);
  // A press on the strip is the banner's, not the table's.
  EXPECT_TRUE(h.painter.pointerDown(banner->centre()));
}

TEST(HudAds, TheCardSaysWhatItPaysAndClosingItSkips) {
  struct Case {
    const char* lang;
    int reward;
    const char* pays;
  };
  const Case cases[] = {{"ENG", 1, "Watch to the end: 15 coins"},
                        {"ENG", 0, "Watch to the end: a drop of 50 pieces"},
                        {"ENG", 3, "Watch to the end: 30 s of walls up"},
                        {"ITA", 2, "Guarda fino alla fine: 30 s di prendi tutto"}};
  for (const Case& c : cases) {
    AdHud h(c.lang);
    struct Ends : AdListener {
      std::string last;
      void onPlacementReady(const std::string&) override {}
      void onAdError(const std::string&) override {}
      void onAdStarted(const std::string&) override {}
      void onAdFinished(const std::string& id, AdResult r) override { last = id + " " + adResultName(r); }
    } ends;
    h.net.setListener(&ends);
    h.f.ads->AdsRicompensa = c.reward;
    h.net.show("rewardedVideo");
    h.paint();
    EXPECT_TRUE(h.canvas.drew(c.pays)) << c.pays;
    EXPECT_TRUE(h.canvas.drewContaining(c.lang == std::string("ITA") ? "Premio tra 15 s" : "Reward in 15 s")) << c.lang;
    // The card takes every press; the table gets none.
    EXPECT_TRUE(h.painter.pointerDown(Vec2(270, 700)));
    h.painter.pointerUp(Vec2(270, 700));
    EXPECT_TRUE(h.net.card().has_value());
    EXPECT_TRUE(h.press("adcard.close"));
    h.net.update(0.01);
    EXPECT_EQ(ends.last, "rewardedVideo Skipped");
    h.paint();
    EXPECT_EQ(h.painter.region("adcard"), nullptr);
  }
}

// The card's cross stands over the menu button: a quick double tap on it
// skips the ad and opens nothing; a tap a moment later opens the menu.
TEST(HudAds, ADoubleTapOnTheCardsCrossDoesNotOpenTheMenuUnderIt) {
  AdHud h;
  h.net.show("rewardedVideo");
  h.painter.paint(h.canvas, 10.0, false);
  const HudPainter::Region* cross = h.painter.region("adcard.close");
  ASSERT_NE(cross, nullptr);
  const Vec2 at = cross->centre();
  EXPECT_TRUE(h.painter.pointerDown(at));
  h.painter.pointerUp(at);
  h.net.update(0.01);
  h.painter.paint(h.canvas, 10.15, false);
  ASSERT_EQ(h.painter.region("adcard"), nullptr);
  const HudPainter::Region* menu = h.painter.region("menu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->contains(at)) << "the cross no longer lies over the menu button";
  EXPECT_TRUE(h.painter.pointerDown(at));  // taken, so the table gets none
  h.painter.pointerUp(at);
  EXPECT_FALSE(h.f.tm->menu);
  h.painter.paint(h.canvas, 10.6, false);
  EXPECT_TRUE(h.painter.pointerDown(at));
  h.painter.pointerUp(at);
  EXPECT_TRUE(h.f.tm->menu);
}

// On the narrowest canvas a phone gives, every line of the banner and of the
// card's promise stays on the screen, in both languages.
TEST(HudAds, TheBannerAndTheCardsPromiseFitTheScreen) {
  for (const char* lang : {"ITA", "ENG"}) {
    AdHud h(lang);
    h.f.tm->Tutorials.hide();  // their labels follow the table, not the screen
    h.net.showBanner("BannerBasso");
    const float W = h.canvas.size().x;
    for (int step = 0; step < 3; ++step) {  // each banner line in turn
      h.paint();
      ASSERT_NE(h.painter.region("banner"), nullptr);
      for (std::size_t i = 0; i < h.canvas.texts.size(); ++i) {
        const Vec2 span = h.canvas.textSpan(i);
        EXPECT_TRUE(span.x >= 0 && span.y <= W) << lang << ": " << h.canvas.texts[i];
      }
      for (int k = 0; k < 8 * 60; ++k) h.net.update(1.0 / 60);
    }
  }
  for (const char* lang : {"ITA", "ENG"}) {
    for (int reward = 0; reward < 4; ++reward) {
      AdHud h(lang);
      const float W = h.canvas.size().x;
      h.f.ads->AdsRicompensa = reward;
      h.net.show("rewardedVideo");
      h.paint();
      const std::string promise = std::string(lang) == "ITA" ? "Guarda fino" : "Watch to";
      bool seen = false;
      for (std::size_t i = 0; i < h.canvas.texts.size(); ++i) {
        if (h.canvas.texts[i].find(promise) == std::string::npos) continue;
        seen = true;
        const Vec2 span = h.canvas.textSpan(i);
        EXPECT_TRUE(span.x >= 30 && span.y <= W - 30) << h.canvas.texts[i];  // within its strip
      }
      EXPECT_TRUE(seen) << lang << " " << reward;
    }
  }
}

TEST(HudAds, TheForcedCardCountsDownItsFiveSecondsAndPromisesNothing) {
  AdHud h;
  h.net.show("display");
  for (int i = 0; i < 120; ++i) h.net.update(1.0 / 60);
  h.paint();
  EXPECT_TRUE(h.canvas.drew("Ends in 3 s"));
  EXPECT_FALSE(h.canvas.drewContaining("Watch to the end"));
}

}  // namespace
}  // namespace tv
