// The prize collection's panels in the game's own scene: the bonus texts from
// the live state, selling, one panel at a time and the first-prize tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "persistence/save_game_fixture.h"
#include "presentation/text_manager.h"
#include "progression/prizes_info.h"
#include "table/table_rig.h"

namespace tv {
namespace {

using tabletest::TableScene;
using K = PrizesInfo::Kind;

struct Prizes : TableScene {
  PrizesInfo& pi;
  // Marks the first-prize tutorial as already seen. Otherwise the counters that tests fill by hand
  // would open it on the next step and set the modal flag.
  Prizes() : pi(*scene.pi) { gm().TutPrizesInfo = true; }
  void step() { engine.runSteps(1); }
  // The kind's three tiers at `level` each, so the next step gives it that level.
  void own(K k, int level) {
    // All three tiers are filled because the level follows the lowest of them. prizeKindOf() turns
    // the panel's kind into the number the counters are indexed by, and the two must not be mixed.
    for (int t = 1; t <= 3; ++t) gm().prizeCounter(PrizesInfo::prizeKindOf(k), t) = level;
  }
  std::string bonus(K k) {
    // A panel does not open while another one is showing, so a second call in the same scene would
    // read a stale text without this.
    pi.CloseAllInfo();
    switch (k) {
      case K::CarPanel: pi.CarInfoOpen(); break;
      case K::BarnPanel: pi.BarnInfoOpen(); break;
      case K::BalerPanel: pi.BalerInfoOpen(); break;
      case K::CombinePanel: pi.CombineInfoOpen(); break;
      case K::TractorPanel: pi.TractorInfoOpen(); break;
      // The plow is the remaining kind, and its panel is opened by AratroInfoOpen().
      default: pi.AratroInfoOpen(); break;
    }
    // Gives the game a step to turn counters changed by own() into a level before the text is
    // read.
    step();
    return pi.kinds[k].Text.text;
  }
};

TEST(PrizePanels, EachBonusTextShowsTheLiveValueInBothLanguages) {
  struct Case {
    K kind;
    const char* lang;
    const char* level0;
    const char* level6;
  };
  // The texts are compared whole, so any change of wording or punctuation must be made here too.
  // The second value is the base moved by six levels: the plow's 25% and 5% gain 2 each per level
  // and reach 37% and 17%, the barn's 300 seconds lose 5 per level and reach 270, and the
  // combine's 20 minutes fall to 14.
  const Case cases[] = {
      {K::PlowPanel, "ITA",
       "Ogni livello aumenta del 2% lo spawn di rari e leggendari. Attualmente 25% possibilità di rari e 5% "
       "leggendari.",
       "Ogni livello aumenta del 2% lo spawn di rari e leggendari. Attualmente 37% possibilità di rari e 17% "
       "leggendari."},
      {K::PlowPanel, "ENG",
       "Every level add 2% more chance of spawn rare and legendary. At the moments 25% chance of rare and 5% of "
       "legendary.",
       "Every level add 2% more chance of spawn rare and legendary. At the moments 37% chance of rare and 17% of "
       "legendary."},
      {K::CarPanel, "ITA",
       "Ogni livello aumenta di 2 secondi la durata del muro. Al momento i muri rimangono alzati per 10 secondi.",
       "Ogni livello aumenta di 2 secondi la durata del muro. Al momento i muri rimangono alzati per 22 secondi."},
      {K::CarPanel, "ENG",
       "Every level add 2 seconds to the wall. At the moments the wall remains raised for 10 seconds.",
       "Every level add 2 seconds to the wall. At the moments the wall remains raised for 22 seconds."},
      {K::BarnPanel, "ITA",
       "Ogni livello abbassa di 5 secondi l'apparizione di nuovi premi. Attualmente i premi appaiono ogni 300 secondi",
       "Ogni livello abbassa di 5 secondi l'apparizione di nuovi premi. Attualmente i premi appaiono ogni 270 secondi"},
      {K::BarnPanel, "ENG",
       "Every level remove 5 seconds to the Prize spawn timer. At the moments Prize spawn every 300 seconds.",
       "Every level remove 5 seconds to the Prize spawn timer. At the moments Prize spawn every 270 seconds."},
      {K::BalerPanel, "ITA",
       "Le imballatrici aumentano di 2 per livello i gettoni accumulabili. Attualmente puoi accumulare massimo 30 "
       "gettoni.",
       "Le imballatrici aumentano di 2 per livello i gettoni accumulabili. Attualmente puoi accumulare massimo 42 "
       "gettoni."},
      {K::BalerPanel, "ENG",
       "Baler increases by 2 every level the maximum coins accumulable. At the moments you can store max 30 coins.",
       "Baler increases by 2 every level the maximum coins accumulable. At the moments you can store max 42 coins."},
      {K::CombinePanel, "ITA",
       "Abbassa di un minuto per livello il tempo per ricevere gettoni quando non giochi, attualmente ogni 20 minuti "
       "un gettone.",
       "Abbassa di un minuto per livello il tempo per ricevere gettoni quando non giochi, attualmente ogni 14 minuti "
       "un gettone."},
      {K::CombinePanel, "ENG",
       "Decreases one minute per level the time necessary for receive coins while offline, right now 20 minute for "
       "every coin.",
       "Decreases one minute per level the time necessary for receive coins while offline, right now 14 minute for "
       "every coin."},
      {K::TractorPanel, "ITA",
       "Diminuisce di 2 secondi per livello il tempo necessario per ricevere gettoni, attualmente un gettone ogni 10 "
       "secondi.",
       "Diminuisce di 2 secondi per livello il tempo necessario per ricevere gettoni, attualmente un gettone ogni -2 "
       "secondi."},
      {K::TractorPanel, "ENG",
       "Decreases 2 seconds per level the time necessary for receive new coin, right now one coin every 10 seconds.",
       "Decreases 2 seconds per level the time necessary for receive new coin, right now one coin every -2 seconds."},
  };
  for (const Case& c : cases) {
    Prizes s;
    // Overrides the language chosen by the start handler, so it has to come after the fixture is
    // built and before a panel is opened.
    s.pi.lang = c.lang;
    EXPECT_EQ(s.bonus(c.kind), c.level0);
    // The level is raised in the same scene that has just shown level 0, so a text built once and
    // kept would fail the next check.
    s.own(c.kind, 6);
    EXPECT_EQ(s.bonus(c.kind), c.level6);
    EXPECT_EQ(s.pi.kinds[c.kind].Q3.text, "6");
  }
  // The car's value is kept, and follows the base value.
  Prizes s;
  // At level 0 nothing is added to the base, and 12.9 becomes 12: the fraction is dropped, not
  // rounded.
  s.gm().WallUpTime = 12.9f;
  s.bonus(K::CarPanel);
  EXPECT_FLOAT_EQ(s.pi.WallUp, 12.0f);
}

TEST(PrizePanels, ASaleTakesOnePrizeAndPaysItsTierAndTheLevelFallsOnTheNextStep) {
  struct Case {
    int tier;
    int count;
    int left, paid;
  };
  // One sale takes a single prize and pays 5, 10 or 20 coins for tiers 1, 2 and 3, so a count of 4
  // leaves 3. A count of zero or below sells nothing, pays nothing and is left as it was.
  const Case cases[] = {{1, 0, 0, 0}, {1, 1, 0, 5}, {2, 1, 0, 10}, {3, 1, 0, 20}, {3, 4, 3, 20}, {2, -2, -2, 0}};
  for (const Case& c : cases) {
    Prizes s;
    s.own(K::BarnPanel, 1);
    const int kind = PrizesInfo::prizeKindOf(K::BarnPanel);
    s.gm().prizeCounter(kind, c.tier) = c.count;
    // Brings the level in line with the counters before it is noted, so that a later change can
    // come only from the sale.
    s.step();
    // No step runs between this reading and the coin check, so coins that the game hands out over
    // time cannot blur the amount paid.
    const int coin0 = s.gm().Coin, level0 = s.gm().prizeLevel(kind);
    s.pi.Sell(K::BarnPanel, c.tier);
    EXPECT_EQ(s.gm().prizeCounter(kind, c.tier), c.left) << c.tier << "/" << c.count;
    EXPECT_EQ(s.gm().Coin - coin0, c.paid) << c.tier << "/" << c.count;
    EXPECT_EQ(s.gm().prizeLevel(kind), level0) << "the level changed before the step";
    s.step();
    // The other two tiers hold 1 and the level is the lowest of the three. With 3 left it is
    // min(3, 1) = 1, after selling the only prize it is 0, and a count of -2 gives -2.
    EXPECT_EQ(s.gm().prizeLevel(kind), std::min(c.left, 1));
  }
  // Each of the eighteen console operations sells its own kind and tier.
  Prizes s;
  // The stems must stand in the order of PrizesInfo::Kind, because the loop index is cast to a
  // kind further down.
  const char* stems[] = {"SellCar", "SellBarn", "SellBaler", "SellCombine", "SellTractor", "SellPlow"};
  for (int k = 0; k < PrizesInfo::kKinds; ++k) {
    for (int t = 1; t <= 3; ++t) {
      // Every counter goes back to 1 before each operation, so the sale made by the previous one
      // cannot hide or fake a result.
      for (int kind = 0; kind < 6; ++kind)
        for (int tier = 1; tier <= 3; ++tier) s.gm().prizeCounter(kind, tier) = 1;
      const std::string op = std::string(stems[k]) + "Q" + std::to_string(t);
      Reflector r;
      s.pi.reflect(r);
      std::optional<Value> result;
      std::string why;
      // An assertion and not an expectation, since the next line dereferences the operation that
      // was found.
      ASSERT_NE(r.findOp(op), nullptr) << op;
      ASSERT_TRUE(r.findOp(op)->call({}, result, why)) << why;
      // Looks at all eighteen counters, not just the one sold: exactly the operation's own kind
      // and tier may drop to 0.
      for (int kind = 0; kind < 6; ++kind)
        for (int tier = 1; tier <= 3; ++tier)
          EXPECT_EQ(s.gm().prizeCounter(kind, tier), kind == PrizesInfo::prizeKindOf(K(k)) && tier == t ? 0 : 1) << op;
    }
  }
}

TEST(PrizePanels, ASalePassesThePurseCapAndOnlyTheHardLimitHoldsIt) {
  Prizes s;
  s.gm().Coin = s.gm().PurseCap();
  // Two prizes, one for each of the two sales below.
  s.gm().prizeCounter(PrizesInfo::prizeKindOf(K::CarPanel), 3) = 2;
  s.pi.Sell(K::CarPanel, 3);
  s.step();
  EXPECT_EQ(s.gm().Coin, s.gm().PurseCap() + 20);
  // 99990 plus 20 gives 100010 right after the sale, because selling itself does not clamp. The
  // following step brings it down to 99999.
  s.gm().Coin = 99990;
  s.pi.Sell(K::CarPanel, 3);
  EXPECT_EQ(s.gm().Coin, 100010);
  s.step();
  EXPECT_EQ(s.gm().Coin, 99999);
}

TEST(PrizePanels, OnePanelAtATime) {
  Prizes s;
  s.pi.CarInfoOpen();
  EXPECT_TRUE(s.pi.AlreadyOpen());
  // The car's panel is showing, so this call and the next are ignored rather than replacing it.
  s.pi.BarnInfoOpen();
  s.pi.MoreInfoOpen();
  EXPECT_FALSE(s.pi.kinds[K::BarnPanel].Obj.showing());
  EXPECT_FALSE(s.pi.ObjMoreInfo.showing());
  EXPECT_EQ(s.pi.kinds[K::CarPanel].Img.sprite, "Car");  // the English artwork
  s.pi.CloseAllInfo();
  EXPECT_FALSE(s.pi.AlreadyOpen());
  s.pi.lang = "ITA";
  s.pi.AratroInfoOpen();
  EXPECT_EQ(s.pi.kinds[K::PlowPanel].Img.sprite, "PlowITA");
  s.pi.CloseAllInfo();
  s.pi.MoreInfoOpen();
  EXPECT_TRUE(s.pi.ObjMoreInfo.showing());
  // A reference into the live panel, so the Italian checks must all come before the panel is
  // opened again in English, which rewrites the text.
  const std::string& it = s.pi.MoreInfoText.text;
  // Four breaks with none at the end make five lines in Italian. The English text has three
  // breaks, so four lines.
  EXPECT_EQ(std::count(it.begin(), it.end(), '\n'), 4);
  EXPECT_EQ(it.substr(0, 27), "Scopo del gioco accumulare ");
  EXPECT_NE(it.back(), '\n');
  s.pi.CloseAllInfo();
  s.pi.lang = "ENG";
  s.pi.MoreInfoOpen();
  const std::string& en = s.pi.MoreInfoText.text;
  EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), 3);
  EXPECT_EQ(en.substr(en.size() - 20), "buttons on the left.");
  // No panel of the collection touches the modal flag.
  EXPECT_FALSE(s.scene.tm->StopControl);
}

