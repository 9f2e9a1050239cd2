// The ad controller against a scripted network: when offers are raised, what
// each watched video pays, the forced ad for idle players and the big drop.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/scene.h"
#include "engine/audio_backend.h"
#include "engine/engine.h"
#include "fake_ad_network.h"
#include "presentation/audio.h"
#include "presentation/text_manager.h"
#include "services/ads.h"
#include "services/house_ad_network.h"
#include "support/recording_audio.h"
#include "support/temp_dir.h"
#include "table/events.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"
#include "table/layout.h"
#include "table/piece_kinds.h"
#include "table/pieces.h"
#include "table/table_rig.h"
#include "table/trebbia.h"

namespace tv {
namespace {

using test::FakeAdNetwork;

// GameManager, TextManager and FingerTrigger sit on an inactive object, so
// only the test changes the purse, the table count and the idle flag, and the
// offer requests stay where Ads put them.
struct AdsRig {
  Engine engine;
  FakeAdNetwork net;
  test::RecordingAudio device;
  GameManager* gm = nullptr;
  TextManager* tm = nullptr;
  FingerTrigger* ft = nullptr;
  audio* sound = nullptr;
  Ads* ads = nullptr;

  // `ready` sets only the rewarded and forced placements; the banner placement starts out not
  // ready in every rig. The seed goes into the engine's configuration, so two rigs with the same
  // seed draw the same numbers.
  explicit AdsRig(bool ready = true, std::uint64_t seed = 1) : engine(seed1(seed)) {
    engine.log().setStderr(false);
    engine.log().keepRecent(true);
    registerPieceTemplates(engine);
    GameObject& state = engine.create("State");
    state.setActive(false);
    gm = &state.add<GameManager>();
    tm = &state.add<TextManager>();
    ft = &state.add<FingerTrigger>();
    GameObject& services = engine.create("Services");
    sound = &services.add<audio>();
    sound->setBackend(&device);
    ads = &services.add<Ads>();
    ads->gm = gm;
    ads->tm = tm;
    ads->Audio = sound;
    ads->finger = ft;
    ads->network = &net;
    net.ready["rewardedVideo"] = ready;
    net.ready["display"] = ready;
    // 30 coins is above the big drop's 25 and the resupply's 2 and below the wall-up's 45, so time
    // can pass without an offer being raised by accident.
    gm->Coin = 30;  // no offer's condition holds
    gm->CoinsOnTable = 20;
    // The pointers, the placements and the purse are all set before the start handlers run, so Ads
    // never starts on a half-wired rig.
    engine.finishCreation();
    engine.runStartHandlers();
  }
  // The audio component lives in `engine`, which is declared before `device` and so destroyed
  // after it. Detaching the backend here keeps the component from holding a pointer to a recorder
  // that is already gone.
  ~AdsRig() { sound->setBackend(nullptr); }
  static EngineConfig seed1(std::uint64_t s) {
    EngineConfig c;
    c.seed = s;
    return c;
  }

