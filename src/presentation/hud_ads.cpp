// The house ads as the HUD paints them: a banner strip along the bottom of
// the window, above which the bottom buttons move, and the full-screen card
// of a shown ad with its countdown and close control. Each card is about one
// of the game's own features.
#include <algorithm>
#include <cmath>
#include <string>

#include "presentation/hud_painter.h"
#include "presentation/text_manager.h"
#include "services/ads.h"
#include "services/house_ad_network.h"

namespace tv {

namespace {

using Align = UiPainter::Align;

constexpr Colour kNight{0.09f, 0.16f, 0.11f, 1.0f};
constexpr Colour kField{0.36f, 0.55f, 0.2f, 1.0f};
constexpr Colour kStraw{0.96f, 0.84f, 0.45f, 1.0f};
constexpr Colour kCream{1.0f, 0.96f, 0.86f, 1.0f};
constexpr Colour kWoodDark{0.36f, 0.21f, 0.11f, 1.0f};
constexpr Colour kRed{0.78f, 0.2f, 0.15f, 1.0f};
constexpr Colour kGold{1.0f, 0.78f, 0.2f, 1.0f};
constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Colour kShadow{0.0f, 0.0f, 0.0f, 0.35f};

// Scales only the colour channels and keeps alpha, so dim(kCream, 0.35f) gives a dark opaque track
// and not a see-through one.
Colour dim(Colour c, float f) {
  return Colour{c.r * f, c.g * f, c.b * f, c.a};
}

struct Feature {
  const char* icon;  // a reward icon, or "prize" for a prize
  const char* titleIt;
  const char* titleEn;
  const char* textIt;
  const char* textEn;
};
// card.feature indexes this table, so its order is the order of the cards. An entry left out would
// hold null pointers, and adCard() builds a std::string from icon, which must not be null.
const Feature kFeatures[HouseAdNetwork::kFeatures] = {
    {"prize", "Completa la fattoria", "Complete the farm",
     "Sei tipi di premi in tre rarità: una serie completa alza il livello del tipo e ti dà un bonus che resta.",
     "Six kinds of prizes in three tiers: a full set raises the kind's level and gives you a bonus for good."},
    {"SGift", "Missioni giornaliere", "Daily quests", "Ogni giorno nuove missioni: completale tutte per un premio.",
     "New quests every day: complete them all for a reward."},
    {"SShower", "Monete speciali", "Special coins",
     "Pioggia, moneta gigante, muri e tornado: tieni d'occhio le monete colorate.",
     "Showers, giant coins, walls and tornadoes: keep an eye on the coloured coins."},
    {"SCombine", "Mietitura totale", "Full harvest",
     "Una moneta trebbia manda la mietitrebbia fino in fondo al tavolo.",
     "A harvest coin sends the combine all the way across the table."},
    {"STornado", "Tornado sulla fattoria", "A tornado on the farm",
     "Il tornado attraversa il tavolo e un fulmine fa volare le monete.",
     "The tornado crosses the table and lightning throws the coins about."},
    {"SWall", "Muri alzati", "Walls up", "Con i muri alzati niente cade dai lati: tutto va verso il bordo davanti.",
     "With the walls up nothing falls off the sides: it all goes to the front edge."},
};

// Only the two titles are read from these entries. Their order is the order of rotation, and the
// count is taken from the array, so lines can be added freely.
const Feature kBannerLines[] = {
    {"", "Tillvane: completa la tua collezione di premi!", "Tillvane: complete your prize collection!", "", ""},
    {"", "Nuove missioni ogni giorno!", "New daily quests every day!", "", ""},
    {"", "Le monete speciali fanno miracoli!", "Special coins work wonders!", "", ""},
};

}  // namespace

// Zero stands both for no network and for no banner, so a caller that has seen a height above zero
// may use r_.adNetwork without another check. paint() lifts the bottom row by this same height.
float HudPainter::bannerHeight() const {
  return r_.adNetwork && r_.adNetwork->bannerShowing() ? 64.0f : 0.0f;
}

void HudPainter::adBanner(UiPainter& p) {
  const float h = bannerHeight();
  if (h <= 0) return;
  const float W = p.size().x, H = p.size().y;
  const Vec2 min(0, H - h), max(W, H);
  p.rect(min, max, kField);
  p.rect(min, Vec2(W, min.y + 4), kStraw);
  const std::size_t n = sizeof kBannerLines / sizeof kBannerLines[0];
  // Each line stays for 8 seconds: at 20 s, 20 / 8 = 2.5 truncates to 2, the third line, and at 24
  // s 3 % 3 brings back the first.
  const Feature& line = kBannerLines[std::size_t(r_.adNetwork->seconds() / 8.0) % n];
  p.rect(Vec2(10, min.y + 18), Vec2(46, min.y + 46), kStraw, 6);
  p.text(Vec2(28, min.y + 22), say("PUB", "AD"), 16, kWoodDark, true, Align::Centre);
  // Some lines are longer in Italian than a narrow phone is wide.
  const std::string title = say(line.titleIt, line.titleEn);
  // The title has the width between x = 58 and 12 units from the right edge. A smaller size is
  // pushed down by half of what it lost, so a title cut from 22 to 16 starts 3 units lower and
  // stays centred on the strip.
  const float th = fitted(p, title, 22, W - 58 - 12);
  p.text(Vec2(58, min.y + 20 + (22 - th) / 2), title, th, kCream, true);
  // The strip takes its presses: none reach the table through it.
  regions_.push_back(Region{"banner", min, max, {}, {}});
}

void HudPainter::adCard(UiPainter& p) {
  if (!r_.adNetwork || !r_.adNetwork->card()) return;
  const HouseAdNetwork::Card& card = *r_.adNetwork->card();
  // Clamped so that a feature number outside the table shows the first or last entry and never
  // reads past the array.
  const Feature& f = kFeatures[std::size_t(std::clamp(card.feature, 0, HouseAdNetwork::kFeatures - 1))];
  const float W = p.size().x, H = p.size().y;
  // Full screen, as an ad on a phone covers the game; every press is the card's.
  p.rect(Vec2(0), p.size(), kNight);
  // Set by hand because the card paints its own opaque ground in place of backdrop(), which sets
  // it for the panels.
  holding_ = true;
  regions_.push_back(Region{"adcard", Vec2(0), p.size(), {}, {}});

  const bool rewarded = card.kind == HouseAdNetwork::Kind::Rewarded;
  // Rounds up, so 4.2 s left reads 5 and 0 appears only at the end. The small subtraction keeps a
  // value a hair over 5 from showing as 6.
  const int left = int(std::ceil(card.secondsLeft() - 1e-6));
  const std::string tag = say("PUBBLICITA'", "AD");
  const float tagW = std::max(92.0f, p.textSize(tag, 18, true).x + 24);
  p.rect(Vec2(20, 24), Vec2(20 + tagW, 58), kStraw, 10);
  p.text(Vec2(20 + tagW / 2, 30), tag, 18, kWoodDark, true, Align::Centre);
  const std::string countdown = rewarded ? say("Premio tra ", "Reward in ") + std::to_string(left) + " s"
                                         : say("Fine tra ", "Ends in ") + std::to_string(left) + " s";
  p.text(Vec2(W / 2, 30), countdown, 24, kCream, true, Align::Centre);

  // What watching to the end pays, from the offer the player accepted.
  if (rewarded && r_.ads) {
    const Ads& a = *r_.ads;
    std::string pay;
    // The amounts come from the live offer where it has a field for them. An unknown reward number
    // leaves pay empty, and the gold strip is then not painted at all.
    switch (a.AdsRicompensa) {
      case 0:
        pay = say("una pioggia di ", "a drop of ") + std::to_string(a.maxBigDropCoins) + say(" pezzi", " pieces");
        break;
      case 1: pay = say("15 monete", "15 coins"); break;
      case 2: pay = std::to_string(a.GetAllTime) + say(" s di prendi tutto", " s of get-all"); break;
      case 3: pay = std::to_string(a.WallUpTime) + say(" s di muri alzati", " s of walls up"); break;
      default: break;
    }
    if (!pay.empty()) {
      const std::string text = say("Guarda fino alla fine: ", "Watch to the end: ") + pay;
      // The strip stands 30 units in from each side, and another 16 units on each side stay free
      // inside it: 60 + 32 in all.
      const float th = fitted(p, text, 24, W - 60 - 32);
      p.rect(Vec2(30, 82), Vec2(W - 30, 130), kGold, 24);
      p.text(Vec2(W / 2, 93 + (24 - th) / 2), text, th, kWoodDark, true, Align::Centre);
    }
  }

  // The feature.
  const Vec2 c(W / 2, H * 0.42f);
  p.circle(c + Vec2(0, 8), 118, kShadow);
  p.circle(c, 118, kField);
  p.ring(c, 118, kStraw, 6);
  // Compared as a std::string because == on two char pointers would compare addresses. The prize
  // card steps through kinds 0 to 5, one a second, as the remainder of seconds over 6 is cut to a
  // whole number.
  if (std::string(f.icon) == "prize")
    prizeIcon(p, c, 80, int(std::fmod(r_.adNetwork->seconds(), 6.0)));
  else
    rewardIcon(p, c, 80, f.icon);
  outlinedText(p, Vec2(W / 2, c.y + 150), say(f.titleIt, f.titleEn), 40, kStraw, kWoodDark, Align::Centre, 2);
  wrapped(p, Vec2(50, c.y + 210), W - 100, say(f.textIt, f.textEn), 24, kCream, Align::Centre);

  // How far it has played.
  const float frac = card.length > 0 ? float(std::min(1.0, card.elapsed / card.length)) : 1.0f;
  p.rect(Vec2(40, H - 60), Vec2(W - 40, H - 44), dim(kCream, 0.35f), 8);
  p.rect(Vec2(40, H - 60), Vec2(40 + (W - 80) * frac, H - 44), kStraw, 8);

  // Closing early skips the ad: a rewarded one then pays nothing.
  const Vec2 x(W - 44, 42);
  p.circle(x, 24, dim(kRed, 0.9f));
  p.ring(x, 24, kWhite, 2);
  p.line(x + Vec2(-9, -9), x + Vec2(9, 9), kWhite, 4);
  p.line(x + Vec2(-9, 9), x + Vec2(9, -9), kWhite, 4);
  // The click runs later, from pointerUp(), so it captures this pointer by value and holds nothing
  // that belongs to this call.
  HouseAdNetwork* net = r_.adNetwork;
  // Pushed after the full-screen "adcard" region, so pointerDown(), which searches from the last
  // region back, finds the cross first. The target reaches 30 units each way around a circle of
  // radius 24, which is easier to hit with a finger.
  regions_.push_back(Region{"adcard.close", x - Vec2(30), x + Vec2(30), [net] { net->close(); }, {}});
  // The warning goes once no time is left, since closing then no longer cuts the ad short.
  if (rewarded && card.secondsLeft() > 0)
    p.text(Vec2(W - 20, 68), say("chiudi: niente premio", "close: no reward"), 15, dim(kCream, 0.8f), false,
           Align::Right);
}

}  // namespace tv