TEST(PrizePanels, TheFirstPrizeOpensTheTutorialOncePerSavedGame) {
  Prizes s;
  // Undoes the fixture's setting to get a game whose tutorial has not been shown. The step that
  // follows proves that the cleared flag alone opens nothing without a prize.
  s.gm().TutPrizesInfo = false;
  s.step();
  EXPECT_FALSE(s.pi.TutPrizes.showing());
  GameObject* prize = s.spawn("Trattore1", Vec3(0, 40, 0));
  // Hands the prize straight to the win handler instead of letting it fall. The tutorial appears
  // only on the step after, when the new count is noticed.
  s.gm().WinTrigger(*prize);
  s.step();
  EXPECT_TRUE(s.pi.TutPrizes.showing());
  // The flag is set as the tutorial opens, not when it is closed, so a game saved in between will
  // not show it again.
  EXPECT_TRUE(s.gm().TutPrizesInfo);
  EXPECT_TRUE(s.scene.tm->StopControl) << "taps still drop coins under the tutorial";
  EXPECT_EQ(s.pi.TutPrizesImage.sprite, "TutPrizesEng");
  s.pi.CloseTutorialsPrizes();
  EXPECT_FALSE(s.pi.TutPrizes.showing());
  EXPECT_FALSE(s.scene.tm->StopControl);
  // A prize of another kind, so the tutorial is tied to the first prize of the game and not to the
  // first of each kind.
  s.gm().WinTrigger(*s.spawn("Car2", Vec3(0, 40, 0)));
  s.step();
  EXPECT_FALSE(s.pi.TutPrizes.showing());
}

