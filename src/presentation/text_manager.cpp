/*
 * Drives the display by polling: while a GameManager is present, onStep runs the refresh parts in
 * a fixed order, and they read the current state instead of waiting to be told of a change. Button
 * handlers set flags or show panels at once, and the next step finishes the work, as when the menu
 * image follows `menu`. The AskFor flags hold ad offers back until StopControl is clear. That flag
 * is a plain bool, not a count of holders, so a closing panel clears it outright.
 */
#include "presentation/text_manager.h"

#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "presentation/audio.h"
#include "progression/prizes_info.h"
#include "services/ads.h"
#include "services/store_review.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"

namespace tv {

TextManager* TextManager::tm = nullptr;

namespace {
constexpr double kIntMax = double(std::numeric_limits<int>::max());
constexpr double kIntMin = double(std::numeric_limits<int>::min());

// Converting a double outside the int range is undefined in C++, so the ends are tested before the
// cast. NaN fails every ordered comparison and is caught first, as 0.
int saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= kIntMax) return std::numeric_limits<int>::max();
  if (v <= kIntMin) return std::numeric_limits<int>::min();
  return int(v);
}
}  // namespace

// Works from the floor, so negatives follow the same rule: 2.5 has the even floor 2 and stays 2,
// 3.5 goes up to 4, and -2.5 has the odd floor -3 and goes up to -2.
int roundHalfEven(double v) {
  if (!(v == v)) return 0;
  const double f = std::floor(v);
  const double diff = v - f;
  double r = f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) r = f + 1.0;
  return saturate(r);
}

int truncateToInt(double v) {
  return saturate(std::trunc(v));
}

TextManager::TextManager() {
  // As the scene lays them out: the HUD's own pieces show, the panels wait.
  ActualPrize.show();
  ActualPrize.setSprite(SCombine);
  for (Image* pip : {&MaxClick1, &MaxClick2, &MaxClick3, &MaxClick4, &MaxClick5}) {
    pip->show();
    pip->sprite = "Pip";
  }
  for (Image* i : {&MenuDeleteImage, &ButtonBG, &ButtonEffects, &TutTapHere, &TutBadSide1, &TutBadSide2, &TutGoodSide,
                   &ITutRewardLevelUp, &ImagePrizesMenu, &CoinsInfoImage})
    i->show();
  ButtonBG.setSprite(BT_On);
  ButtonEffects.setSprite(BT_On);
  CoinText.colour = Nero;
  BarraXp.size = Vec2(0.0f, 256.0f);
  // The sliders start where the sound player's defaults are.
  SliderBackground.value = 0.4f;
  SliderEffects.value = 0.5f;
}

TextManager::~TextManager() {
  // A duplicate that is destroyed must leave the surviving instance's pointer alone.
  if (tm == this) tm = nullptr;
}

// The first instance claims tm and outlives scene loads; a later one destroys its own game object.
// onStart tests tm again so that a duplicate starts no blinking and shows no tutorials.
void TextManager::onCreate() {
  if (!tm) {
    gameObject().keepAcrossLoads();
    tm = this;
  } else if (tm != this) {
    engine().destroy(gameObject());
  }
}

void TextManager::onStart() {
  if (tm != this) return;
  engine().startSequence(*this, CoinLampeggia());
  SetTutorials();
  Tutorials.show();
  if (gm) VersioneGioco.text = "V. " + formatFloat(gm->VersioneAttualeGioco);
}

bool TextManager::italian() const {
  return gm && gm->SystemLanguage == "ITA";
}

void TextManager::onStep(float dt) {
  if (!gm) return;
  refreshTexts();
  PrizeStatus();
  barraXp();
  VolumeRegolazione();
  Menu();
  CheckForAdsToGive();
  // Must come before the call below: if the opening tutorials are still up at level 2, the
  // level-up tutorial is marked as already shown and is skipped.
  if (gm->Livello == 2 && Tutorials.showing()) StopShowTutRewardLevelUp = true;
  if (gm->Livello == 2) TutorialLevelUpReward();
  maxClickCoins();
  WallUpTimeShow();
  GetAllTimeShow();
  RefreshPrizesMenu();
  OfflineCoinsReward(dt);
  acceptControlDelay(dt);
}

std::string TextManager::nextCoinText() const {
  return (italian() ? "Prossimo: " : "Next in: ") + std::to_string(roundHalfEven(gm->nextCoinTime));
}

