/*
 * Each frame lets the ad network deliver its callbacks, then refreshes the ready flag, advances a
 * running coin drop and decides whether an offer may be raised. Raising one sets a request flag in
 * the TextManager and puts the reward's number in AdsRicompensa. Accepting sets StartAds, which
 * shows the video now or once it is ready, and only a finished video pays. StopAdsAsk holds offers
 * back in between. The banner and the forced ad run beside this as sequences started in onStart.
 */
#include "services/ads.h"

#include "engine/engine.h"
#include "presentation/audio.h"
#include "presentation/text_manager.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"
#include "table/layout.h"

namespace tv {

Vec3 Ads::BigDropPoint(float x, float z) {
  return layout::bigDropPoint(x, z);
}

// Takes the first row whose range holds a, ends included, then column b: a = 80 and b = 1 give
// CoinWall, while a = 60 lies in no row and gives Coin. For a = 250, columns 7 to 9 give
// CoinCombine as well.
const char* Ads::BigDropPiece(int a, int b) {
  // Columns: b = 0, 1, 2, 3, 4, 5, 6; 7 to 9 always give a normal coin.
  struct Row {
    int from, to;
    const char* pieces[7];
  };
  static constexpr Row kRows[] = {
      {11, 50, {"Coin5xp", "Coin20xp", "Coin50xp", "Coin10xp", "Coin", "Coin", "Coin"}},
      {71, 90, {"CoinGS", "CoinWall", "CoinShower", "Coin100xp", "Coin", "Coin", "Coin"}},
      {98,
       98,
       {"Mietitrebbia3", "Mietitrebbia3", "Mietitrebbia3", "Mietitrebbia3", "Mietitrebbia2", "Mietitrebbia2",
        "Mietitrebbia2"}},
      {130, 130, {"Imballatrice3", "Imballatrice2", "Fienile2", "Fienile2", "Fienile2", "Fienile1", "Fienile1"}},
      {150, 150, {"Car3", "Car2", "Trattore2", "Trattore1", "Coin", "Coin", "Coin"}},
      {187,
       187,
       {"Coin", "Mietitrebbia2", "Mietitrebbia2", "Mietitrebbia2", "Mietitrebbia1", "Mietitrebbia1", "Mietitrebbia1"}},
      {250,
       250,
       {"CoinCombine", "CoinCombine", "CoinCombine", "CoinCombine", "CoinCombine", "CoinCombine", "CoinCombine"}},
      {280, 280, {"Car1", "Car2", "Trattore2", "Trattore3", "Coin", "Coin", "Coin"}},
      {290, 290, {"Imballatrice1", "Imballatrice2", "Fienile2", "Fienile3", "Coin", "Coin", "Coin"}},
  };
  if (b < 0 || b > 9) return "Coin";
  for (const Row& r : kRows) {
    if (a < r.from || a > r.to) continue;
    if (b <= 6) return r.pieces[b];
    return a == 250 ? "CoinCombine" : "Coin";
  }
  return "Coin";
}

void Ads::onStart() {
  StopAdsAsk = true;
  // The copies first: the countdown's first pass runs at once and must find
  // its start value, so that a forced ad comes every full 400 s.
  dropTime2 = dropTime;
  SecWaitAskAgainAdsRef = SecWaitAskAgainAds;
  ForcedAdTimeRef = ForcedAdTime;
  if (network) {
    network->initialize(gameId, false);
    network->setListener(this);
  }
  engine().startSequence(*this, ShowBannerWhenReady());
  engine().startSequence(*this, ForcedAdCountdown());
}

void Ads::onFrame(float dt) {
  // The network's own update comes first: it delivers its callbacks on this thread.
  if (network) network->update(dt);
  AdsIsReady = ready(rewardAd);
  HeavySpawnCoins(dt);
  FirstStartNoAds -= dt;
  // StopFirstStartNoAds lets this run once. FirstStartNoAds stays below zero afterwards, so
  // without the latch each frame would clear StopAdsAsk and the wait between offers would be lost.
  if (FirstStartNoAds <= 0 && !StopFirstStartNoAds) {
    StopAdsAsk = false;
    StopFirstStartNoAds = true;
  }
  if (FirstStartNoAds <= 0) {
    if (StopAdsAsk) {
      SecWaitAskAgainAdsRef -= dt;
      if (SecWaitAskAgainAdsRef <= 0) {
        StopAdsAsk = false;
        SecWaitAskAgainAdsRef = SecWaitAskAgainAds;
      }
    } else {
      // Held at the full wait while offers are open, so the next pause starts from 90 s and not
      // from a remainder.
      SecWaitAskAgainAdsRef = SecWaitAskAgainAds;
    }
  }
  // A get-all request that cannot be offered now is dropped, not kept.
  if (!AdsIsReady || StopAdsAsk || (gm && gm->TimeWallUpEffective > 0)) GetAll = false;
  if (!AdsIsReady || StopAdsAsk) return;
  askOffers();
}

// With 10 coins on the table and Coin at 2, both the big drop and the resupply are requested, and
// AdsRicompensa ends at 1, the resupply.
void Ads::askOffers() {
  if (!gm || !tm) return;
  // Every offer whose condition holds is raised in the same frame; the last
  // one raised names the reward.
  if (gm->CoinsOnTable <= MinCoinsOnTableAds && gm->Coin <= MaxCoinsAvailable) raise(0, tm->AskForBigDrop);
  if (gm->Coin <= 2) raise(1, tm->AskForCoinResupply);
  if (GetAll) {
    raise(2, tm->AskForGetAll);
    GetAll = false;
  }
  if (gm->CoinsOnTable >= 40 && gm->Coin >= 45 && gm->Coin <= 75 && gm->TimeWallUpEffective < 1 && !WallUpWait) {
    raise(3, tm->AskForWallUp);
    WallUpWait = true;
    engine().startSequence(*this, WallUpAttesa());
  }
}

void Ads::raise(int reward, bool& request) {
  tm->StopTutorials();
  request = true;
  StopAdsAsk = true;
  AdsRicompensa = reward;
}

Sequence Ads::WallUpAttesa() {
  co_await waitSeconds(150);
  WallUpWait = false;
}

// Lets go at most one piece per call and restarts the interval in full, without carrying over the
// excess. At 0.05 s a drop of 50 takes about 2.5 s at best; with frames of 0.1 s it takes 5 s.
void Ads::HeavySpawnCoins(float dt) {
  if (!StartBigCoinDrop) return;
  dropTime -= dt;
  if (dropTime > 0) return;
  ++actualBigDropCoins;
  spawnBigDropPiece();
  dropTime = dropTime2;
  if (actualBigDropCoins >= maxBigDropCoins) {
    StartBigCoinDrop = false;
    actualBigDropCoins = 0;
  }
}

void Ads::spawnBigDropPiece() {
  Random& rng = engine().random();
  // One draw per statement fixes their order; inside a single argument list C++ would leave it
  // open.
  const int a = rng.range(0, 600);
  const int b = rng.range(0, 9);
  const float x = rng.rangeFloat(layout::kBigDropDrawMinX, layout::kBigDropDrawMaxX);
  const float z = rng.rangeFloat(-layout::kBigDropDrawHalfZ, layout::kBigDropDrawHalfZ);
  const int p = rng.range(30, 89);
  const int r = rng.range(30, 89);
  engine().instantiate(std::string("Prefabs/") + BigDropPiece(a, b), BigDropPoint(x, z),
                       Vec3(float(p), 0.0f, float(r)));
}

Sequence Ads::ShowBannerWhenReady() {
  if (!network) co_return;
  while (!ready(bannerPlacementId)) co_await waitSeconds(0.5);
  network->setBannerPosition(BannerPosition::BottomCenter);
  network->showBanner(bannerPlacementId);
}

Sequence Ads::ForcedAdCountdown() {
  for (;;) {
    ForcedAdTime -= 1;
    if (ForcedAdTime <= 0) {
      ForcedAdTime = ForcedAdTimeRef;
      engine().startSequence(*this, ForcedAd());
    }
    co_await waitSeconds(1);
  }
}

Sequence Ads::ForcedAd() {
  // The wait is written once at info and then at debug: it repeats every
  // half second for as long as the player plays.
  bool said = false;
  while (!ready(display) || !finger || !finger->IsAFK) {
    if (!said)
      engine().log().info("In attesa della pubblicità forzata");
    else
      engine().log().debug("In attesa della pubblicità forzata");
    said = true;
    // Holds the countdown near its start value during the wait; otherwise it would reach zero
    // again and start a second ForcedAd beside this one.
    ForcedAdTime = ForcedAdTimeRef;
    co_await waitSeconds(0.5);
  }
  engine().log().info("Mostro pubblicità forzata");
  ForcedAdTime = ForcedAdTimeRef;
  // The network cannot be null here: the loop ends only when ready(display) is true, which needs
  // one.
  network->show(display);
}

// Calls the callback itself to show a video that is ready now; if none is, StartAds stays set and
// the network's later call shows it.
void Ads::StartAdButton() {
  StartAds = true;
  onPlacementReady(rewardAd);
}

void Ads::onPlacementReady(const std::string& placementId) {
  // Asked afresh: the network calls this in the frame its video becomes
  // ready, before this frame's refresh of the flag, and an accepted offer
  // that waited for the video must be shown then.
  AdsIsReady = ready(rewardAd);
  if (StartAds && placementId == rewardAd && AdsIsReady) network->show(rewardAd);
}

void Ads::onAdError(const std::string& message) {
  engine().log().info("Ad Errore: {}", message);
}

void Ads::onAdStarted(const std::string&) {
  engine().log().info("Ad Avviata");
}

void Ads::onAdFinished(const std::string& placementId, AdResult result) {
  Log& log = engine().log();
  switch (result) {
    case AdResult::Finished:
      if (placementId == rewardAd) {
        giveReward();
        StopAdsAsk = true;
        StartAds = false;
        // A watched reward video also puts the forced ad off by a full period.
        ForcedAdTime = ForcedAdTimeRef;
        playSound("adfinished");
        log.info("Ad Vista tutta");
      } else if (placementId == display) {
        if (gm) gm->AddCoin(10);
        playSound("adfinished");
        log.info("Ad Obbligatoria Vista tutta");
      }
      break;
    case AdResult::Skipped:
      log.info("Ad Skippata");
      StartAds = false;
      break;
    case AdResult::Failed:
      log.warning("The ad did not finish due to an error.");
      log.info("Ad Fallita");
      StartAds = false;
      break;
  }
}

// The numbers are those askOffers passes to raise. Case 0 only sets the flag, and HeavySpawnCoins
// does the dropping over the following frames. The two times are added to what is left, so 12 s of
// wall time become 42.
void Ads::giveReward() {
  if (!gm) return;
  switch (AdsRicompensa) {
    case 0:
      StartBigCoinDrop = true;
      playSound("megacoinshower");
      break;
    case 1: gm->AddCoin(15); break;
    case 2: gm->GetAllTime += float(GetAllTime); break;
    case 3: gm->TimeWallUpEffective += float(WallUpTime); break;
    default: break;  // no such offer: nothing to pay
  }
}

void Ads::playSound(const char* name) {
  if (Audio) Audio->PlaySound(name);
}

void Ads::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_ADS_FIELDS);
  // The operations hold a bare this, so they may be called only while the component lives.
  r.op("StartAdButton", [this] { StartAdButton(); });
  r.op("NoAds", [this] { NoAds(); });
  r.op("IsAdReady", [this] { return IsAdReady(); });
}

}  // namespace tv
