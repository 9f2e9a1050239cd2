#include <gtest/gtest.h>

#include <functional>

#include "hud_fixture.h"
#include "presentation/hud_painter.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "world/snow.h"

namespace tv {
namespace {

using test::HudFixture;

struct Hud {
  HudFixture f;
  DailyQuest* dq;
  Game_Services* services;
  HudPainter painter;
  RecordingPainter canvas;

  explicit Hud(const char* lang = "ENG")
      : f(lang),
        dq(&f.gm->gameObject().add<DailyQuest>()),
        services(&f.gm->gameObject().add<Game_Services>()),
        painter(HudPainter::Refs{f.tm, f.sceff, f.gm, f.sound, f.ads, dq, services, f.pi, &f.engine.camera()}) {
    dq->callLog.enabled = true;
    services->callLog.enabled = true;
    f.pi->callLog.enabled = true;
  }
  void paint() {
    canvas.texts.clear();
    painter.paint(canvas, 0.0, false);
  }
  // A press and release on a button, as a player's finger makes it.
  bool press(const std::string& id) {
    paint();
    const HudPainter::Region* r = painter.region(id);
    if (!r) return false;
    const Vec2 at = r->centre();
    const bool taken = painter.pointerDown(at);
    painter.pointerUp(at);
    return taken;
  }
};

TEST(HudArt, PanelsSpeakThePlayersLanguage) {
  struct Case {
    const char* lang;
    std::function<void(Hud&)> open;
    std::vector<const char*> words;
  };
  const std::vector<Case> cases = {
      {"ITA", [](Hud& h) { h.f.tm->OpenMenu(); h.f.steps(1); }, {"Musica", "Effetti", "Chiudi", "Cancella partita", "V. 0.8"}},
      {"ENG", [](Hud& h) { h.f.tm->OpenMenu(); h.f.steps(1); }, {"Music", "Sound effects", "Close", "Delete saved game"}},
      {"ITA", [](Hud& h) { h.f.tm->OpenMenu(); h.f.steps(1); h.f.tm->OpenDeleteMenu(); }, {"Sì, cancella", "No"}},
      {"ITA", [](Hud& h) { h.f.tm->OpenCoinsInfo(); }, {"Le monete", "Chiudi"}},
      {"ENG", [](Hud& h) { h.f.tm->OpenCoinsInfo(); }, {"The coins", "Close"}},
      {"ITA", [](Hud& h) { h.f.tm->OpenPrizesMenu(); h.f.steps(1); }, {"I tuoi premi", "Trattore", "Aratro", "Livello 0/6"}},
      {"ENG", [](Hud& h) { h.f.tm->OpenPrizesMenu(); h.f.steps(1); }, {"Your prizes", "Tractor", "Plough", "Level 0/6"}},
      {"ENG", [](Hud& h) { h.f.ads->AdsIsReady = true; h.f.tm->AskForWallUp = true; h.f.steps(1); }, {"Offer", "No, thanks"}},
      {"ITA", [](Hud& h) { h.f.ads->AdsIsReady = true; h.f.tm->AskForBigDrop = true; h.f.steps(1); }, {"Offerta", "No, grazie"}},
      {"ITA", [](Hud& h) { h.f.gm->Livello = 2; h.f.tm->StopTutorials(); h.f.steps(1); }, {"Premio livello", "OK"}},
      {"ENG", [](Hud&) {}, {"Tap here to drop a coin", "Prizes", "Quests", "Coins", "REWARD"}},
      {"ITA", [](Hud&) {}, {"Tocca qui per far cadere una moneta", "Premi", "Missioni", "Monete", "PREMIO"}},
      {"ITA", [](Hud& h) { h.f.sceff->AddShower(); h.f.sceff->AddCoinCombo(); h.f.steps(1); }, {"Pioggia di monete!", "MONETA!"}},
      {"ENG", [](Hud& h) { h.f.sceff->AddHarvesting(); h.f.steps(1); }, {"Full harvest!"}},
  };
  for (const auto& c : cases) {
    Hud h(c.lang);
    c.open(h);
    h.paint();
    for (const char* w : c.words) EXPECT_TRUE(h.canvas.drew(w)) << c.lang << ": " << w;
  }
  // The English panel shows no Italian and the other way round.
  Hud en("ENG");
  en.f.tm->OpenMenu();
  en.f.steps(1);
  en.paint();
  EXPECT_FALSE(en.canvas.drew("Musica"));
}

TEST(HudArt, ButtonsRunTheirOperations) {
  Hud h;
  EXPECT_TRUE(h.press("menu"));
  EXPECT_TRUE(h.f.tm->menu);
  h.f.steps(1);
  EXPECT_TRUE(h.press("music.toggle"));
  EXPECT_TRUE(h.f.sound->toggleBG);
  EXPECT_TRUE(h.press("effects.toggle"));
  EXPECT_FALSE(h.f.sound->effectsActive);
  EXPECT_TRUE(h.press("leaderboards"));
  EXPECT_EQ(h.services->callLog.count("ShowLeaderboard()"), 1u);
  EXPECT_TRUE(h.press("delete"));
  EXPECT_TRUE(h.f.tm->MenuDelete.showing());
  EXPECT_TRUE(h.press("delete.no"));
  EXPECT_FALSE(h.f.tm->MenuDelete.showing());
  EXPECT_TRUE(h.press("close"));
  EXPECT_FALSE(h.f.tm->menu);
  EXPECT_FALSE(h.f.tm->StopControl);
  h.f.steps(1);

  EXPECT_TRUE(h.press("quests"));
  EXPECT_EQ(h.dq->callLog.count("OpenUI()"), 1u);
  EXPECT_TRUE(h.press("prizes"));
  EXPECT_TRUE(h.f.tm->PrizesMenu.showing());
  EXPECT_TRUE(h.press("prizes.barn"));
  EXPECT_TRUE(h.press("prizes.more"));
  EXPECT_EQ(h.f.pi->callLog.calls, (std::vector<std::string>{"BarnInfoOpen()", "MoreInfoOpen()"}));
  EXPECT_TRUE(h.press("prizes.close"));
  EXPECT_FALSE(h.f.tm->PrizesMenu.showing());
  EXPECT_TRUE(h.press("coins"));  // the purse opens the coins explanation too
  EXPECT_TRUE(h.f.tm->CoinsInfo.showing());
  EXPECT_TRUE(h.press("coins.close"));
  EXPECT_FALSE(h.f.tm->StopControl);
}

TEST(HudArt, OfferAcceptShowsOnlyAfterItsDelay) {
  Hud h;
  h.f.ads->AdsIsReady = true;
  h.f.tm->AskForCoinResupply = true;
  h.f.steps(1);
  h.paint();
  EXPECT_EQ(h.painter.region("offer.yes"), nullptr);
  h.f.seconds(2.1);
  EXPECT_TRUE(h.press("offer.yes"));
  EXPECT_TRUE(h.f.ads->StartAds);
  EXPECT_FALSE(h.f.tm->AdsAsk.showing());
  EXPECT_FALSE(h.f.tm->StopControl);
}

TEST(HudArt, APressOnTheTableGoesThroughUnlessAPanelHoldsThePlayer) {
  Hud h;
  h.paint();
  const Vec2 table(270.0f, 450.0f);
  EXPECT_FALSE(h.painter.pointerDown(table));  // the start tutorial lets taps through
  h.painter.pointerUp(table);
  h.f.tm->OpenMenu();
  h.f.steps(1);
  h.paint();
  EXPECT_TRUE(h.painter.pointerDown(table));
  h.painter.pointerUp(table);
  EXPECT_TRUE(h.f.tm->menu);  // the backdrop takes the press and does nothing with it
  // A release away from the button it started on does not fire it.
  const HudPainter::Region* close = h.painter.region("close");
  ASSERT_NE(close, nullptr);
  h.painter.pointerDown(close->centre());
  h.painter.pointerUp(close->max + Vec2(40.0f));
  EXPECT_TRUE(h.f.tm->menu);
}

TEST(HudArt, SliderDragSetsTheVolumeWithinAStep) {
  Hud h;
  h.f.tm->OpenMenu();
  h.f.steps(1);
  h.paint();
  const HudPainter::Region* s = h.painter.region("music.slider");
  ASSERT_NE(s, nullptr);
  const float y = s->centre().y;
  h.painter.pointerDown(Vec2(s->min.x, y));
  h.painter.pointerMove(Vec2(s->min.x + 0.75f * (s->max.x - s->min.x), y));
  h.painter.pointerUp(Vec2(s->max.x + 500.0f, y));  // dragged past the end: full
  h.painter.pointerDown(Vec2(s->min.x + 0.75f * (s->max.x - s->min.x), y));
  h.painter.pointerUp(Vec2(0.0f, y));
  EXPECT_NEAR(h.f.tm->SliderBackground.value, 0.75f, 1e-3f);
  h.f.steps(1);
  EXPECT_NEAR(h.f.sound->bgVolume, 0.75f, 1e-3f);
  EXPECT_NEAR(h.f.device.musicVolume, 0.75f, 1e-3f);
}

TEST(HudArt, TheMenuShowsTheSnowControlOnlyInWinterAndItFlipsTheSwitch) {
  for (bool winter : {true, false}) {
    SCOPED_TRACE(winter ? "winter" : "summer");
    Hud h;
    snow& sn = h.f.gm->gameObject().add<snow>();
    sn.SnowUI.setActive(winter);
    sn.SnowButton.setSprite(sn.On);
    HudPainter::Refs refs{h.f.tm, h.f.sceff, h.f.gm, h.f.sound, h.f.ads, h.dq, h.services, h.f.pi, &h.f.engine.camera()};
    refs.snowFx = &sn;
    h.painter = HudPainter(refs);
    h.f.tm->OpenMenu();
    h.f.steps(1);
    h.paint();
    EXPECT_EQ(h.canvas.drew("Snow"), winter);
    EXPECT_EQ(h.press("snow.toggle"), winter);
    EXPECT_EQ(sn.SnowActive, !winter);
    EXPECT_EQ(sn.SnowButton.sprite, winter ? "SnowOff" : "SnowOn");
    EXPECT_NE(h.painter.region("close"), nullptr);
  }
}

}  // namespace
}  // namespace tv