void TextManager::refreshTexts() {
  CoinText.text = std::to_string(gm->Coin);
  NextCoinIn.text = nextCoinText();
  ExpStats.text =
      gm->ExpObiettivo <= 0 ? std::string() : "XP: " + std::to_string(gm->Exp) + "/" + std::to_string(gm->ExpObiettivo);
  Level.text = "LV " + std::to_string(gm->Livello);
}

// Swaps the icon only on a change. oldPrize starts at 0 and the constructor sets SCombine, so a
// reward of type 0 is already right at the start.
void TextManager::PrizeStatus() {
  if (gm->PrizeTypeForLevel == oldPrize) return;
  oldPrize = gm->PrizeTypeForLevel;
  switch (oldPrize) {
    case 0: ActualPrize.setSprite(SCombine); break;
    case 1: ActualPrize.setSprite(SGiantCoin); break;
    case 2: ActualPrize.setSprite(SGift); break;
    case 3: ActualPrize.setSprite(SShower); break;
    case 4: ActualPrize.setSprite(SWall); break;
    case 5: ActualPrize.setSprite(STornado); break;
    default: break;  // no icon for an unknown reward: the last one stays
  }
}

void TextManager::barraXp() {
  // With no target the text is empty; the bar then stays empty rather than
  // dividing by zero.
  ExpPercent = gm->ExpObiettivo > 0 ? float(gm->Exp) / float(gm->ExpObiettivo) * 100.0f : 0.0f;
  // Four units of width per percent: 50 of 200 points is 25 percent and a width of 100, and a full
  // bar is 400 wide.
  BarraXp.size = Vec2(4.0f * ExpPercent, 256.0f);
}

void TextManager::VolumeRegolazione() {
  if (!Audio) return;
  ButtonBG.setSprite(Audio->backgroundActive ? BT_On : BT_Off);
  ButtonEffects.setSprite(Audio->effectsActive ? BT_On : BT_Off);
  // The direction of the copy depends on the menu. While it is closed the sliders follow the
  // player, so they open at the current volumes; while it is open they drive the player.
  if (!menu) {
    SliderBackground.set(Audio->bgVolume);
    SliderEffects.set(Audio->effectsVolume);
  } else {
    Audio->bgVolume = SliderBackground.value;
    Audio->effectsVolume = SliderEffects.value;
  }
}

// Acts only when `menu` and the image disagree, so the language is picked once per opening.
// Closing also takes down the delete panel, which lies within the menu.
void TextManager::Menu() {
  if (menu && !MenuImage.showing()) {
    MenuImage.setSprite(italian() ? MenuITA : MenuENG);
    MenuImage.show();
  } else if (!menu && MenuImage.showing()) {
    MenuImage.hide();
    MenuDelete.hide();
  }
}

void TextManager::CheckForAdsToGive() {
  // Both come about 90 s after the start; the offer opened under the review
  // would wait there unseen with its accept control's delay running out.
  const bool reviewOnScreen = review && review->showing();
  if (!StopControl && !reviewOnScreen) {
    struct Request {
      // A reference, so clearing it in the loop clears the member flag itself.
      bool& ask;
      const Sprite& eng;
      const Sprite& ita;
    };
    Request requests[] = {{AskForBigDrop, AdBigCoinDrop, AdBigCoinDropITA},
                          {AskForCoinResupply, AdCoinResupply, AdCoinResupplyITA},
                          {AskForGetAll, AdGetAll, AdGetAllITA},
                          {AskForWallUp, AdWallUp, AdWallUpITA}};
    // The order of the array is the priority. If a big drop and a wall are both asked for, the big
    // drop's offer opens and sets StopControl, and the wall's flag stays set for later.
    for (Request& q : requests) {
      if (!q.ask) continue;
      AdsAsk.setSprite(italian() ? q.ita : q.eng);
      q.ask = false;
      ActivateAdsMenu();
      // The others wait for a later step with the flag clear.
      if (StopControl) break;
    }
  }
  // Runs after the loop, so an offer opened in this very step is withdrawn again if no ad is
  // ready. Withdrawing it also drops the requests still waiting.
  const bool ready = ads && ads->AdsIsReady;
  if (!ready && AdsAsk.showing()) {
    AdsAsk.hide();
    StopControl = false;
    AskForBigDrop = AskForCoinResupply = AskForGetAll = AskForWallUp = false;
  }
}