  void seconds(double s) { engine.runSeconds(s); }
  // The engine counts ticks, and a frame is kTicksPerFrame of them. The cast comes first so that
  // the product is 64 bits wide; `n` must not be negative, or it would wrap to a huge count.
  void frames(int n) { engine.runTicks(std::uint64_t(n) * Time::kTicksPerFrame); }
  // The order is big drop, resupply, get all, wall up, the same as the reward numbers 0 to 3 in
  // AdsRicompensa. The expected vectors below rely on it.
  std::vector<bool> requests() const {
    return {tm->AskForBigDrop, tm->AskForCoinResupply, tm->AskForGetAll, tm->AskForWallUp};
  }
  // With the TextManager inactive the flags stay up once raised, so a test that waits for a second
  // offer must lower them itself.
  void clearRequests() { tm->AskForBigDrop = tm->AskForCoinResupply = tm->AskForGetAll = tm->AskForWallUp = false; }
  // Matches any part of the recent log, which works only because the constructor turned keepRecent
  // on.
  bool logged(const std::string& line) { return engine.log().recent().find(line) != std::string::npos; }
};

const std::vector<bool> kNone{false, false, false, false};

TEST(AdsOffers, NoneDuringTheFirst90SecondsWhileTheForcedCountdownRuns) {
  AdsRig r;
  // An empty purse meets the resupply condition from the start, so only the closed gate can hold
  // the offer back. The 20 coins on the table are too many for a big drop.
  r.gm->Coin = 0;
  r.seconds(89.9);
  EXPECT_EQ(r.requests(), kNone);
  EXPECT_TRUE(r.ads->StopAdsAsk);
  // 400 - 89.9 leaves 310.1 s, within 1 of the 310 expected: the forced countdown runs although
  // the offers are still held.
  EXPECT_NEAR(r.ads->ForcedAdTime, 400 - 90, 1);
  r.seconds(0.2);
  EXPECT_EQ(r.requests(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(r.ads->AdsRicompensa, 1);
  // The gate opened and the offer closed it again at once, so the flag reads the same as before
  // the offer.
  EXPECT_TRUE(r.ads->StopAdsAsk);
}

TEST(AdsOffers, EachConditionAndItsEdges) {
  struct Case {
    const char* what;
    int coin, onTable;
    // Seconds the walls still have to stand.
    float wallUp;
    bool getAll, wallUpWait;
    std::vector<bool> raised;
    // The number left in AdsRicompensa. When two offers rise in one frame the higher number stays:
    // big drop (0) with resupply (1) leaves 1, get all (2) with wall up (3) leaves 3.
    int reward;  // -1: none raised
  };
  // The rows sit on both sides of each limit. A big drop needs at most 25 in the purse and 15 on
  // the table, a resupply at most 2 in the purse, and a wall-up 45 to 75 in the purse, at least 40
  // on the table and under 1 s of walls left.
  const Case cases[] = {
      {"big drop", 25, 15, 0, false, false, {true, false, false, false}, 0},
      {"big drop, 16 on the table", 25, 16, 0, false, false, kNone, -1},
      {"big drop, 26 in the purse", 26, 15, 0, false, false, kNone, -1},
      {"resupply and big drop in one frame", 2, 10, 0, false, false, {true, true, false, false}, 1},
      {"resupply alone", 2, 30, 0, false, false, {false, true, false, false}, 1},
      {"resupply, 3 in the purse", 3, 30, 0, false, false, kNone, -1},
      {"get all", 30, 20, 0, true, false, {false, false, true, false}, 2},
      {"get all while the walls are up", 30, 20, 0.5f, true, false, kNone, -1},
      {"wall up at 45", 45, 40, 0.9f, false, false, {false, false, false, true}, 3},
      {"wall up at 75", 75, 60, 0, false, false, {false, false, false, true}, 3},
      {"wall up, 44 in the purse", 44, 40, 0, false, false, kNone, -1},
      {"wall up, 76 in the purse", 76, 40, 0, false, false, kNone, -1},
      {"wall up, 39 on the table", 45, 39, 0, false, false, kNone, -1},
      {"wall up, walls up for 1 s more", 45, 40, 1.0f, false, false, kNone, -1},
      {"wall up, raised less than 150 s ago", 45, 40, 0, false, true, kNone, -1},
      {"get all and wall up together", 50, 40, 0, true, false, {false, false, true, true}, 3},
  };
  for (const Case& c : cases) {
    // A new rig for each row, since an offer closes the gate and would hide the next row's.
    AdsRig r;
    r.seconds(90.1);
    ASSERT_FALSE(r.ads->StopAdsAsk) << c.what;
    r.gm->Coin = c.coin;
    r.gm->CoinsOnTable = c.onTable;
    r.gm->TimeWallUpEffective = c.wallUp;
    r.ads->GetAll = c.getAll;
    r.ads->WallUpWait = c.wallUpWait;
    // The conditions are set between frames, so this single frame sees all of them together and
    // any offers they allow rise at once.
    r.frames(1);
    EXPECT_EQ(r.requests(), c.raised) << c.what;
    EXPECT_FALSE(r.ads->GetAll) << c.what << ": a get-all request is used or dropped";
    if (c.reward >= 0) {
      EXPECT_EQ(r.ads->AdsRicompensa, c.reward) << c.what;
      EXPECT_TRUE(r.ads->StopAdsAsk) << c.what;
    } else {
      EXPECT_FALSE(r.ads->StopAdsAsk) << c.what;
    }
  }
}

// Offers come at about 90.1 s and 240.1 s here: the gate reopens at about 180.1 s, but the
// wall-up's own 150 s run on for another 60.
TEST(AdsOffers, TheGateReopens90SecondsAfterAnOfferAndTheWallUpOfferWaits150) {
  AdsRig r;
  r.seconds(90.1);
  r.gm->Coin = 50;
  r.gm->CoinsOnTable = 40;
  r.frames(1);  // at 90.1 s
  ASSERT_TRUE(r.tm->AskForWallUp);
  r.clearRequests();
  r.seconds(89.8);
  EXPECT_TRUE(r.ads->StopAdsAsk) << "the gate is closed for 90 s";
  r.seconds(0.4);
  EXPECT_FALSE(r.ads->StopAdsAsk) << "and open after them";
  EXPECT_EQ(r.requests(), kNone) << "the wall-up offer waits 150 s even with the gate open";
  // 180.3 + 59.5 is 239.8 s, just short of the 240.1 s at which the wall-up may be raised again;
  // the next half second crosses it.
  r.seconds(59.5);
  EXPECT_EQ(r.requests(), kNone);
  r.seconds(0.5);
  EXPECT_EQ(r.requests(), (std::vector<bool>{false, false, false, true}));
  // Another offer in the meantime does not hold the gate open.
  r.clearRequests();
  // With 2 coins and 40 on the table only the resupply condition holds. The second wall-up offer
  // closed the gate until about 330.1 s, so nothing is due at 329.8 s and the resupply is there by
  // 330.8 s.
  r.gm->Coin = 2;
  r.seconds(89.5);
  EXPECT_EQ(r.requests(), kNone);
  r.seconds(1);
  EXPECT_EQ(r.requests(), (std::vector<bool>{false, true, false, false}));
}

TEST(AdsOffers, AGetAllRequestThatCannotBeOfferedIsDroppedNotKept) {
  struct Case {
    const char* what;
    bool ready;
    double wait;  // seconds before the request
    float wallUp;
  };
  // Each row leaves exactly one obstacle in the way of the request: the gate, the missing video or
  // the standing walls.
  const Case cases[] = {
      {"gate closed in the first 90 s", true, 10, 0}, {"no video ready", false, 95, 0}, {"walls up", true, 95, 2}};
  for (const Case& c : cases) {
    AdsRig r(c.ready);
    r.seconds(c.wait);
    r.gm->TimeWallUpEffective = c.wallUp;
    r.ads->GetAll = true;
    r.frames(1);
    EXPECT_FALSE(r.ads->GetAll) << c.what;
    // Every obstacle is then removed and 100 s pass, longer than the 90 s gate. A request that had
    // merely been kept would surface in that time.
    r.gm->TimeWallUpEffective = 0;
    r.net.ready["rewardedVideo"] = true;
    r.seconds(100);
    EXPECT_FALSE(r.tm->AskForGetAll) << c.what;
  }
}

TEST(AdsOffers, DeclineClosesTheGateLikeAnOffer) {
  AdsRig r;
  r.seconds(90.1);
  // No offer is up at this point, yet declining still closes the open gate until about 180.1 s.
  // The empty purse is therefore ignored at 179.6 s and answered by 180.6 s.
  r.ads->NoAds();
  r.gm->Coin = 0;
  r.seconds(89.5);
  EXPECT_EQ(r.requests(), kNone);
  r.seconds(1);
  EXPECT_TRUE(r.tm->AskForCoinResupply);
}

// Raises offer `reward`, accepts it and ends the video with `result`.
struct Watch {
  AdsRig r;
  int coinBefore = 0;
  // With `readyWhenAccepted` false the video is withdrawn between the offer and the accept, and
  // comes back only after 30 frames of waiting. Both paths end with one video shown, played for 15
  // s and closed with `result`.
  Watch(int reward, AdResult result, bool readyWhenAccepted = true) : r(true) {
    r.seconds(90.1);
    // Both arrays are indexed by reward, and each pair meets that offer's condition alone. Reward
    // 2 keeps the neutral 30 and 20, because it is raised by the GetAll flag.
    const int coin[] = {20, 1, 30, 50};
    const int onTable[] = {10, 30, 20, 40};
    r.gm->Coin = coin[reward];
    r.gm->CoinsOnTable = onTable[reward];
    r.ads->GetAll = reward == 2;
    r.frames(1);
    EXPECT_EQ(r.ads->AdsRicompensa, reward);
    // Taken after the offer and before the video, so the tests can tell what the video itself
    // paid.
    coinBefore = r.gm->Coin;
    if (!readyWhenAccepted) {
      r.net.ready["rewardedVideo"] = false;
      // One frame lets Ads run with the video gone before the player accepts.
      r.frames(1);
    }
    r.ads->StartAdButton();
    if (!readyWhenAccepted) {
      EXPECT_TRUE(r.net.shown.empty()) << "nothing to show yet";
      r.frames(30);
      EXPECT_TRUE(r.ads->StartAds) << "the accepted offer waits for its video";
      r.net.becomeReady("rewardedVideo");
      r.frames(1);
    }
    EXPECT_EQ(r.net.shown, std::vector<std::string>{"rewardedVideo"});
    r.seconds(15);
    r.net.end("rewardedVideo", result);
    // The result is delivered between frames, so one frame is run for Ads to act on it.
    r.frames(1);
  }
};

TEST(AdsRewards, AWatchedVideoPaysItsRewardOnceAndNothingForSkippedOrFailed) {
  struct Case {
    AdResult result;
    bool paid;
  };
  for (const Case& c :
       {Case{AdResult::Finished, true}, Case{AdResult::Skipped, false}, Case{AdResult::Failed, false}}) {
    // Three results, four rewards and two moments of readiness make 24 runs, each on a rig of its
    // own.
    for (int reward = 0; reward < 4; ++reward) {
      for (bool late : {false, true}) {
        Watch w(reward, c.result, !late);
        AdsRig& r = w.r;
        const std::string what = std::string(adResultName(c.result)) + ", reward " + std::to_string(reward) +
                                 (late ? ", video ready after the accept" : "");
        r.frames(30);  // a second look: nothing is paid twice
        const int coins = r.gm->Coin - w.coinBefore;
        EXPECT_EQ(coins, c.paid && reward == 1 ? 15 : 0) << what;
        // The GameManager is inactive and does not count these times down, so they can be compared
        // exactly with 30.
        EXPECT_EQ(r.gm->GetAllTime, c.paid && reward == 2 ? 30.0f : 0.0f) << what;
        EXPECT_EQ(r.gm->TimeWallUpEffective, c.paid && reward == 3 ? 30.0f : 0.0f) << what;
        const bool drop = c.paid && reward == 0;
        // 50 pieces at one every 0.05 s take 2.5 s. About half a second has passed since the video
        // ended, so a drop that was paid is still under way.
        EXPECT_EQ(r.ads->StartBigCoinDrop || r.ads->actualBigDropCoins > 0, drop) << what;
        EXPECT_EQ(r.device.count("megacoinshower"), drop ? 1u : 0u) << what;
        EXPECT_EQ(r.device.count("adfinished"), c.paid ? 1u : 0u) << what;
        EXPECT_FALSE(r.ads->StartAds) << what;
        EXPECT_TRUE(r.ads->StopAdsAsk) << what;
        EXPECT_EQ(r.logged("Ad Vista tutta"), c.paid) << what;
        EXPECT_EQ(r.logged("Ad Skippata"), c.result == AdResult::Skipped) << what;
        EXPECT_EQ(r.logged("The ad did not finish due to an error."), c.result == AdResult::Failed) << what;
        EXPECT_EQ(r.net.timesShown("rewardedVideo"), 1u) << what;
      }
    }
  }
}

TEST(AdsForced, WaitsForAnIdlePlayerAndAReadyPlacementThenPays10) {
  AdsRig r(false);
  r.net.ready["rewardedVideo"] = false;
  r.seconds(400.5);
  EXPECT_TRUE(r.net.shown.empty());
  EXPECT_TRUE(r.logged("In attesa della pubblicità forzata"));
  r.net.ready["display"] = true;
  // The placement is ready for these 30 s, so only the player's activity holds the ad back.
  r.seconds(30);
  EXPECT_TRUE(r.net.shown.empty()) << "the player is playing";
  EXPECT_EQ(r.ads->ForcedAdTime, r.ads->ForcedAdTimeRef) << "the countdown is held while the ad waits";
  r.ft->IsAFK = true;
  // The forced ad has just over half a second to appear once the player is idle.
  r.seconds(0.55);
  ASSERT_EQ(r.net.shown, std::vector<std::string>{"display"});
  EXPECT_TRUE(r.logged("Mostro pubblicità forzata"));
  const int before = r.gm->Coin;
  r.net.end("display", AdResult::Finished);
  r.frames(1);
  EXPECT_EQ(r.gm->Coin, before + 10);
  EXPECT_EQ(r.device.count("adfinished"), 1u);
  EXPECT_TRUE(r.logged("Ad Obbligatoria Vista tutta"));
  // The next one a full cycle later, not while the first one waited.
  r.net.ready["display"] = true;
  // The countdown starts again when the ad is shown. Had it run during the 30 s of waiting, the
  // second ad would fall due about 30 s early and show up within these 398 s.
  r.seconds(398);
  EXPECT_EQ(r.net.shown.size(), 1u);
  r.seconds(3);
  EXPECT_EQ(r.net.shown.size(), 2u);
}

TEST(AdsForced, ASkippedForcedAdPaysNothing) {
  AdsRig r;
  r.ft->IsAFK = true;
  r.net.ready["rewardedVideo"] = false;
  r.seconds(400.5);
  ASSERT_EQ(r.net.shown, std::vector<std::string>{"display"});
  const int before = r.gm->Coin;
  r.net.end("display", AdResult::Skipped);
  // A second frame gives a late payment the chance to show itself.
  r.frames(2);
  EXPECT_EQ(r.gm->Coin, before);
  EXPECT_EQ(r.device.count("adfinished"), 0u);
}

TEST(AdsForced, AWatchedRewardedVideoPostponesTheForcedAdByAFullCycle) {
  Watch w(1, AdResult::Finished);  // ends at about 106 s
  AdsRig& r = w.r;
  // With the player idle and the placement ready, the countdown alone decides when the ad comes.
  r.ft->IsAFK = true;
  EXPECT_EQ(r.ads->ForcedAdTime, 400);
  r.net.ready["display"] = true;
  // Counted from the start, the forced ad would be due about 294 s into this wait; counted from
  // the video's end, it is due 400 s after it.
  r.seconds(398);
  EXPECT_EQ(r.net.timesShown("display"), 0u) << "not at 400 s from the start";
  r.seconds(3);
  EXPECT_EQ(r.net.timesShown("display"), 1u);
}

TEST(AdsBanner, ShownOnceItsPlacementIsReady) {
  AdsRig r;
  r.seconds(3);
  EXPECT_TRUE(r.net.banners.empty());
  r.net.ready["BannerBasso"] = true;
  // Readiness is noticed a little later, not in the same instant, so the banner gets 0.6 s.
  r.seconds(0.6);
  EXPECT_EQ(r.net.banners, std::vector<std::string>{"BannerBasso"});
  r.seconds(10);
  EXPECT_EQ(r.net.banners.size(), 1u) << "requested once per run";
  // Ads must hand its own game id to the network, and with test mode off.
  EXPECT_EQ(r.net.gameId, r.ads->gameId);
  EXPECT_FALSE(r.net.testMode);
}

TEST(AdsBigDrop, ThePieceTableByItsTwoDraws) {
  struct Case {
    int a, b;
    const char* piece;
  };
  // The first draw picks a band and the second a piece within it. With 30 first, a second draw of
  // 2, 3 or 4 gives Coin50xp, Coin10xp or Coin. Neighbouring rows such as 10 and 11, or 50 and 51,
  // pin the edges of a band.
  const Case cases[] = {
      {10, 0, "Coin"},           {11, 0, "Coin5xp"},        {50, 1, "Coin20xp"},       {30, 2, "Coin50xp"},
      {30, 3, "Coin10xp"},       {30, 4, "Coin"},           {51, 0, "Coin"},           {71, 0, "CoinGS"},
      {80, 1, "CoinWall"},       {90, 2, "CoinShower"},     {90, 3, "Coin100xp"},      {90, 9, "Coin"},
      {98, 3, "Mietitrebbia3"},  {98, 6, "Mietitrebbia2"},  {98, 7, "Coin"},           {99, 0, "Coin"},
      {130, 0, "Imballatrice3"}, {130, 1, "Imballatrice2"}, {130, 3, "Fienile2"},      {130, 4, "Fienile2"},
      {130, 5, "Fienile1"},      {130, 6, "Fienile1"},      {130, 7, "Coin"},          {150, 0, "Car3"},
      {150, 3, "Trattore1"},     {150, 4, "Coin"},          {187, 0, "Coin"},          {187, 3, "Mietitrebbia2"},
      {187, 4, "Mietitrebbia1"}, {187, 8, "Coin"},          {250, 0, "CoinCombine"},   {250, 9, "CoinCombine"},
      {280, 0, "Car1"},          {280, 3, "Trattore3"},     {290, 0, "Imballatrice1"}, {290, 3, "Fienile3"},
      {290, 5, "Coin"},          {600, 0, "Coin"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Ads::BigDropPiece(c.a, c.b), c.piece) << c.a << "," << c.b;
    // A name the piece table does not know could not be dropped, so the spelling is checked as
    // well.
    EXPECT_NE(pieceKindByName(c.piece), nullptr) << c.piece;
  }
}

TEST(AdsBigDrop, TheDrawnAreaLandsOnTheTableInFrontOfThePusher) {
  // Ahead of the blade's furthest normal reach, a coin's radius inside the
  // front edge and the sides.
  using namespace layout;
  const float radius = 0.5f;
  // The two ends of each drawn range and its middle: 8.2 lies halfway between -0.3 and 16.7.
  for (float x : {-0.3f, 8.2f, 16.7f})
    for (float z : {-7.0f, 0.0f, 7.0f}) {
      const Vec3 p = Ads::BigDropPoint(x, z);
      EXPECT_GE(p.x, kHarvesterStrokeEndX + kBladeReach + radius) << x << "," << z;
      EXPECT_LT(p.x, kFrontX - radius) << x << "," << z;
      EXPECT_LT(std::abs(p.z), kHalfWidth - radius) << x << "," << z;
      EXPECT_GT(p.y, kTopY);
    }
  EXPECT_LT(Ads::BigDropPoint(-0.3f, 0).x, Ads::BigDropPoint(16.7f, 0).x) << "the front stays the front";
}

TEST(AdsBigDrop, FiftyPiecesAtMostOnePerFrameMostlyCoins) {
  AdsRig r(true, 7);
  r.ads->StartBigCoinDrop = true;
  // Ids of the pieces met so far. A piece is counted in the frame it first appears, so one that is
  // destroyed later still counts towards the 50.
  std::set<std::uint64_t> seen;
  int coins = 0, frames = 0;
  // The flag drives the loop, `seen.empty()` keeps it going until a piece has appeared, and the
  // cap of 1000 frames ends a drop that never finishes.
  while ((r.ads->StartBigCoinDrop || seen.empty()) && frames < 1000) {
    r.frames(1);
    ++frames;
    int fresh = 0;
    for (auto& o : r.engine.objects()) {
      // The insert comes last in the condition, so only live pieces enter the set; other objects
      // are passed over before it.
      if (o->destroyed() || !pieceKindByTag(o->tag()) || !seen.insert(o->id()).second) continue;
      ++fresh;
      coins += o->tag() == "Coin";
      const Vec3 p = o->position();
      // The small margin allows for float rounding at the edges of the area.
      EXPECT_GT(p.x, layout::kBigDropMinX - 1e-4f);
      EXPECT_LT(p.x, layout::kBigDropMaxX + 1e-4f);
      EXPECT_LE(std::abs(p.z), layout::kBigDropHalfZ + 1e-4f);
    }
    EXPECT_LE(fresh, 1) << "frame " << frames;
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(r.ads->actualBigDropCoins, 0);
  EXPECT_GE(coins, 40);
  // 50 pieces, one every 0.05 s, at 60 frames a second: every third or fourth frame.
  EXPECT_GE(frames, 150);
  // 50 times 0.05 s is 2.5 s, or 150 frames. If rounding makes each piece wait for a fourth frame,
  // it is 200.
  EXPECT_LE(frames, 200);
}

TEST(AdsBigDrop, ASeedReplaysTheDrop) {
  auto drop = [](std::uint64_t seed) {
    AdsRig r(true, seed);
    r.ads->StartBigCoinDrop = true;
    // The drop takes at most about 3.3 s, so all of it falls within these 4 s.
    r.seconds(4);
    std::vector<std::string> out;
    for (auto& o : r.engine.objects())
      if (pieceKindByTag(o->tag())) out.push_back(o->tag() + "@" + std::to_string(o->position().z));
    return out;
  };
  // The strings hold tag and position in object order, so the same seed must repeat the pieces,
  // their sequence and their movement.
  EXPECT_EQ(drop(3), drop(3));
  EXPECT_NE(drop(3), drop(4));
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(AdsBigDrop, OnTheRealTableThePiecesLandOnItAndHardlyAnyRollOffTheSides) {
  std::int64_t lost = 0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    tabletest::TableScene t(seed);
    t.scene.trebbia->Speed = 0;  // the pile lies still: only the drop moves it
    t.scene.ads->StartBigCoinDrop = true;
    // The last piece falls after at most 200 frames, about 3.3 s; the rest of the 8 s lets the
    // pile settle before it is counted.
    t.engine.runSeconds(8);
    EXPECT_FALSE(t.scene.ads->StartBigCoinDrop);
    EXPECT_GE(t.counter(kEntered), 50) << seed;  // a collected shower coin adds its shower
    lost += t.counter(kLost);
    // Landing near the front edge some go straight over it: they are won.
    EXPECT_GE(std::int64_t(t.piecesOnTable()), 40) << seed;
    t.expectAccounted();
  }
  // A piece landing on its edge may still roll away now and then.
  EXPECT_LE(lost, 3) << "of 300 pieces";
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// The whole cycle on the game's own scene and house ads, as a headless run
// plays it: a purse run low raises the resupply offer once the first 90 s are
// over, the HUD opens it, and the accepted video plays its 15 s and pays 15.
TEST(AdsCycle, ALowPurseOffersAResupplyAfter90SecondsAndTheWatchedCardPays15) {
  test::TempDir dir;
  Engine e;
  e.log().setStderr(false);
  // Set before the scene is built, so that what the scene reads and writes under the data
  // directory stays in the temporary one.
  e.platform().setDataDir(dir.path.string());
  HouseAdSettings settings;
  // Every request is filled and none fails, which takes chance out of the cycle.
  settings.fillRate = 1;
  settings.failureRate = 0;
  HouseAdNetwork net(settings, &e.log());
  SceneServices services;
  services.ads = &net;
  Scene s = buildScene(e, services);
  e.runStartHandlers();
  s.trebbia->Speed = 0;
  s.gm->TimeNextCoin = s.gm->nextCoinTime = 100000;  // no refill: only the ad changes the purse
  s.gm->Coin = 2;
  e.runSeconds(89);
  EXPECT_FALSE(s.tm->AdsAsk.showing());
  // 89 + 1.2 is 90.2 s, just past the opening of the gate.
  e.runSeconds(1.2);
  ASSERT_TRUE(s.tm->AdsAsk.showing());
  EXPECT_EQ(s.tm->AdsAsk.sprite, "AdCoinResupply");
  EXPECT_TRUE(s.tm->StopControl);
  e.runSeconds(2.1);
  ASSERT_TRUE(s.tm->AdsAskYes.showing()) << "the accept control after its delay";
  s.ads->StartAdButton();
  // Accepting and closing the menu are two steps: the first asks for the video, the second gives
  // the controls back to the player.
  s.tm->ActivateAdsMenu();
  EXPECT_FALSE(s.tm->StopControl);
  e.runSeconds(0.1);
  ASSERT_TRUE(net.card().has_value());
  EXPECT_DOUBLE_EQ(net.card()->length, 15);
  // 0.1 + 14.8 puts the card at about 14.9 of its 15 s, so nothing is paid yet; the next 0.3 s
  // take it past the end and the purse from 2 to 17.
  e.runSeconds(14.8);
  EXPECT_EQ(s.gm->Coin, 2) << "not before the end";
  e.runSeconds(0.3);
  EXPECT_EQ(s.gm->Coin, 17);
  e.runSeconds(30);
  EXPECT_EQ(s.gm->Coin, 17) << "paid once";
}

}  // namespace
}  // namespace tv
