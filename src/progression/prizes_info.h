#pragma once
// The prize collection panels: for each of the six prize kinds the tiers the
// player owns, the lasting bonus its prize level gives and what it is worth
// now, with a sale of single prizes for coins; a seventh panel explains the
// collection; and, once per saved game, the first-prize tutorial.
#include <array>
#include <string>

#include "engine/component.h"
#include "engine/reflect.h"
#include "engine/ui.h"

namespace tv {

class GameManager;
class TextManager;

// The kind panels' fields read under their own names (ObjCar, CarQ1 ...),
// listed by reflect after these.
#define TV_PRIZES_INFO_FIELDS(F, M)                     \
  F(std::string, lang, "ITA")                           \
  F(TextManager*, tm, nullptr)                          \
  F(GameManager*, gm, nullptr)                          \
  F(float, WallUp, 0) /* the car bonus as last shown */ \
  M(KindPanels, kinds, )                                \
  F(UiObject, ObjMoreInfo, )                            \
  F(TextLabel, MoreInfoText, )                          \
  F(UiObject, TutPrizes, )                              \
  F(Image, TutPrizesImage, )                            \
  M(Sprite, TutPrizesIta, "TutPrizesIta")               \
  M(Sprite, TutPrizesEng, "TutPrizesEng")

class PrizesInfo : public Component {
 public:
  // One kind's panel: its artwork in both languages, the three tier counts
  // and the bonus explanation.
  struct KindPanel {
    UiObject Obj;
    Image Img;
    Sprite Ita, Eng;
    TextLabel Q1, Q2, Q3;
    TextLabel Text;
  };
  // The panels in their stored order.
  enum Kind { CarPanel, BarnPanel, BalerPanel, CombinePanel, TractorPanel, PlowPanel, kKinds };

  using KindPanels = std::array<KindPanel, kKinds>;  // car, barn, baler, combine, tractor, plow

  TV_DECLARE_FIELDS(TV_PRIZES_INFO_FIELDS)

  // What a sale pays by tier 1-3.
  static constexpr int kPrice[3] = {5, 10, 20};

  PrizesInfo();
  const char* typeName() const override { return "PrizesInfo"; }
  void onStart() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  // Scene controls.
  void CarInfoOpen() { openKind(CarPanel); }
  void BarnInfoOpen() { openKind(BarnPanel); }
  void BalerInfoOpen() { openKind(BalerPanel); }
  void CombineInfoOpen() { openKind(CombinePanel); }
  void TractorInfoOpen() { openKind(TractorPanel); }
  void AratroInfoOpen() { openKind(PlowPanel); }
  void MoreInfoOpen();
  void CloseAllInfo();
  void CloseTutorialsPrizes();
  // SellCarQ1 ... SellPlowQ3: one prize of the panel's kind and tier 1-3.
  void Sell(Kind kind, int tier);

  bool AlreadyOpen() const;
  void Refresh();
  void TutorialPrizesInfo();

  bool italian() const { return lang == "ITA"; }
  // GameManager's index of the panel's prize kind (0 tractor ... 5 plow).
  static int prizeKindOf(Kind k);
  // The bonus text of a kind at the game's values now.
  std::string bonusText(Kind k);

 private:
  void openKind(Kind k);
};

}  // namespace tv