// Shows once: the latch is set together with the panel, and StopTutorialLevelUpReward later
// releases StopControl but leaves the latch.
void TextManager::TutorialLevelUpReward() {
  if (StopShowTutRewardLevelUp) return;
  ITutRewardLevelUp.setSprite(italian() ? STutRewardLevelUpITA : STutRewardLevelUp);
  TutRewardLevelUp.show();
  StopControl = true;
  StopShowTutRewardLevelUp = true;
}

void TextManager::maxClickCoins() {
  const int n = ft ? ft->GetMaxClick() : 0;
  Image* pips[] = {&MaxClick1, &MaxClick2, &MaxClick3, &MaxClick4, &MaxClick5};
  // Pip k lights when the allowance is at least k: with 3, pips 1 to 3 are on and 4 and 5 off.
  // Without a FingerTrigger the count is 0 and all go dark.
  for (int k = 1; k <= 5; ++k) pips[k - 1]->setActive(n > k - 1);
}

void TextManager::WallUpTimeShow() {
  // Truncated, so 5.8 seconds reads 5, and the display disappears once less than one whole second
  // is left.
  const int t = truncateToInt(gm->TimeWallUpEffective);
  if (t >= 1) {
    WallUpShow.show();
    WallUpText.text = std::to_string(t);
  } else {
    WallUpShow.hide();
  }
}

void TextManager::GetAllTimeShow() {
  // Visibility follows the flag, not the time, so the text can read 0 during the last second.
  if (gm->GetAll) {
    GetAllObj.show();
    GetAllText.text = std::to_string(truncateToInt(gm->GetAllTime));
  } else {
    GetAllObj.hide();
  }
}

void TextManager::RefreshPrizesMenu() {
  if (!PrizesMenu.showing()) return;
  LCar.text = std::to_string(gm->prizeLevel(prize::Car));
  LFienile.text = std::to_string(gm->prizeLevel(prize::Fienile));
  LImballatrice.text = std::to_string(gm->prizeLevel(prize::Imballatrice));
  LTrebbia.text = std::to_string(gm->prizeLevel(prize::Mietitrebbia));
  LTrattore.text = std::to_string(gm->prizeLevel(prize::Trattore));
  LAratro.text = std::to_string(gm->prizeLevel(prize::Aratro));
}

std::string TextManager::offlineCoinsText() const {
  const int n = gm->CoinEarnedOffline;
  // -1 is a marker for a full refill, not a number of coins.
  if (n == -1)
    return italian() ? "Mentre eri via hai recuperato tutti i gettoni"
                     : "While you were away you earned all coins back.";
  return italian() ? "Mentre eri via hai guadagnato " + std::to_string(n) + " gettoni."
                   : "While you were away you earned " + std::to_string(n) + " coins.";
}

// The countdown runs only while the panel is showing.
void TextManager::OfflineCoinsReward(float dt) {
  if (!OffCoins.showing()) return;
  // Not restarted: a second showing in the same run closes at once.
  OffCoinsClose -= dt;
  if (OffCoinsClose <= 0.0f) {
    OffCoins.hide();
    return;
  }
  OffCoinsText.text = offlineCoinsText();
}

// Holds back the accept control until the offer has been up for its countdown, 2 seconds by
// default. It runs after CheckForAdsToGive, so the step that opens an offer already counts. Once
// the time has run out and the offer is gone, the countdown is refilled and the control hidden for
// the next one.
void TextManager::acceptControlDelay(float dt) {
  if (AdsAsk.showing()) {
    AdsAskButtonYesTime -= dt;
    if (AdsAskButtonYesTime <= 0.0f && !AdsAskYes.showing()) AdsAskYes.show();
  } else if (AdsAskButtonYesTime <= 0.0f) {
    // An offer closed early keeps what was left of its countdown.
    AdsAskButtonYesTime = 2;
    AdsAskYes.hide();
  }
}

void TextManager::SetTutorials() {
  const bool ita = italian();
  TutTapHere.setSprite(ita ? STutTapHereITA : STutTapHere);
  TutBadSide1.setSprite(ita ? STutBadSideITA : STutBadSide);
  TutBadSide2.setSprite(ita ? STutBadSideITA : STutBadSide);
  TutGoodSide.setSprite(ita ? STutGoodSideITA : STutGoodSide);
}