// The tutorial's flag goes with the saved game: a game loaded with it shows
// no tutorial, a new game in a fresh directory shows it after its first prize.
TEST(PrizePanels, TheTutorialFlagIsKeptWithTheSave) {
  testing::TempDir dir;
  // Builds a saved game over the given directory with a hand-wired PrizesInfo. gm and tm must be
  // set before creation finishes and the game starts. The returned pointer belongs to the engine
  // inside the SaveGame, so it is valid only as long as the first half of the pair is kept.
  auto game = [](const std::filesystem::path& at) {
    auto g = std::make_unique<testing::SaveGame>(at, testing::kNoon);
    PrizesInfo& pi = g->engine.create("Prizes").add<PrizesInfo>();
    pi.gm = g->gm;
    pi.tm = g->tm;
    g->engine.finishCreation();
    g->start();
    return std::pair{std::move(g), &pi};
  };
  {
    auto [g, pi] = game(dir.path());
    g->gm->prizeCounter(0, 1) = 1;
    g->engine.runSteps(1);
    ASSERT_TRUE(pi->TutPrizes.showing());
    // Saved after the step that opened the tutorial, when the flag is already true. Saving before
    // it would store false.
    g->sgs->SaveAll();
  }
  {
    auto [g, pi] = game(dir.path());
    EXPECT_TRUE(g->gm->TutPrizesInfo);
    // The prize came back as well, so the condition that opened the tutorial in the first run
    // still holds, and the flag alone keeps it closed on the next step.
    EXPECT_EQ(g->gm->prizeCounter(0, 1), 1);
    g->engine.runSteps(1);
    EXPECT_FALSE(pi->TutPrizes.showing());
  }
  {
    // A directory without a save starts with the flag unset. Another kind and tier are used, so
    // any first prize will do.
    testing::TempDir fresh("-fresh");
    auto [g, pi] = game(fresh.path());
    g->gm->prizeCounter(3, 2) = 1;
    g->engine.runSteps(1);
    EXPECT_TRUE(pi->TutPrizes.showing());
  }
}

TEST(PrizePanels, TheLanguageComesFromTheSystem) {
  for (const auto& [system, lang] :
       {std::pair{"Italian", "ITA"}, std::pair{"English", "ENG"}, std::pair{"German", "ENG"}}) {
    Engine e;
    e.log().setStderr(false);
    e.platform().setSystemLanguage(system);
    PrizesInfo& pi = e.create("HUD").add<PrizesInfo>();
    // Checked before the start handler runs, because Italian is only the initial value. The
    // handler then chooses from the system's language, and one that is neither Italian nor
    // English, such as German, gets English.
    EXPECT_EQ(pi.lang, "ITA") << "from construction";
    e.finishCreation();
    e.runStartHandlers();
    EXPECT_EQ(pi.lang, lang) << system;
  }
}

}  // namespace
}  // namespace tv
