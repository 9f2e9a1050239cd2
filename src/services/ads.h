#pragma once
// The ad controller: the banner, the rewarded offers (a big coin drop, a coin
// resupply, get-all time, wall-up time) and the forced ad for idle players.
// It decides when an offer is raised (the HUD shows it), plays the video
// through the ad network and pays the reward; it is the network's listener.
//
// Offers wait 90 s after the start of a run and 90 s after each other; the
// wall-up offer waits 150 s after itself; the forced ad comes every 400 s,
// only once the player is idle. Nothing here is saved.
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"
#include "services/ad_network.h"

namespace tv {

class GameManager;
class TextManager;
class audio;
class FingerTrigger;

class Ads : public Component, public AdListener {
 public:
  GameManager* gm = nullptr;
  TextManager* tm = nullptr;
  audio* Audio = nullptr;
  FingerTrigger* finger = nullptr;
  bool StartAds = false;
  int MinCoinsOnTableAds = 15;
  int MaxCoinsAvailable = 25;
  float SecWaitAskAgainAds = 90;
  float FirstStartNoAds = 90;
  bool StopFirstStartNoAds = false;
  float SecWaitAskAgainAdsRef = 0;
  bool StopAdsAsk = true;
  bool AdsIsReady = false;
  int AdsRicompensa = 0;
  int ForcedAdTime = 400;
  int ForcedAdTimeRef = 0;
  std::string gameId = "3162514";  // configuration: the network's id for this game
  std::string bannerPlacementId = "BannerBasso";
  std::string rewardAd = "rewardedVideo";
  std::string display = "display";
  bool StartBigCoinDrop = false;
  int maxBigDropCoins = 50;
  int actualBigDropCoins = 0;
  float dropTime = 0.05f;
  float dropTime2 = 0;
  bool GetAll = false;
  int GetAllTime = 30;
  int WallUpTime = 30;
  bool WallUpWait = false;

  // The platform's ad network; none: nothing is ever ready.
  AdNetwork* network = nullptr;

  const char* typeName() const override { return "Ads"; }
  void onStart() override;
  void onFrame(float dt) override;
  void reflect(Reflector& r) override;

  // The offer panel's accept and decline controls.
  void StartAdButton();
  void NoAds() { StopAdsAsk = true; }
  bool IsAdReady() const { return AdsIsReady; }
  void HeavySpawnCoins(float dt);

  Sequence ShowBannerWhenReady();
  Sequence ForcedAdCountdown();
  Sequence ForcedAd();
  Sequence WallUpAttesa();

  void onPlacementReady(const std::string& placementId) override;
  void onAdError(const std::string& message) override;
  void onAdStarted(const std::string& placementId) override;
  void onAdFinished(const std::string& placementId, AdResult result) override;

  // The template name of one big-drop piece for the draws a (0-600) and b (0-9).
  static const char* BigDropPiece(int a, int b);
  // Where one big-drop piece is let go, for the drawn x and z of the drop's area.
  static Vec3 BigDropPoint(float x, float z);

 private:
  void askOffers();
  void raise(int reward, bool& request);
  void giveReward();
  void spawnBigDropPiece();
  void playSound(const char* name);
  bool ready(const std::string& placement) const { return network && network->isReady(placement); }
};

}  // namespace tv