// Endless loop, one pass a second: with the purse full the coin text alternates between solid and
// half transparent, and below the cap it turns solid at the next pass. CoinTextColorChange is true
// after a faded pass. gm is tested on each pass, so the loop goes on without one.
Sequence TextManager::CoinLampeggia() {
  for (;;) {
    if (gm) {
      if (gm->Coin < gm->PurseCap()) {
        CoinText.colour = Nero;
      } else if (CoinTextColorChange) {
        CoinText.colour = Nero;
        CoinTextColorChange = false;
      } else {
        CoinText.colour = NeroAlpha;
        CoinTextColorChange = true;
      }
    }
    co_await waitSeconds(1.0);
  }
}

// Only sets the flags; Menu() puts the image on screen in the next step.
void TextManager::OpenMenu() {
  if (StopControl) return;
  StopControl = true;
  menu = true;
}

void TextManager::CloseMwnu() {
  menu = false;
  StopControl = false;
}

// Leaves StopControl alone, because the menu beneath holds it and goes on holding it after
// CloseMenuDelete.
void TextManager::OpenDeleteMenu() {
  MenuDeleteImage.setSprite(italian() ? MenuDeleteITA : MenuDeleteENG);
  MenuDelete.show();
}

void TextManager::CloseMenuDelete() {
  MenuDelete.hide();
}

void TextManager::OpenCoinsInfo() {
  if (StopControl || CoinsInfo.showing()) return;
  CoinsInfoImage.setSprite(italian() ? CoinsInfoITA : CoinsInfoENG);
  StopControl = true;
  CoinsInfo.show();
}

void TextManager::CloseCoinsInfo() {
  StopControl = false;
  CoinsInfo.hide();
}

// The prizes tutorial is the one exception to the StopControl test: if it is showing, this menu
// replaces it and keeps the flag set.
void TextManager::OpenPrizesMenu() {
  UiObject* tut = pi ? &pi->TutPrizes : nullptr;
  const bool tutorialShowing = tut && tut->showing();
  if (StopControl && !tutorialShowing) return;
  if (tutorialShowing) tut->hide();
  ImagePrizesMenu.setSprite(italian() ? SPrizesMenuIta : SPrizesMenu);
  PrizesMenu.show();
  StopControl = true;
}

void TextManager::ClosePrizesMenu() {
  PrizesMenu.hide();
  StopControl = false;
}

void TextManager::SetBGVolume() {
  if (Audio) Audio->SetOnOff(0);
}

void TextManager::SetEffectsVolume() {
  if (Audio) Audio->SetOnOff(1);
}

void TextManager::StopTutorialLevelUpReward() {
  TutRewardLevelUp.hide();
  StopControl = false;
}

// A toggle: the same call opens and closes the offer. CheckForAdsToGive sets the sprite first,
// since nothing here chooses one.
void TextManager::ActivateAdsMenu() {
  if (AdsAsk.showing()) {
    AdsAsk.hide();
    StopControl = false;
  } else {
    AdsAsk.show();
    StopControl = true;
  }
}

// Hiding the tutorials before level 2 is what lets onStep show the level-up tutorial later.
void TextManager::StopTutorials() {
  engine().observe(GameEvent::StopTutorials);
  Tutorials.hide();
}

void TextManager::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_TEXT_MANAGER_FIELDS);

  // The operations capture `this`, so they must not be called after the component is destroyed.
  r.op("OpenMenu", [this] { OpenMenu(); });
  r.op("CloseMwnu", [this] { CloseMwnu(); });
  r.op("OpenDeleteMenu", [this] { OpenDeleteMenu(); });
  r.op("CloseMenuDelete", [this] { CloseMenuDelete(); });
  r.op("OpenCoinsInfo", [this] { OpenCoinsInfo(); });
  r.op("CloseCoinsInfo", [this] { CloseCoinsInfo(); });
  r.op("OpenPrizesMenu", [this] { OpenPrizesMenu(); });
  r.op("ClosePrizesMenu", [this] { ClosePrizesMenu(); });
  r.op("SetBGVolume", [this] { SetBGVolume(); });
  r.op("SetEffectsVolume", [this] { SetEffectsVolume(); });
  r.op("StopTutorialLevelUpReward", [this] { StopTutorialLevelUpReward(); });
  r.op("ActivateAdsMenu", [this] { ActivateAdsMenu(); });
  r.op("GetStopControl", [this] { return GetStopControl(); });
  r.op("SetStopControl", [this](bool b) { return SetStopControl(b); });
  r.op("StopTutorials", [this] { StopTutorials(); });
}

}  // namespace tv
