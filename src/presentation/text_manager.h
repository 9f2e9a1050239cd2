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

#include "engine/call_log.h"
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

class TextManager : public Component {
 public:
  static TextManager* tm;  // the one live instance
  bool StopControl = false;
  GameManager* gm = nullptr;
  FingerTrigger* ft = nullptr;
  audio* Audio = nullptr;
  PrizesInfo* pi = nullptr;
  Ads* ads = nullptr;
  TextLabel CoinText;
  TextLabel NextCoinIn;
  bool CoinTextColorChange = false;
  Colour NeroAlpha{0, 0, 0, 0.5f};
  Colour Nero{0, 0, 0, 1};
  UiRect BarraXp;
  TextLabel Level;
  TextLabel ExpStats;
  float ExpPercent = 0;
  Image ActualPrize;
  int oldPrize = 0;
  Sprite SCombine{"SCombine"}, SGiantCoin{"SGiantCoin"}, SGift{"SGift"}, SShower{"SShower"}, SWall{"SWall"},
      STornado{"STornado"};
  Image MaxClick1, MaxClick2, MaxClick3, MaxClick4, MaxClick5;
  Image MenuImage;
  bool menu = false;
  Sprite MenuITA{"MenuITA"}, MenuENG{"MenuENG"};
  TextLabel VersioneGioco;
  UiObject MenuDelete;
  Image MenuDeleteImage;
  Sprite MenuDeleteITA{"MenuDeleteITA"}, MenuDeleteENG{"MenuDeleteENG"};
  Slider SliderBackground, SliderEffects;
  Image ButtonBG, ButtonEffects;
  Sprite BT_On{"BT_On"}, BT_Off{"BT_Off"};
  Image AdsAsk;
  UiObject AdsAskYes;
  float AdsAskButtonYesTime = 2;
  Sprite AdBigCoinDrop{"AdBigCoinDrop"}, AdBigCoinDropITA{"AdBigCoinDropITA"}, AdCoinResupply{"AdCoinResupply"},
      AdCoinResupplyITA{"AdCoinResupplyITA"}, AdGetAll{"AdGetAll"}, AdGetAllITA{"AdGetAllITA"},
      AdWallUp{"AdWallUp"}, AdWallUpITA{"AdWallUpITA"};
  bool AskForBigDrop = false, AskForCoinResupply = false, AskForGetAll = false, AskForWallUp = false;
  UiObject Tutorials;
  Image TutTapHere, TutBadSide1, TutBadSide2, TutGoodSide;
  Sprite STutTapHere{"STutTapHere"}, STutTapHereITA{"STutTapHereITA"}, STutBadSide{"STutBadSide"},
      STutBadSideITA{"STutBadSideITA"}, STutGoodSide{"STutGoodSide"}, STutGoodSideITA{"STutGoodSideITA"};
  UiObject TutRewardLevelUp;
  Image ITutRewardLevelUp;
  Sprite STutRewardLevelUp{"STutRewardLevelUp"}, STutRewardLevelUpITA{"STutRewardLevelUpITA"};
  bool StopShowTutRewardLevelUp = false;
  UiObject WallUpShow;
  TextLabel WallUpText;
  UiObject PrizesMenu;
  Image ImagePrizesMenu;
  Sprite SPrizesMenu{"SPrizesMenu"}, SPrizesMenuIta{"SPrizesMenuIta"};
  TextLabel LCar, LFienile, LImballatrice, LTrebbia, LTrattore, LAratro;
  UiObject OffCoins;
  TextLabel OffCoinsText;
  float OffCoinsClose = 8;
  UiObject CoinsInfo;
  Image CoinsInfoImage;
  Sprite CoinsInfoITA{"CoinsInfoITA"}, CoinsInfoENG{"CoinsInfoENG"};
  UiObject GetAllObj;
  TextLabel GetAllText;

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

  CallLog callLog;

 private:
  void refreshTexts();
  void acceptControlDelay(float dt);
};

// Whole numbers as the HUD writes them: halves to the even neighbour, and
// truncation toward zero; both saturate at the ends of the 32-bit range.
int roundHalfEven(double v);
int truncateToInt(double v);

}  // namespace tv
