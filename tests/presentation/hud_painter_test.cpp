/*
 * Paints the HUD onto a recording canvas and checks the words drawn, the regions offered for
 * pressing and what presses do to the game's components. The usual path is to change a component,
 * run an engine step where its handlers have to react, paint, and then read the canvas or look up
 * a region by its id. A region describes the frame last painted, so a test paints again after a
 * change before it relies on one. The Hud struct holds the fixture, painter and canvas that most
 * of the tests share.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "hud_fixture.h"
#include "presentation/hud_painter.h"
#include "presentation/payoff.h"
#include "presentation/payoff_painter.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "support/event_recorder.h"
#include "support/recording_painter.h"
#include "world/snow.h"

namespace tv {
namespace {

using test::HudFixture;

// Members are built in the order they are declared, and that order matters: f comes first because
// the others use its engine and components, and dq and services come before painter, which is
// given their pointers.
struct Hud {
  HudFixture f;
  test::EventRecorder events{f.engine};
  DailyQuest* dq;
  Game_Services* services;
  HudPainter painter;
  test::RecordingPainter canvas;

  explicit Hud(const char* lang = "ENG")
      : f(lang),
        dq(&f.gm->gameObject().add<DailyQuest>()),
        services(&f.gm->gameObject().add<Game_Services>()),
        painter(HudPainter::Refs{f.tm, f.sceff, f.gm, f.sound, f.ads, dq, services, f.pi, &f.engine.camera()}) {
    // The fixture had already wired its scene when dq was added, so its link to the game manager
    // is set by hand.
    dq->gm = f.gm;
    f.pi->gm = f.gm;
    f.pi->tm = f.tm;
  }
  void paint() {
    // Cleared first, or a word left from an earlier frame could satisfy a check on this one.
    canvas.clear();
    // The painter's clock stands at 0 in each of these paints; a test that depends on time between
    // frames calls the painter itself.
    painter.paint(canvas, 0.0, false);
  }
  // A press and release on a button, as a player's finger makes it.
  bool press(const std::string& id) {
    paint();
    const HudPainter::Region* r = painter.region(id);
    // False means either that no such region was painted or, further down, that the painter let
    // the press through.
    if (!r) return false;
    // The centre is copied, so the release lands on the same point whatever the press did to the
    // regions.
    const Vec2 at = r->centre();
    const bool taken = painter.pointerDown(at);
    painter.pointerUp(at);
    return taken;
  }
};

TEST(HudArt, PanelsSpeakThePlayersLanguage) {
  struct Case {
    const char* lang;
    // Brings a fresh Hud into the state whose words are to be checked, including a step where the
    // panel depends on one.
    std::function<void(Hud&)> open;
    std::vector<const char*> words;
  };
  const std::vector<Case> cases = {
      {"ITA",
       [](Hud& h) {
         h.f.tm->OpenMenu();
         h.f.steps(1);
       },
       {"Musica", "Effetti", "Chiudi", "Cancella partita", "V. 0.8"}},
      {"ENG",
       [](Hud& h) {
         h.f.tm->OpenMenu();
         h.f.steps(1);
       },
       {"Music", "Sound effects", "Close", "Delete saved game"}},
      {"ITA",
       [](Hud& h) {
         h.f.tm->OpenMenu();
         h.f.steps(1);
         h.f.tm->OpenDeleteMenu();
       },
       {"Sì, cancella", "No"}},
      {"ITA", [](Hud& h) { h.f.tm->OpenCoinsInfo(); }, {"Le monete", "Chiudi"}},
      {"ENG", [](Hud& h) { h.f.tm->OpenCoinsInfo(); }, {"The coins", "Close"}},
      {"ITA",
       [](Hud& h) {
         h.f.tm->OpenPrizesMenu();
         h.f.steps(1);
       },
       {"I tuoi premi", "Trattore", "Aratro", "Livello 0/6"}},
      {"ENG",
       [](Hud& h) {
         h.f.tm->OpenPrizesMenu();
         h.f.steps(1);
       },
       {"Your prizes", "Tractor", "Plough", "Level 0/6"}},
      {"ENG",
       [](Hud& h) {
         // An offer is not opened by a call: the step finds an ad ready and a request raised, and
         // opens the panel itself.
         h.f.ads->AdsIsReady = true;
         h.f.tm->AskForWallUp = true;
         h.f.steps(1);
       },
       {"Offer", "No, thanks"}},
      {"ITA",
       [](Hud& h) {
         h.f.ads->AdsIsReady = true;
         h.f.tm->AskForBigDrop = true;
         h.f.steps(1);
       },
       {"Offerta", "No, grazie"}},
      {"ITA",
       [](Hud& h) {
         // With the opening tutorials stopped, reaching level 2 is enough for the step to bring up
         // the level reward.
         h.f.gm->Livello = 2;
         h.f.tm->StopTutorials();
         h.f.steps(1);
       },
       {"Premio livello", "OK"}},
      {"ENG", [](Hud&) {}, {"Tap here to drop a coin", "Prizes", "Quests", "Coins", "REWARD"}},
      {"ITA", [](Hud&) {}, {"Tocca qui per far cadere una moneta", "Premi", "Missioni", "Monete", "PREMIO"}},
      {"ITA",
       [](Hud& h) {
         // Two effects at once: the event's banner and the combo's word must both be drawn in the
         // same frame.
         h.f.sceff->AddShower();
         h.f.sceff->AddCoinCombo();
         h.f.steps(1);
       },
       {"Pioggia di monete!", "MONETA!"}},
      {"ENG",
       [](Hud& h) {
         h.f.sceff->AddHarvesting();
         h.f.steps(1);
       },
       {"Full harvest!"}},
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
  // The music button only raises the request, which a later step would serve; the effects button
  // below takes hold at once.
  EXPECT_TRUE(h.f.sound->toggleBG);
  EXPECT_TRUE(h.press("effects.toggle"));
  EXPECT_FALSE(h.f.sound->effectsActive);
  EXPECT_TRUE(h.press("leaderboards"));
  EXPECT_EQ(h.events.count(GameEvent::ShowLeaderboard), 1u);
  EXPECT_TRUE(h.press("delete"));
  EXPECT_TRUE(h.f.tm->MenuDelete.showing());
  EXPECT_TRUE(h.press("delete.no"));
  EXPECT_FALSE(h.f.tm->MenuDelete.showing());
  EXPECT_TRUE(h.press("close"));
  EXPECT_FALSE(h.f.tm->menu);
  // Closing the menu has to give control of the table back, or the player could no longer drop
  // coins.
  EXPECT_FALSE(h.f.tm->StopControl);
  h.f.steps(1);

  EXPECT_TRUE(h.press("quests"));
  EXPECT_TRUE(h.dq->DQ_Obj.showing());
  // The result is left unchecked, because a covered button may be absent or its press may be taken
  // by the panel. What counts is that the prizes menu stays closed.
  h.press("prizes");
  EXPECT_FALSE(h.f.tm->PrizesMenu.showing()) << "the quests panel let a press through to the buttons under it";
  EXPECT_TRUE(h.press("quests.close"));
  EXPECT_FALSE(h.dq->DQ_Obj.showing());
  EXPECT_TRUE(h.press("prizes"));
  EXPECT_TRUE(h.f.tm->PrizesMenu.showing());
  EXPECT_TRUE(h.press("prizes.barn"));
  EXPECT_TRUE(h.f.pi->kinds[PrizesInfo::BarnPanel].Obj.showing());
  // The kind's panel lies over the menu and takes its presses.
  const HudPainter::Region* tractor = h.painter.region("prizes.tractor");
  // press painted before it tapped, so this region comes from the frame in which the menu was
  // still uncovered.
  ASSERT_NE(tractor, nullptr);
  // Copied before the repaint, so the test does not lean on the pointer afterwards. The paint then
  // lays the barn's panel over this point.
  const Vec2 under = tractor->centre();
  h.paint();
  EXPECT_TRUE(h.painter.pointerDown(under));
  h.painter.pointerUp(under);
  EXPECT_FALSE(h.f.pi->kinds[PrizesInfo::TractorPanel].Obj.showing());
  EXPECT_TRUE(h.f.pi->kinds[PrizesInfo::BarnPanel].Obj.showing());
  EXPECT_TRUE(h.press("prizeinfo.close"));
  EXPECT_FALSE(h.f.pi->AlreadyOpen());
  EXPECT_TRUE(h.press("prizes.more"));
  EXPECT_TRUE(h.f.pi->ObjMoreInfo.showing());
  // The same id closes the general explanation and a kind's panel, whichever is open.
  EXPECT_TRUE(h.press("prizeinfo.close"));
  EXPECT_TRUE(h.press("prizes.close"));
  EXPECT_FALSE(h.f.tm->PrizesMenu.showing());
  EXPECT_TRUE(h.press("coins"));  // the purse opens the coins explanation too
  EXPECT_TRUE(h.f.tm->CoinsInfo.showing());
  EXPECT_TRUE(h.press("coins.close"));
  EXPECT_FALSE(h.f.tm->StopControl);
}

// The quests' and the collection's panels: their words in the player's
// language, and the sell buttons selling what they say.
TEST(HudArt, QuestAndPrizePanelsSpeakThePlayersLanguageAndSell) {
  struct Case {
    const char* lang;
    std::vector<const char*> quests;  // a finished day of three quests
    std::vector<const char*> kind;    // the car's panel
  };
  const Case cases[] = {
      {"ITA",
       {"Missioni di oggi", "Accumula 300 XP", "Spendi 10 Gettoni", "Accumula 2", "Premio", "Premio leggendario",
        "COMPLETATE!", "Missioni Giornaliere Completate 3", "Chiudi"},
       {"Auto", "Comune", "Raro", "Leggendario", "Ne hai 2", "Livello 0/6", "Chiudi"}},
      {"ENG",
       {"Daily quests", "Collect 300 XP", "Use 10 Coins", "Collect 2", "Reward", "Legendary prize", "ALL DONE!",
        "Daily Quests Completed 3", "Close"},
       {"Car", "Common", "Rare", "Legendary", "You own 2", "Level 0/6", "Close"}},
  };
  for (const Case& c : cases) {
    const bool it = std::string(c.lang) == "ITA";
    Hud h(c.lang);
    // The two components name languages differently: the quests take "Italian" or "English", the
    // prizes panel further down takes "ITA" or "ENG".
    h.dq->Lang = it ? "Italian" : "English";
    h.f.gm->GameLoaded = true;
    h.f.gm->DQ_Completed = 3;
    DailyQuestState& q = h.dq->Quests;
    q.DQ_QR = 3, q.DailyReward = 2, q.DailyQuestFinished = true;
    // The numbers choose the sentences: type 0 with 300 reads "Collect 300 XP", type 3 with 10
    // reads "Use 10 Coins" and type 4 with 2 begins "Collect 2". The DQ_A amounts equal the DQ_Q
    // targets, so all three quests are met.
    q.DQ_T1 = 0, q.DQ_T2 = 3, q.DQ_T3 = 4;
    q.DQ_Q1 = 300, q.DQ_Q2 = 10, q.DQ_Q3 = 2;
    q.DQ_A1 = 300, q.DQ_A2 = 10, q.DQ_A3 = 2;
    // Refreshed before opening, so that the panel's texts come from the state just written.
    h.dq->RefreshUI();
    h.dq->OpenUI();
    h.paint();
    // Long texts are wrapped into lines: read them back joined.
    auto shown = [&h] {
      std::string all;
      for (const std::string& t : h.canvas.texts) all += t + " ";
      return all;
    };
    // A phrase may be split over two drawn lines, so it is sought in the joined text and not in
    // single entries.
    for (const char* w : c.quests) EXPECT_NE(shown().find(w), std::string::npos) << c.lang << ": " << w;
    EXPECT_TRUE(h.press("quests.close"));
    EXPECT_FALSE(h.dq->DQ_Obj.showing());

    h.f.pi->lang = c.lang;
    // Two commons of the car and nothing of the other rarities: sell1 has something to sell, sell3
    // has not.
    h.f.gm->prizeCounter(prize::Car, 1) = 2;
    h.f.pi->CarInfoOpen();
    h.f.pi->Refresh();
    h.paint();
    for (const char* w : c.kind) EXPECT_NE(shown().find(w), std::string::npos) << c.lang << ": " << w;
    EXPECT_NE(shown().find(it ? "Vendi 5" : "Sell 5"), std::string::npos) << c.lang;
    EXPECT_NE(shown().find(it ? "Vendi 20" : "Sell 20"), std::string::npos) << c.lang;
    EXPECT_NE(shown().find(it ? "la durata del muro" : "2 seconds to the wall"), std::string::npos) << c.lang;
    // Purse checks are relative to this, so they hold whatever the game starts with.
    const int coin0 = h.f.gm->Coin;
    EXPECT_TRUE(h.painter.region("prizeinfo.sell1")->enabled);
    EXPECT_TRUE(h.press("prizeinfo.sell1"));
    EXPECT_EQ(h.f.gm->prizeCounter(prize::Car, 1), 1);
    EXPECT_EQ(h.f.gm->Coin, coin0 + 5);
    // None of them: the button shows it can do nothing, and takes the press without selling.
    EXPECT_FALSE(h.painter.region("prizeinfo.sell3")->enabled);
    EXPECT_TRUE(h.press("prizeinfo.sell3"));
    EXPECT_EQ(h.f.gm->Coin, coin0 + 5);
    // The last one sold, its button too; back when one is won.
    EXPECT_TRUE(h.press("prizeinfo.sell1"));
    // The component sits on an inactive object, so the test refreshes it by hand; the repaint then
    // carries the new state into the region.
    h.f.pi->Refresh();
    h.paint();
    EXPECT_FALSE(h.painter.region("prizeinfo.sell1")->enabled);
    // Two commons at 5 each make 10; the press on the disabled button added nothing.
    EXPECT_EQ(h.f.gm->Coin, coin0 + 10);
    h.f.gm->prizeCounter(prize::Car, 1) = 1;
    h.f.pi->Refresh();
    h.paint();
    EXPECT_TRUE(h.painter.region("prizeinfo.sell1")->enabled);
    EXPECT_TRUE(h.press("prizeinfo.close"));
    EXPECT_FALSE(h.f.pi->AlreadyOpen());
  }
}

// The collection's explanation sends the player to the info buttons on the
// left, in both languages: they have to be there.
TEST(HudArt, PrizeInfoButtonsLieOnTheLeftAsTheExplanationSays) {
  Hud h;
  h.f.tm->OpenPrizesMenu();
  h.paint();
  for (const char* id :
       {"prizes.tractor", "prizes.car", "prizes.baler", "prizes.combine", "prizes.barn", "prizes.plough"}) {
    const HudPainter::Region* r = h.painter.region(id);
    ASSERT_NE(r, nullptr) << id;
    // max.x is the right edge, so the whole button has to lie in the left 30 percent of the
    // canvas, not just its centre.
    EXPECT_LT(r->max.x, h.canvas.canvas.x * 0.3f) << id;
  }
  for (const auto& [lang, words] : {std::pair{"ITA", "qui a sinistra"}, std::pair{"ENG", "on the left"}}) {
    h.f.pi->lang = lang;
    // Closed first, so that the second language also starts from a closed panel and the text is
    // not one left over from the first.
    h.f.pi->CloseAllInfo();
    h.f.pi->MoreInfoOpen();
    EXPECT_NE(h.f.pi->MoreInfoText.text.find(words), std::string::npos) << lang;
  }
}

// Many events at once stack their banners far down the table: the level-up
// ribbon that comes with them moves under the stack instead of covering one.
TEST(HudArt, TheLevelUpRibbonStaysClearOfTheEventBanners) {
  Hud h;
  GameObject& holder = h.f.engine.create("Payoff");
  // Inactive, so the component's own handlers leave the event pushed below as it is.
  holder.setActive(false);
  Payoff& payoff = holder.add<Payoff>();
  PayoffEvent up;
  up.kind = PayoffEvent::Kind::LevelUp;
  up.level = 3, up.reward = 4;
  payoff.events.push_back(up);
  // Shares the ScreenEffects whose banners are switched on below, the state both painters have to
  // agree on.
  PayoffPainter ribbon(PayoffPainter::Refs{&payoff, h.f.gm, h.f.sceff, h.f.tm, nullptr, nullptr});
  ScreenEffects& s = *h.f.sceff;
  // banners and words run in parallel: words[i] is the text drawn for banners[i].
  UiObject* banners[] = {&s.CoinShower, &s.GiantCoin, &s.Harvesting, &s.PrizeCollect, &s.PrizeSpawn, &s.WallUp};
  const char* words[] = {"Coin shower!", "Giant coin!",       "Full harvest!",
                         "Prize won!",   "A prize drops in!", "Walls up!"};
  // The title's height with no banner showing, set in the first round and used as the reference
  // for the rounds with one to three.
  std::optional<float> alone;
  for (int n = 0; n <= 6; ++n) {
    for (int i = 0; i < 6; ++i) banners[i]->setActive(i < n);
    // The HUD's paint clears the canvas and the ribbon then draws onto the same one, so texts
    // holds both and their positions can be compared.
    h.paint();
    ribbon.paint(h.canvas, 1.0);
    std::optional<float> title, lowestBanner;
    // y grows downwards, so a banner's lower edge is its text's y plus its height, and the largest
    // of these is the bottom of the stack.
    for (std::size_t t = 0; t < h.canvas.texts.size(); ++t) {
      if (h.canvas.texts[t] == "LEVEL 3!") title = h.canvas.textAt[t].y;
      for (int i = 0; i < n; ++i)
        if (h.canvas.texts[t] == words[i])
          lowestBanner = std::max(lowestBanner.value_or(0.0f), h.canvas.textAt[t].y + h.canvas.textHeight[t]);
    }
    // Without this a ribbon that was not drawn at all would leave title empty, and the reads below
    // would be undefined.
    ASSERT_TRUE(title) << n;
    if (n == 0) alone = title;
    if (lowestBanner) {
      EXPECT_GT(*title, *lowestBanner) << n << " banners";
    }
    // Few banners leave it where it always is.
    if (n <= 3) {
      EXPECT_EQ(*title, *alone) << n;
    }
    // Moving down has a limit too: even under six banners the title stays more than 200 above the
    // bottom of the canvas.
    EXPECT_LT(*title, h.canvas.canvas.y - 200.0f) << n;
  }
}

// The combo's word under the top bar and the events' banners, beside the
// walls' and get-all's time badges at the top left: they move over (the word
// shrinking) or down rather than cover them.
TEST(HudArt, TheComboWordKeepsClearOfTheTimeBadges) {
  for (const char* lang : {"ITA", "ENG"}) {
    for (const bool getAll : {false, true}) {
      Hud h(lang);
      // The badges are switched on and filled by hand, with a three-digit time for get-all to make
      // its badge wide.
      h.f.tm->WallUpShow.setActive(true);
      h.f.tm->WallUpText.text = "25";
      h.f.tm->GetAllObj.setActive(getAll);
      h.f.tm->GetAllText.text = "120";
      for (UiObject* word : {&h.f.sceff->Coin, &h.f.sceff->Combo, &h.f.sceff->Triple, &h.f.sceff->Wow}) {
        // Leaves exactly one of the four words showing, so the extent measured below is that
        // word's alone.
        for (UiObject* w : {&h.f.sceff->Coin, &h.f.sceff->Combo, &h.f.sceff->Triple, &h.f.sceff->Wow})
          w->setActive(w == word);
        h.paint();
        // wordLeft starts huge so that min can lower it; badges and wordRight start at 0, so the
        // assertions after the loop catch a frame in which nothing was found.
        float badges = 0, wordLeft = 1e9f, wordRight = 0, wordBottom = 0;
        for (std::size_t t = 0; t < h.canvas.texts.size(); ++t) {
          const std::string& s = h.canvas.texts[t];
          // textSpan gives the left edge in x and the right edge in y. A badge is known by its
          // form, a label with ": " and a time ending in 's', near the top of the canvas.
          const Vec2 span = h.canvas.textSpan(t);
          // The first badge's box ends 20 past its text; the second starts 54 lower.
          if (s.find(": ") != std::string::npos && s.back() == 's' && h.canvas.textAt[t].y < 150)
            badges = std::max(badges, span.y + 20);
          const bool comboWord =
              s == "MONETA!" || s == "COIN!" || s == "COMBO!" || s == "TRIPLA!" || s == "TRIPLE!" || s == "WOW!";
          if (comboWord) {
            wordLeft = std::min(wordLeft, span.x);
            wordRight = std::max(wordRight, span.y);
            wordBottom = std::max(wordBottom, h.canvas.textAt[t].y + h.canvas.textHeight[t]);
          }
        }
        ASSERT_GT(badges, 0) << lang;
        ASSERT_GT(wordRight, 0) << lang;
        // badges holds the right edge of the wider badge, so the word has to clear both when both
        // are shown.
        EXPECT_GT(wordLeft, badges) << lang << " get-all " << getAll;
        EXPECT_LT(wordRight, h.canvas.canvas.x / 2 + 120) << lang;
        if (getAll) {
          // The second badge starts at 124 + 54 = 178. The word may end at most just past that,
          // below 180, so it stays level with the first badge.
          EXPECT_LT(wordBottom, 124 + 54 + 2) << lang;
        }
      }
      // An event's banner starts under both badges.
      h.f.sceff->WallUp.setActive(true);
      h.paint();
      const std::string walls = lang == std::string("ITA") ? "Muri alzati!" : "Walls up!";
      EXPECT_TRUE(h.canvas.drew(walls)) << lang;
      for (std::size_t t = 0; t < h.canvas.texts.size(); ++t) {
        if (h.canvas.texts[t] != walls) continue;
        // The banner's box begins 10 above its text. One badge ends at 124 + 48 = 172, two end at
        // 124 + 54 + 48 = 226, and the box must start below that.
        EXPECT_GT(h.canvas.textAt[t].y - 10, getAll ? 124 + 54 + 48 : 124 + 48) << lang;
      }
    }
  }
}

// Quick taps on one button all count: three prizes sold in a breath.
TEST(HudArt, QuickTapsOnTheSameSellButtonEachSell) {
  Hud h;
  h.f.gm->prizeCounter(prize::Car, 1) = 3;
  h.f.pi->CarInfoOpen();
  // The frames fall at 5.1, 5.2 and 5.3. A guard against double taps that went by time alone would
  // swallow the later ones and leave prizes unsold.
  double t = 5.0;
  for (int tap = 0; tap < 3; ++tap) {
    h.f.pi->Refresh();
    h.canvas.clear();
    h.painter.paint(h.canvas, t += 0.1, false);
    // Looked up again after each paint, since the region belongs to the frame just painted.
    const HudPainter::Region* sell = h.painter.region("prizeinfo.sell1");
    ASSERT_NE(sell, nullptr);
    EXPECT_TRUE(h.painter.pointerDown(sell->centre()));
    h.painter.pointerUp(sell->centre());
  }
  EXPECT_EQ(h.f.gm->prizeCounter(prize::Car, 1), 0);
}

TEST(HudArt, OfferAcceptShowsOnlyAfterItsDelay) {
  Hud h;
  h.f.ads->AdsIsReady = true;
  h.f.tm->AskForCoinResupply = true;
  h.f.steps(1);
  h.paint();
  EXPECT_EQ(h.painter.region("offer.yes"), nullptr);
  // The delay runs on engine time, not on the painter's clock, which Hud::paint keeps at 0.
  h.f.seconds(2.1);
  EXPECT_TRUE(h.press("offer.yes"));
  EXPECT_TRUE(h.f.ads->StartAds);
  EXPECT_FALSE(h.f.tm->AdsAsk.showing());
  // Accepting both starts the ad and closes the offer, so the hold on the controls must be gone as
  // well.
  EXPECT_FALSE(h.f.tm->StopControl);
}

TEST(HudArt, APressOnTheTableGoesThroughUnlessAPanelHoldsThePlayer) {
  Hud h;
  h.paint();
  // A point on the open table, away from the buttons, so only a panel's backdrop can take a press
  // there.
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
  // Past the button's max corner and so outside it: the press began on Close, but the menu has to
  // stay open.
  h.painter.pointerUp(close->max + Vec2(40.0f));
  EXPECT_TRUE(h.f.tm->menu);
}

// What is painted after the HUD (the purse-full label, popups) keeps off a
// panel only if the HUD says a panel covers the table: every panel must.
TEST(HudArt, EveryPanelSaysItHoldsThePlayer) {
  struct Case {
    const char* panel;
    std::function<void(Hud&)> open;
  };
  const Case cases[] = {
      {"menu", [](Hud& h) { h.f.tm->OpenMenu(); }},
      {"coins", [](Hud& h) { h.f.tm->OpenCoinsInfo(); }},
      {"prizes", [](Hud& h) { h.f.tm->OpenPrizesMenu(); }},
      {"car", [](Hud& h) { h.f.pi->CarInfoOpen(); }},
      {"how prizes work", [](Hud& h) { h.f.pi->MoreInfoOpen(); }},
      {"quests", [](Hud& h) { h.dq->OpenUI(); }},
  };
  for (const Case& c : cases) {
    Hud h;
    h.f.gm->GameLoaded = true;
    h.paint();
    // Checked before opening, so that the true found afterwards can only come from the panel this
    // case opened.
    EXPECT_FALSE(h.painter.holdsPlayer()) << c.panel;
    c.open(h);
    h.f.steps(1);
    h.paint();
    EXPECT_TRUE(h.painter.holdsPlayer()) << c.panel;
  }
}

// The hint at the front edge sits below the edge, unless the camera brings
// the edge down onto the tap budget's row: then above it, never over the row.
TEST(HudArt, TheFrontEdgeHintKeepsOffTheTapBudgetsRow) {
  // The row spans 812 to 852 on a canvas 960 high.
  const float rowTop = 960.0f - 148.0f, rowBottom = rowTop + 40.0f;  // no banner in this fixture
  for (const float edgeY : {500.0f, 700.0f, 790.0f, 805.0f}) {
    HudFixture f;
    Camera& cam = f.engine.camera();
    // Works backwards from the screen: a world point 10 units along the ray through height edgeY
    // projects back to that height, so each case puts the edge exactly where it wants it.
    const Ray ray = cam.screenPointToRay(Vec2(270.0f, edgeY));
    HudPainter::Refs refs{f.tm, f.sceff, f.gm, f.sound, f.ads, nullptr, nullptr, f.pi, &cam};
    // frontEdge is part of the Refs the painter is built from, which is why this test makes its
    // own painter for each height.
    refs.frontEdge = ray.origin + ray.direction * 10.0f;
    HudPainter painter(refs);
    test::RecordingPainter canvas;
    f.tm->Tutorials.show();
    f.tm->TutGoodSide.show();
    painter.paint(canvas, 0.0, false);
    std::optional<float> top;
    for (std::size_t i = 0; i < canvas.texts.size(); ++i)
      if (canvas.texts[i] == "Pieces won fall here!") top = canvas.textAt[i].y;
    ASSERT_TRUE(top) << edgeY;
    // The hint's line is taken as 22 high. Under an edge at 790 or 805 it would end past 812 and
    // run into the row, so in those cases it has to move above the edge.
    const float bottom = *top + 22.0f;
    // Two spans do not overlap when one ends before the other begins; either side of the row will
    // do.
    EXPECT_TRUE(bottom <= rowTop || *top >= rowBottom) << edgeY << ": " << *top;
    EXPECT_LT(std::abs(*top - edgeY), 70.0f) << edgeY;  // still beside the edge it points at
  }
}

// Esc takes the panels off from the top, one a press, as their close buttons.
TEST(HudArt, EscClosesThePanelOnTopFirst) {
  Hud h;
  h.f.gm->GameLoaded = true;
  h.f.tm->OpenPrizesMenu();
  h.f.pi->CarInfoOpen();
  h.f.steps(1);
  // The car's panel lies over the prizes menu, so the first call must take the panel and leave the
  // menu.
  ASSERT_TRUE(h.painter.closeTopPanel());
  EXPECT_FALSE(h.f.pi->AlreadyOpen());
  EXPECT_TRUE(h.f.tm->PrizesMenu.showing());  // the menu the kind was opened from
  ASSERT_TRUE(h.painter.closeTopPanel());
  EXPECT_FALSE(h.f.tm->PrizesMenu.showing());
  EXPECT_FALSE(h.f.tm->StopControl);
  EXPECT_FALSE(h.painter.closeTopPanel());  // nothing left: the caller opens the menu

  // These two panels are opened one after the other on the same Hud, so the second round also
  // shows that the first left no hold behind.
  for (const auto& open :
       std::vector<std::function<void()>>{[&h] { h.f.tm->OpenCoinsInfo(); }, [&h] { h.dq->OpenUI(); }}) {
    open();
    h.f.steps(1);
    h.paint();
    ASSERT_TRUE(h.painter.holdsPlayer());
    EXPECT_TRUE(h.painter.closeTopPanel());
    // The hold is read after a step and a repaint, when the painter has seen the panel gone.
    h.f.steps(1);
    h.paint();
    EXPECT_FALSE(h.painter.holdsPlayer());
    EXPECT_FALSE(h.f.tm->StopControl);
  }
}

TEST(HudArt, SliderDragSetsTheVolumeWithinAStep) {
  Hud h;
  h.f.tm->OpenMenu();
  h.f.steps(1);
  h.paint();
  const HudPainter::Region* s = h.painter.region("music.slider");
  ASSERT_NE(s, nullptr);
  // The height stays the same throughout, so only the horizontal position matters to the slider.
  const float y = s->centre().y;
  h.painter.pointerDown(Vec2(s->min.x, y));
  h.painter.pointerMove(Vec2(s->min.x + 0.75f * (s->max.x - s->min.x), y));
  h.painter.pointerUp(Vec2(s->max.x + 500.0f, y));  // dragged past the end: full
  h.painter.pointerDown(Vec2(s->min.x + 0.75f * (s->max.x - s->min.x), y));
  h.painter.pointerUp(Vec2(0.0f, y));
  // The second press lands at three quarters of the track and sets 0.75 by itself; lifting the
  // finger at x 0 does not pull the value down.
  EXPECT_NEAR(h.f.tm->SliderBackground.value, 0.75f, 1e-3f);
  h.f.steps(1);
  // The value travels from the slider to the sound component and on to the device within one step.
  EXPECT_NEAR(h.f.sound->bgVolume, 0.75f, 1e-3f);
  EXPECT_NEAR(h.f.device.musicVolume, 0.75f, 1e-3f);
}

TEST(HudArt, TheMenuShowsTheSnowControlOnlyInWinterAndItFlipsTheSwitch) {
  for (bool winter : {true, false}) {
    SCOPED_TRACE(winter ? "winter" : "summer");
    Hud h;
    snow& sn = h.f.gm->gameObject().add<snow>();
    // The flag on SnowUI stands in for the season, so the test does not depend on the date.
    sn.SnowUI.setActive(winter);
    sn.SnowButton.setSprite(sn.On);
    HudPainter::Refs refs{h.f.tm, h.f.sceff,  h.f.gm, h.f.sound,           h.f.ads,
                          h.dq,   h.services, h.f.pi, &h.f.engine.camera()};
    refs.snowFx = &sn;
    // The painter gets its components when it is built, so one that knows the snow replaces the
    // one made by Hud.
    h.painter = HudPainter(refs);
    h.f.tm->OpenMenu();
    h.f.steps(1);
    h.paint();
    EXPECT_EQ(h.canvas.drew("Snow"), winter);
    // In summer the press returns false because no such region is painted.
    EXPECT_EQ(h.press("snow.toggle"), winter);
    // The switch starts on: the winter press turns it off, and in summer it stays on with its
    // sprite unchanged.
    EXPECT_EQ(sn.SnowActive, !winter);
    EXPECT_EQ(sn.SnowButton.sprite, winter ? "SnowOff" : "SnowOn");
    // The menu itself is open in both seasons, so a missing snow control is not just a missing
    // menu.
    EXPECT_NE(h.painter.region("close"), nullptr);
  }
}

}  // namespace
}  // namespace tv
