#pragma once
// The heads-up display and the menus. On every physics step it copies the
// game state into its labels and images; it turns the ad offers into the
// offer panel, shows the tutorials and keeps the menu's sound controls in step
// with the sound player. It owns the modal flag StopControl: while a panel
// holds it, taps drop no coins and panels that test it refuse to open.
//
// Every text has an Italian and an English form, chosen on each use from
// GameManager.SystemLanguage ("ITA" gives Italian, anything else English).
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace tv {

class GameManager;
class FingerTrigger;
class audio;
class PrizesInfo;
class Ads;
class StoreReview;

#define TV_TEXT_MANAGER_FIELDS(F, M)                      \
  F(bool, StopControl, false)                             \
  F(GameManager*, gm, nullptr)                            \
  F(FingerTrigger*, ft, nullptr)                          \
  F(audio*, Audio, nullptr)                               \
  F(PrizesInfo*, pi, nullptr)                             \
  F(Ads*, ads, nullptr)                                   \
  F(TextLabel, CoinText, )                                \
  F(TextLabel, NextCoinIn, )                              \
  F(bool, CoinTextColorChange, false)                     \
  M(Colour, NeroAlpha, 0, 0, 0, 0.5f)                     \
  M(Colour, Nero, 0, 0, 0, 1)                             \
  F(UiRect, BarraXp, )                                    \
  F(TextLabel, Level, )                                   \
  F(TextLabel, ExpStats, )                                \
  F(float, ExpPercent, 0)                                 \
  F(Image, ActualPrize, )                                 \
  F(int, oldPrize, 0)                                     \
  M(Sprite, SCombine, "SCombine")                         \
  M(Sprite, SGiantCoin, "SGiantCoin")                     \
  M(Sprite, SGift, "SGift")                               \
  M(Sprite, SShower, "SShower")                           \
  M(Sprite, SWall, "SWall")                               \
  M(Sprite, STornado, "STornado")                         \
  F(Image, MaxClick1, )                                   \
  F(Image, MaxClick2, )                                   \
  F(Image, MaxClick3, )                                   \
  F(Image, MaxClick4, )                                   \
  F(Image, MaxClick5, )                                   \
  F(Image, MenuImage, )                                   \
  F(bool, menu, false)                                    \
  M(Sprite, MenuITA, "MenuITA")                           \
  M(Sprite, MenuENG, "MenuENG")                           \
  F(TextLabel, VersioneGioco, )                           \
  F(UiObject, MenuDelete, )                               \
  F(Image, MenuDeleteImage, )                             \
  M(Sprite, MenuDeleteITA, "MenuDeleteITA")               \
  M(Sprite, MenuDeleteENG, "MenuDeleteENG")               \
  F(Slider, SliderBackground, )                           \
  F(Slider, SliderEffects, )                              \
  F(Image, ButtonBG, )                                    \
  F(Image, ButtonEffects, )                               \
  M(Sprite, BT_On, "BT_On")                               \
  M(Sprite, BT_Off, "BT_Off")                             \
  F(Image, AdsAsk, )                                      \
  F(UiObject, AdsAskYes, )                                \
  F(float, AdsAskButtonYesTime, 2)                        \
  M(Sprite, AdBigCoinDrop, "AdBigCoinDrop")               \
  M(Sprite, AdBigCoinDropITA, "AdBigCoinDropITA")         \
  M(Sprite, AdCoinResupply, "AdCoinResupply")             \
  M(Sprite, AdCoinResupplyITA, "AdCoinResupplyITA")       \
  M(Sprite, AdGetAll, "AdGetAll")                         \
  M(Sprite, AdGetAllITA, "AdGetAllITA")                   \
  M(Sprite, AdWallUp, "AdWallUp")                         \
  M(Sprite, AdWallUpITA, "AdWallUpITA")                   \
  F(bool, AskForBigDrop, false)                           \
  F(bool, AskForCoinResupply, false)                      \
  F(bool, AskForGetAll, false)                            \
  F(bool, AskForWallUp, false)                            \
  F(UiObject, Tutorials, )                                \
  F(Image, TutTapHere, )                                  \
  F(Image, TutBadSide1, )                                 \
  F(Image, TutBadSide2, )                                 \
  F(Image, TutGoodSide, )                                 \
  M(Sprite, STutTapHere, "STutTapHere")                   \
  M(Sprite, STutTapHereITA, "STutTapHereITA")             \
  M(Sprite, STutBadSide, "STutBadSide")                   \
  M(Sprite, STutBadSideITA, "STutBadSideITA")             \
  M(Sprite, STutGoodSide, "STutGoodSide")                 \
  M(Sprite, STutGoodSideITA, "STutGoodSideITA")           \
  F(UiObject, TutRewardLevelUp, )                         \
  F(Image, ITutRewardLevelUp, )                           \
  M(Sprite, STutRewardLevelUp, "STutRewardLevelUp")       \
  M(Sprite, STutRewardLevelUpITA, "STutRewardLevelUpITA") \
  F(bool, StopShowTutRewardLevelUp, false)                \
  F(UiObject, WallUpShow, )                               \
  F(TextLabel, WallUpText, )                              \
  F(UiObject, PrizesMenu, )                               \
  F(Image, ImagePrizesMenu, )                             \
  M(Sprite, SPrizesMenu, "SPrizesMenu")                   \
  M(Sprite, SPrizesMenuIta, "SPrizesMenuIta")             \
  F(TextLabel, LCar, )                                    \
  F(TextLabel, LFienile, )                                \
  F(TextLabel, LImballatrice, )                           \
  F(TextLabel, LTrebbia, )                                \
  F(TextLabel, LTrattore, )                               \
  F(TextLabel, LAratro, )                                 \
  F(UiObject, OffCoins, )                                 \
  F(TextLabel, OffCoinsText, )                            \
  F(float, OffCoinsClose, 8)                              \
  F(UiObject, CoinsInfo, )                                \
  F(Image, CoinsInfoImage, )                              \
  M(Sprite, CoinsInfoITA, "CoinsInfoITA")                 \
  M(Sprite, CoinsInfoENG, "CoinsInfoENG")                 \
  F(UiObject, GetAllObj, )                                \
  F(TextLabel, GetAllText, )

class TextManager : public Component {
 public:
  static TextManager* tm;  // the one live instance
  TV_DECLARE_FIELDS(TV_TEXT_MANAGER_FIELDS)

  // The store's review dialog; none: there is none. An ad offer waits while
  // it is on screen, as it waits for a panel that holds the player.
  const StoreReview* review = nullptr;

  TextManager();
  ~TextManager() override;
  const char* typeName() const override { return "TextManager"; }
  void onCreate() override;
  void onStart() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  // Buttons.
  void OpenMenu();
  void CloseMwnu();
  void OpenDeleteMenu();
  void CloseMenuDelete();
  void OpenCoinsInfo();
  void CloseCoinsInfo();
  void OpenPrizesMenu();
  void ClosePrizesMenu();
  void SetBGVolume();
  void SetEffectsVolume();
  void StopTutorialLevelUpReward();
  void ActivateAdsMenu();

  // Used by other components.
  bool GetStopControl() const { return StopControl; }
  bool SetStopControl(bool b) { return StopControl = b; }
  void StopTutorials();

  // The per-step refresh's parts.
  void PrizeStatus();
  void barraXp();
  void VolumeRegolazione();
  void Menu();
  void CheckForAdsToGive();
  void TutorialLevelUpReward();
  void maxClickCoins();
  void WallUpTimeShow();
  void GetAllTimeShow();
  void RefreshPrizesMenu();
  void OfflineCoinsReward(float dt);
  void SetTutorials();
  Sequence CoinLampeggia();

  bool italian() const;
  // The texts of the refresh, in the language of the moment.
  std::string nextCoinText() const;
  std::string offlineCoinsText() const;

 private:
  void refreshTexts();
  void acceptControlDelay(float dt);
};

// Whole numbers as the HUD writes them: halves to the even neighbour, and
// truncation toward zero; both saturate at the ends of the 32-bit range.
int roundHalfEven(double v);
int truncateToInt(double v);

}  // namespace tv
