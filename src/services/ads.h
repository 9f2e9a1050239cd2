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

#define TV_ADS_FIELDS(F, M)                                                             \
  F(GameManager*, gm, nullptr)                                                          \
  F(TextManager*, tm, nullptr)                                                          \
  F(audio*, Audio, nullptr)                                                             \
  F(FingerTrigger*, finger, nullptr)                                                    \
  F(bool, StartAds, false)                                                              \
  F(int, MinCoinsOnTableAds, 15)                                                        \
  F(int, MaxCoinsAvailable, 25)                                                         \
  F(float, SecWaitAskAgainAds, 90)                                                      \
  F(float, FirstStartNoAds, 90)                                                         \
  F(bool, StopFirstStartNoAds, false)                                                   \
  F(float, SecWaitAskAgainAdsRef, 0)                                                    \
  F(bool, StopAdsAsk, true)                                                             \
  F(bool, AdsIsReady, false)                                                            \
  F(int, AdsRicompensa, 0)                                                              \
  F(int, ForcedAdTime, 400)                                                             \
  F(int, ForcedAdTimeRef, 0)                                                            \
  F(std::string, gameId, "3162514") /* configuration: the network's id for this game */ \
  F(std::string, bannerPlacementId, "BannerBasso")                                      \
  F(std::string, rewardAd, "rewardedVideo")                                             \
  F(std::string, display, "display")                                                    \
  F(bool, StartBigCoinDrop, false)                                                      \
  F(int, maxBigDropCoins, 50)                                                           \
  F(int, actualBigDropCoins, 0)                                                         \
  F(float, dropTime, 0.05f)                                                             \
  F(float, dropTime2, 0)                                                                \
  F(bool, GetAll, false)                                                                \
  F(int, GetAllTime, 30)                                                                \
  F(int, WallUpTime, 30)                                                                \
  F(bool, WallUpWait, false)                                                            \
  /* The platform's ad network; none: nothing is ever ready. */                         \
  M(AdNetwork*, network, nullptr)

class Ads : public Component, public AdListener {
 public:
  TV_DECLARE_FIELDS(TV_ADS_FIELDS)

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
