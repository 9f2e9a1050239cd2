/*
 * Runs the information panels for the six prize kinds, the general help text and the one-time
 * prize tutorial, and sells prizes for coins. Each step refills the counts and bonus text of a
 * visible panel from GameManager, then checks whether the tutorial is due. The panels are data
 * rows indexed by Kind, so one set of methods serves them all. At most one panel opens at a time
 * through the open calls, since each first asks AlreadyOpen. Sales write straight to GameManager's
 * counters, and the next step shows the result.
 */
#include "progression/prizes_info.h"

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "table/game_manager.h"

namespace tv {

namespace {

// The console's names of each panel's fields and operations.
struct KindNames {
  const char* obj;
  const char* img;
  const char* ita;
  const char* eng;
  const char* counts;  // stem of the three count labels and the bonus label
  const char* open;
  const char* sell;  // stem of the three sell operations
  // Differs from the row's own position, so counters and levels must be reached through
  // prizeKindOf, never with a Kind directly.
  int prizeKind;     // GameManager's kind index
};
// Rows are looked up by Kind value, so their order must follow that enum. The strings are the
// names the console sees: the plow's labels and open call use "Aratro" while its sale uses
// "SellPlow", and they can't be derived from one stem.
constexpr KindNames kNames[PrizesInfo::kKinds] = {
    {"ObjCar", "ImgCar", "CarIta", "Car", "Car", "CarInfoOpen", "SellCar", 1},
    {"ObjBarn", "ImgBarn", "BarnIta", "Barn", "Barn", "BarnInfoOpen", "SellBarn", 4},
    {"ObjBaler", "ImgBaler", "BalerIta", "Baler", "Baler", "BalerInfoOpen", "SellBaler", 2},
    {"ObjCombine", "ImgCombine", "CombineIta", "Combine", "Combine", "CombineInfoOpen", "SellCombine", 3},
    {"ObjTractor", "ImgTractor", "TractorIta", "Tractor", "Tractor", "TractorInfoOpen", "SellTractor", 0},
    {"ObjPlow", "ImgPlow", "PlowITA", "Plow", "Aratro", "AratroInfoOpen", "SellPlow", 5},
};

using K = PrizesInfo::Kind;
// The order in which AlreadyOpen looks and Refresh fills.
constexpr K kRefreshOrder[PrizesInfo::kKinds] = {K::PlowPanel,  K::CarPanel,     K::BarnPanel,
                                                 K::BalerPanel, K::CombinePanel, K::TractorPanel};

const char* const kMoreInfoItalian =
    "Scopo del gioco accumulare i premi qui chiamati Prizes!\n"
    "Per salire di livello devi accumulare almeno un prize per tipo, ad esempio un trattore comune, uno raro e uno "
    "leggendario per salire al livello 1.\n"
    "Ogni livello ti da un vantaggio nel gioco.\n"
    "Livello massimo 6.\n"
    "Per maggiori informazioni clicca uno dei pulsanti informativi qui a sinistra.";
const char* const kMoreInfoEnglish =
    "The goal of the game is to accumulate the Prizes!\n"
    "For level up you need to accumulate at least one of every type, example one common tractor, one rare and one "
    "leggendary for level up to 1, the max level is 6.\n"
    "Every level give you some advantages in the game.\n"
    "For more info look at the info buttons on the left.";

std::string n(int v) {
  return std::to_string(v);
}

}  // namespace

// The six panels' sprites take their names from the table, so a new row needs no code here.
PrizesInfo::PrizesInfo() {
  for (int k = 0; k < kKinds; ++k) {
    kinds[std::size_t(k)].Ita.name = kNames[k].ita;
    kinds[std::size_t(k)].Eng.name = kNames[k].eng;
  }
}

int PrizesInfo::prizeKindOf(Kind k) {
  return kNames[k].prizeKind;
}

void PrizesInfo::onStart() {
  // Any system language other than Italian falls back to English.
  lang = engine().platform().systemLanguage() == "Italian" ? "ITA" : "ENG";
}

void PrizesInfo::onStep(float) {
  // Refreshing on every step lets a sale or a newly won prize appear in an open panel without
  // reopening it.
  Refresh();
  TutorialPrizesInfo();
}

// ---------------------------------------------------------------- panels

bool PrizesInfo::AlreadyOpen() const {
  for (K k : kRefreshOrder)
    if (kinds[k].Obj.showing()) return true;
  // The help text counts as a panel too; the tutorial window does not.
  return ObjMoreInfo.showing();
}

void PrizesInfo::openKind(Kind k) {
  if (AlreadyOpen()) return;
  KindPanel& p = kinds[k];
  // The picture is chosen at each opening, before the panel becomes visible.
  p.Img.setSprite(italian() ? p.Ita : p.Eng);
  p.Obj.show();
}

void PrizesInfo::MoreInfoOpen() {
  if (AlreadyOpen()) return;
  MoreInfoText.text = italian() ? kMoreInfoItalian : kMoreInfoEnglish;
  ObjMoreInfo.show();
}

void PrizesInfo::CloseAllInfo() {
  // Hides every panel without asking which is open. StopControl is left alone, as opening a panel
  // doesn't take it.
  for (K k : kRefreshOrder) kinds[k].Obj.hide();
  ObjMoreInfo.hide();
}

void PrizesInfo::CloseTutorialsPrizes() {
  TutPrizes.hide();
  // Gives back the control that TutorialPrizesInfo took when it showed the window.
  if (tm) tm->StopControl = false;
}

// Builds the sentence with the value in force at the kind's present level L, worked out from
// GameManager's base figures. It returns an empty text without a GameManager or for an unknown
// kind.
std::string PrizesInfo::bonusText(Kind k) {
  if (!gm) return "";
  const int L = gm->prizeLevel(prizeKindOf(k));
  const bool it = italian();
  switch (k) {
    case PlowPanel: {
      // At level 3 this reads 31% for rare and 11% for legendary; at level 0 it reads 25% and 5%.
      const std::string r = n(2 * L + 25), g = n(2 * L + 5);
      return it ? "Ogni livello aumenta del 2% lo spawn di rari e leggendari. Attualmente " + r +
                      "% possibilità di rari e " + g + "% leggendari."
                : "Every level add 2% more chance of spawn rare and legendary. At the moments " + r +
                      "% chance of rare and " + g + "% of legendary.";
    }
    case CarPanel: {
      // The base time loses its fraction before the bonus is added: 15.7 seconds at level 2 gives
      // 15 + 4 = 19. The result is also kept in the WallUp field, so that field changes only while
      // this text is being built.
      WallUp = float(truncateToInt(gm->WallUpTime) + 2 * L);
      const std::string v = n(truncateToInt(WallUp));
      return it ? "Ogni livello aumenta di 2 secondi la durata del muro. Al momento i muri rimangono alzati per " + v +
                      " secondi."
                : "Every level add 2 seconds to the wall. At the moments the wall remains raised for " + v +
                      " seconds.";
    }
    case BarnPanel: {
      // Here the subtraction comes first and the fraction is cut afterwards: 60.5 seconds at level
      // 2 gives 50.5, shown as 50.
      const std::string v = n(truncateToInt(double(gm->PrizesSpawnTime2) - 5.0 * L));
      return it ? "Ogni livello abbassa di 5 secondi l'apparizione di nuovi premi. Attualmente i premi appaiono ogni " +
                      v + " secondi"
                : "Every level remove 5 seconds to the Prize spawn timer. At the moments Prize spawn every " + v +
                      " seconds.";
    }
    case BalerPanel: {
      // A base limit of 40 at level 3 is shown as 46.
      const std::string v = n(gm->MaxCoin + 2 * L);
      return it ? "Le imballatrici aumentano di 2 per livello i gettoni accumulabili. Attualmente puoi accumulare "
                  "massimo " +
                      v + " gettoni."
                : "Baler increases by 2 every level the maximum coins accumulable. At the moments you can store max " +
                      v + " coins.";
    }
    case CombinePanel: {
      // One minute less per level: a base of 10 at level 4 is shown as 6.
      const std::string v = n(gm->MinutiCoinOffline - L);
      return it ? "Abbassa di un minuto per livello il tempo per ricevere gettoni quando non giochi, attualmente "
                  "ogni " +
                      v + " minuti un gettone."
                : "Decreases one minute per level the time necessary for receive coins while offline, right now " + v +
                      " minute for every coin.";
    }
    case TractorPanel: {
      // Two seconds less per level, cut to whole seconds: a base of 30 at level 5 is shown as 20.
      const std::string v = n(truncateToInt(double(gm->nextCoinTimeRicordo) - 2.0 * L));
      return it ? "Diminuisce di 2 secondi per livello il tempo necessario per ricevere gettoni, attualmente un "
                  "gettone ogni " +
                      v + " secondi."
                : "Decreases 2 seconds per level the time necessary for receive new coin, right now one coin every " +
                      v + " seconds.";
    }
    default: return "";
  }
}

void PrizesInfo::Refresh() {
  if (!gm) return;
  for (K k : kRefreshOrder) {
    KindPanel& p = kinds[k];
    // Hidden panels keep their old texts; they are refilled on the first step after opening.
    if (!p.Obj.showing()) continue;
    const int kind = prizeKindOf(k);
    p.Q1.text = n(gm->prizeCounter(kind, 1));
    p.Q2.text = n(gm->prizeCounter(kind, 2));
    p.Q3.text = n(gm->prizeCounter(kind, 3));
    p.Text.text = bonusText(k);
  }
}

void PrizesInfo::TutorialPrizesInfo() {
  // The flag lives in GameManager and ends the work here once the tutorial has been shown.
  if (!gm || gm->TutPrizesInfo) return;
  // Adds up all 18 counters, six kinds by three tiers, so the first prize of whatever sort brings
  // up the tutorial.
  int owned = 0;
  for (int kind = 0; kind < 6; ++kind)
    for (int tier = 1; tier <= 3; ++tier) owned += gm->prizeCounter(kind, tier);
  if (owned < 1) return;
  // Set before the window shows, so the next step can't open it again after the player closes it.
  gm->TutPrizesInfo = true;
  TutPrizesImage.setSprite(italian() ? TutPrizesIta : TutPrizesEng);
  TutPrizes.show();
  // Holds the controls until CloseTutorialsPrizes releases them.
  if (tm) tm->StopControl = true;
}

// A sale asks for nothing and saves nothing at once: the next autosave keeps
// it, and the next step recomputes the kind's level from the counts.
void PrizesInfo::Sell(Kind k, int tier) {
  // Tiers are 1 to 3; another value would index outside the price list below.
  if (!gm || tier < 1 || tier > 3) return;
  // Must stay a reference: the subtraction below has to reach GameManager's own counter, not a
  // copy.
  int& count = gm->prizeCounter(prizeKindOf(k), tier);
  // With none left nothing is paid, so the count can't go below zero.
  if (count <= 0) return;
  count -= 1;
  // Prices are indexed from 0, so tier 1 takes the first.
  gm->Coin += kPrice[tier - 1];
}

// ---------------------------------------------------------------- console

void PrizesInfo::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_PRIZES_INFO_FIELDS);
  // The reflector keeps its own copies of the names.
  for (int k = 0; k < kKinds; ++k) {
    KindPanel& p = kinds[std::size_t(k)];
    // The stem gives the label names: "Car" becomes CarQ1, CarQ2, CarQ3 and CarText.
    const std::string c = kNames[k].counts;
    reflectUi(r, kNames[k].obj, p.Obj);
    reflectUi(r, kNames[k].img, p.Img);
    reflectUi(r, (c + "Q1").c_str(), p.Q1);
    reflectUi(r, (c + "Q2").c_str(), p.Q2);
    reflectUi(r, (c + "Q3").c_str(), p.Q3);
    reflectUi(r, (c + "Text").c_str(), p.Text);
  }

  r.op("CarInfoOpen", [this] { CarInfoOpen(); });
  r.op("BarnInfoOpen", [this] { BarnInfoOpen(); });
  r.op("BalerInfoOpen", [this] { BalerInfoOpen(); });
  r.op("CombineInfoOpen", [this] { CombineInfoOpen(); });
  r.op("TractorInfoOpen", [this] { TractorInfoOpen(); });
  r.op("AratroInfoOpen", [this] { AratroInfoOpen(); });
  r.op("MoreInfoOpen", [this] { MoreInfoOpen(); });
  r.op("CloseAllInfo", [this] { CloseAllInfo(); });
  r.op("CloseTutorialsPrizes", [this] { CloseTutorialsPrizes(); });
  r.op("AlreadyOpen", [this] { return AlreadyOpen(); });
  // Registers 18 sales, from SellCarQ1 to SellPlowQ3. `k` and `t` are captured by value because
  // the operations outlive the loop that made them.
  for (int k = 0; k < kKinds; ++k)
    for (int t = 1; t <= 3; ++t)
      r.op((std::string(kNames[k].sell) + "Q" + n(t)).c_str(), [this, k, t] { Sell(Kind(k), t); });
}

}  // namespace tv
