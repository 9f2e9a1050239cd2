/*
 * Turns the payoff's recent events and a few live game values into short-lived drawings over the
 * table, once per painted frame. An event's age, game time minus its own time, decides whether it
 * is drawn, where and how faded, so nothing here removes or marks events and a skipped frame costs
 * nothing. The combo badge is the exception: it compares the count with the one seen at the last
 * paint. The tornado banner and the level ribbon share the HUD banners' stacking rule, so a change
 * to one position has to be checked against the other. Calls later in a pass are meant to cover
 * earlier ones.
 */
#include "presentation/payoff_painter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera.h"
#include "presentation/hud_painter.h"
#include "presentation/payoff.h"
#include "presentation/screen_effects.h"
#include "presentation/table_effects.h"
#include "presentation/text_manager.h"
#include "presentation/tornado_icon.h"
#include "table/game_manager.h"

namespace tv {

namespace {

using Align = UiPainter::Align;

constexpr Colour kInk{0.2f, 0.12f, 0.06f, 1.0f};
constexpr Colour kCream{1.0f, 0.96f, 0.86f, 1.0f};
constexpr Colour kGold{1.0f, 0.8f, 0.22f, 1.0f};
constexpr Colour kXp{0.55f, 0.85f, 1.0f, 1.0f};
constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Where the HUD draws the purse's coin.
constexpr Vec2 kPurseCoin{50.0f, 51.0f};
// A HUD event banner's height with its shadow, and how far above the bottom
// the bottom buttons start when the ad banner is showing.
constexpr float kBannerHeight = 66.0f;
constexpr float kBottomButtons = 150.0f;

// Scales the colour's own opacity instead of replacing it: a 0.35 shadow at half fade becomes
// 0.175. The factor is clamped, so a fade that runs slightly past its end gives zero and not a
// negative opacity.
Colour alpha(Colour c, float a) {
  return Colour{c.r, c.g, c.b, c.a * std::clamp(a, 0.0f, 1.0f)};
}
// Multiplies without clamping and leaves opacity alone; the calls here use factors below 1 to
// darken.
Colour shade(Colour c, float k) {
  return Colour{c.r * k, c.g * k, c.b * k, c.a};
}

// Tiers 3 and 2 have their own colour; any other value, an unset 0 included, takes the green of
// tier 1.
Colour tierColour(int tier) {
  switch (tier) {
    case 3: return Colour{1.0f, 0.76f, 0.15f, 1.0f};
    case 2: return Colour{0.78f, 0.85f, 0.95f, 1.0f};
    default: return Colour{0.45f, 0.85f, 0.35f, 1.0f};
  }
}

// Text with a dark edge, readable over the bright table.
void edged(UiPainter& p, Vec2 at, const std::string& t, float h, Colour fill, float a, Align align = Align::Centre) {
  // The edge is four dark copies shifted by w, so the fill has to be drawn last. The width follows
  // the height, 2.66 units for 38-unit text, with a floor of 1.5 that keeps small text outlined.
  const Colour edge = alpha(kInk, 0.85f * a);
  const float w = std::max(1.5f, h * 0.07f);
  for (Vec2 d : {Vec2(-w, 0), Vec2(w, 0), Vec2(0, -w), Vec2(0, w)}) p.text(at + d, t, h, edge, true, align);
  p.text(at, t, h, alpha(fill, a), true, align);
}

// The darker disc sits 12% of the radius lower and is drawn first, so that what remains visible
// below the gold reads as the coin's thickness.
void coin(UiPainter& p, Vec2 c, float r, float a) {
  p.circle(c + Vec2(0, r * 0.12f), r, alpha(shade(kGold, 0.55f), a));
  p.circle(c, r, alpha(kGold, a));
  p.ring(c, r * 0.75f, alpha(shade(kGold, 0.7f), a), std::max(1.2f, r * 0.12f));
}

// A number between two words, built in place.
std::string counted(const char* before, int n, const char* after) {
  std::string s(before);
  s.append(std::to_string(n)).append(after);
  return s;
}

// Fast at first, slowing to a stop: 0.5 gives 0.75. Past 1 the curve would turn back down, so
// callers cap t at 1 first.
float easeOut(float t) {
  return 1.0f - (1.0f - t) * (1.0f - t);
}

// An index outside the table is pulled to the nearest end: the event's default -1 reads as the
// first name and 7 as the last.
const char* prizeName(int kind, bool it) {
  static const char* en[] = {"Tractor", "Car", "Baler", "Combine", "Barn", "Plow"};
  static const char* itn[] = {"Trattore", "Auto", "Imballatrice", "Mietitrebbia", "Fienile", "Aratro"};
  return (it ? itn : en)[kind < 0 ? 0 : kind > 5 ? 5 : kind];
}

// Tiers count from 1, so tier 2 reads entry 1. Values below 1 fall back to the first name and
// values above 3 to the last.
const char* tierName(int tier, bool it) {
  static const char* en[] = {"Common", "Rare", "Legendary"};
  static const char* itn[] = {"Comune", "Raro", "Leggendario"};
  return (it ? itn : en)[tier < 1 ? 0 : tier > 3 ? 2 : tier - 1];
}

// Unlike the two tables above, an unknown reward gives an empty string, which levelUp takes as a
// sign to leave the reward line out.
const char* rewardName(int reward, bool it) {
  static const char* en[] = {"a full harvest", "a giant coin", "a gift", "a coin shower", "walls up", "a tornado"};
  static const char* itn[] = {"mietitura totale",  "moneta gigante", "un regalo",
                              "pioggia di monete", "muri alzati",    "un tornado"};
  if (reward < 0 || reward > 5) return "";
  return (it ? itn : en)[reward];
}

}  // namespace

// Without a game manager the texts fall back to English.
bool PayoffPainter::italian() const {
  return r_.gm && r_.gm->SystemLanguage == "ITA";
}

// Projects to viewport pixels, then scales both axes by the width ratio: on a 540-unit canvas over
// a 1080-pixel viewport, pixel (400, 600) becomes (200, 300). With no camera, or a depth that is
// not positive, it returns a point far off the canvas, so callers can draw without a separate
// test. The viewport width is held at 1 or more to avoid dividing by zero.
Vec2 PayoffPainter::toCanvas(UiPainter& p, const Vec3& world) const {
  if (!r_.camera) return Vec2(-1000.0f);
  const Vec3 s = r_.camera->worldToScreen(world);
  const float k = p.size().x / float(std::max(1, r_.camera->viewportWidth));
  return s.z > 0 ? Vec2(s.x, s.y) * k : Vec2(-1000.0f);
}

// The passes below use the payoff and the game manager without testing them again, so this check
// has to stay ahead of them.
void PayoffPainter::paint(UiPainter& p, double now) {
  if (!r_.payoff || !r_.gm) return;
  // A panel has the player's attention: the table's news waits behind it.
  if (r_.tm && r_.tm->StopControl) return;
  purseFull(p, now);
  combo(p, now);
  popups(p, now);
  flyingCoins(p, now);
  levelUp(p, now);
  refusals(p, now);
  tornadoBanner(p, now);
}

// Also asked by levelUp, which leaves one more row free while this banner is up; both must use the
// same answer or the ribbon would cover it.
bool PayoffPainter::tornadoBannerShowing(double now) const {
  // For its first seconds, as the other banners: after that it would hide
  // the funnel it announces.
  constexpr double kLife = 4.0;
  return r_.effects && r_.effects->tornadoActive() && now - r_.effects->tornadoSince() <= kLife;
}

// Starts at the HUD's first row and moves down one step for each banner showing: with two of them
// the result is two steps below the top. A new HUD event banner has to join this list, or the
// tornado banner would be drawn over its row.
float PayoffPainter::hudBannersEnd() const {
  float top = r_.tm ? HudPainter::bannerTop(*r_.tm) : HudPainter::kBannerTop;
  if (r_.sceff)
    for (const UiObject* o : {&r_.sceff->CoinShower, &r_.sceff->GiantCoin, &r_.sceff->Harvesting,
                              &r_.sceff->PrizeCollect, &r_.sceff->PrizeSpawn, &r_.sceff->WallUp})
      if (o->showing()) top += HudPainter::kBannerStep;
  return top;
}

void PayoffPainter::tornadoBanner(UiPainter& p, double now) {
  if (!tornadoBannerShowing(now)) return;
  const std::string text = "Tornado!";
  // Swings between 0.95 and 1.05 about every 0.8 seconds. The width is measured from the pulsing
  // text, so the plate breathes with it, while its height stays at 58 and the radius of 29 keeps
  // the ends round.
  const float W = p.size().x, pulse = 1.0f + 0.05f * float(std::sin(now * 8.0));
  // Below the HUD's own banners showing now.
  const float top = hudBannersEnd();
  const float h = 38.0f * pulse, w = p.textSize(text, h, true).x + 100.0f;
  const Vec2 min(W / 2 - w / 2, top), max(W / 2 + w / 2, top + 58.0f);
  p.rect(min + Vec2(0, 6), max + Vec2(0, 6), Colour{0, 0, 0, 0.35f}, 29);
  p.rect(min, max, Colour{0.42f, 0.36f, 0.62f, 0.95f}, 29);
  p.outline(min, max, kCream, 29, 3);
  p.circle(Vec2(min.x + 36, min.y + 29), 25, kCream);
  paintTornadoIcon(p, Vec2(min.x + 36, min.y + 29), 20);
  // Centres the text in what is left of the plate to the right of the icon, not in the whole
  // plate.
  edged(p, Vec2(min.x + 64 + (w - 64) / 2 - 16, min.y + 8), text, h, kWhite, 1.0f);
}

void PayoffPainter::popups(UiPainter& p, double now) {
  const bool it = italian();
  for (const PayoffEvent& e : r_.payoff->events) {
    const bool prize = e.kind == PayoffEvent::Kind::Prize;
    if (e.kind != PayoffEvent::Kind::Collect && !prize) continue;
    const float life = prize ? 2.6f : 1.3f;
    const float t = float(now - e.at);
    if (t < 0 || t > life) continue;
    const float u = t / life;
    // Opaque for the first 60% of the life, then a straight fade: a collect 1.04 seconds old is at
    // u = 0.8 and half transparent.
    const float a = u < 0.6f ? 1.0f : 1.0f - (u - 0.6f) / 0.4f;
    // Appears 35% larger and settles to normal size within a sixth of a second.
    const float pop = 1.0f + 0.35f * std::max(0.0f, 1.0f - t * 6.0f);
    // Climbs from 26 to 96 units above the point. The factor 1.4 ends the climb at about 71% of
    // the life, so the text stands still while it finishes fading.
    Vec2 at = toCanvas(p, e.where) - Vec2(0.0f, 26.0f + 70.0f * easeOut(std::min(1.0f, u * 1.4f)));
    // Keeps texts near the sides readable. Only x is held, so a point that toCanvas put off the
    // canvas stays hidden by its y.
    at.x = std::clamp(at.x, 70.0f, p.size().x - 70.0f);
    if (prize) {
      at.y -= 40.0f;
      const Colour c = tierColour(e.tier);
      const std::string name = it ? std::string(prizeName(e.prizeKind, it)) + " " + tierName(e.tier, it)
                                  : std::string(tierName(e.tier, it)) + " " + prizeName(e.prizeKind, it);
      const float h = 30.0f * pop;
      const float w = p.textSize(name, h, true).x + 70.0f;
      // Clamped again now that the plate's real width is known, since a long name needs more than
      // the 70 units allowed above. The canvas must be at least 12 units wider than the plate for
      // the bounds to be in order.
      at.x = std::clamp(at.x, w / 2 + 6, p.size().x - w / 2 - 6);
      const Vec2 min = at - Vec2(w / 2, 8), max = at + Vec2(w / 2, h + 10);
      p.rect(min + Vec2(0, 5), max + Vec2(0, 5), alpha(Colour{0, 0, 0, 0.35f}, a), 18);
      p.rect(min, max, alpha(shade(c, 0.42f), a), 18);
      p.outline(min, max, alpha(c, a), 18, 3);
      // The tier as stars, one to three.
      for (int s = 0; s < e.tier; ++s) {
        // Zigzags down the left end so that three marks fit the plate's height: offsets (22, 14),
        // (32, 23) and (22, 32).
        const Vec2 sc(min.x + 22 + float(s % 2) * 10, min.y + 14 + float(s) * 9);
        p.circle(sc, 5, alpha(c, a));
      }
      edged(p, at + Vec2(14, 0), name, h, c, a);
      if (e.exp > 0) edged(p, at + Vec2(0, h + 16), counted("+", e.exp, " XP"), 24, kXp, a);
      continue;
    }
    // Offset of the experience line. It grows only when a coin line was drawn, so a piece worth
    // experience alone shows it in the first line's place.
    float y = 0;
    if (e.coins > 0) {
      edged(p, at, counted("+", e.coins, ""), 34 * pop, kGold, a);
      y += 34 * pop;
    }
    if (e.exp > 0) edged(p, at + Vec2(0, y), counted("+", e.exp, " XP"), 22 * pop, kXp, a);
  }
}

void PayoffPainter::flyingCoins(UiPainter& p, double now) {
  constexpr float kFlight = 0.75f, kGap = 0.07f;
  // Starts well above the ring's 0.35 seconds, so no ring is drawn when no coin has landed.
  float arrived = 10.0f;  // seconds since the last coin reached the purse
  for (const PayoffEvent& e : r_.payoff->events) {
    if (e.coins <= 0 || e.kind != PayoffEvent::Kind::Collect) continue;
    const float t0 = float(now - e.at);
    // The fifth coin leaves at 0.28 seconds and lands at 1.03; the window stays open until 1.5,
    // which leaves room for the whole ring after it.
    if (t0 < 0 || t0 > kFlight + 5 * kGap + 0.4f) continue;
    const Vec2 from = toCanvas(p, e.where);
    // One coin drawn per coin paid, up to five: 3 gives three, 50 gives five.
    const int n = std::min(e.coins, 5);
    for (int i = 0; i < n; ++i) {
      const float t = t0 - kGap * float(i);
      if (t < 0) continue;
      // A landed coin is no longer drawn but still feeds the ring. Taking the minimum over all
      // events makes each new landing restart it.
      if (t > kFlight) {
        arrived = std::min(arrived, t - kFlight);
        continue;
      }
      // Smoothstep: slow at both ends, for example u = 0.25 gives s = 0.156.
      const float u = t / kFlight, s = u * u * (3 - 2 * u);
      // Up and over in an arc to the purse, shrinking as it goes.
      const Vec2 ctrl((from.x + kPurseCoin.x) / 2 + 60.0f, std::min(from.y, kPurseCoin.y) + 120.0f);
      // Quadratic curve through the piece at s = 0 and the purse at s = 1. The control point bends
      // the path without being touched: halfway it weighs one half and each end a quarter.
      const Vec2 q = (1 - s) * (1 - s) * from + 2 * (1 - s) * s * ctrl + s * s * kPurseCoin;
      coin(p, q, 13.0f - 4.0f * s, 1.0f);
    }
  }
  // The ring widens from 26 to 42 units while it fades; 0.175 seconds after a landing it is at 34
  // and half transparent.
  if (arrived < 0.35f) {
    const float k = arrived / 0.35f;
    p.ring(kPurseCoin, 26.0f + 16.0f * k, alpha(kGold, 1.0f - k), 4.0f);
  }
}

void PayoffPainter::combo(UiPainter& p, double now) {
  if (!r_.sceff) return;
  const int n = r_.sceff->NCombo;
  // A rise restarts the swelling, a fall does not. The count is stored before the early return
  // below, so after a reset the next climb is seen as growth again.
  if (n != lastCombo_) {
    if (n > lastCombo_) comboChanged_ = now;
    lastCombo_ = n;
  }
  if (n < 2) return;
  // Beside the combo's word: the count, swelling when it grows, and four pips
  // filling up to the combo's top.
  const float pop = 1.0f + 0.5f * std::max(0.0f, 1.0f - float(now - comboChanged_) * 5.0f);
  const Vec2 c(p.size().x / 2 + 150.0f, 150.0f);
  p.circle(c, 26 * pop, Colour{0.9f, 0.3f, 0.25f, 0.95f});
  p.ring(c, 26 * pop, kCream, 3);
  edged(p, c - Vec2(0, 15 * pop), counted("x", n, ""), 28 * pop, kWhite, 1.0f);
  for (int i = 0; i < 4; ++i) {
    // Offsets -27, -9, 9 and 27 centre the pips under the badge. Beyond four all stay filled and
    // the number alone goes on rising.
    const Vec2 d = c + Vec2(-27.0f + 18.0f * float(i), 36.0f);
    if (i < n)
      p.circle(d, 6, kGold);
    else
      p.ring(d, 6, alpha(kCream, 0.7f), 2);
  }
}

void PayoffPainter::levelUp(UiPainter& p, double now) {
  constexpr float kLife = 3.6f;
  // The last match in the list wins, so two level-ups within the lifetime show one ribbon rather
  // than two on top of each other.
  const PayoffEvent* last = nullptr;
  for (const PayoffEvent& e : r_.payoff->events)
    if (e.kind == PayoffEvent::Kind::LevelUp && now - e.at >= 0 && now - e.at < kLife) last = &e;
  if (!last) return;
  const bool it = italian();
  const float t = float(now - last->at);
  // Fades in over a quarter second and out over the last half: at 3.35 seconds, a = 0.5.
  const float in = std::min(1.0f, t / 0.25f), out = t > kLife - 0.5f ? (kLife - t) / 0.5f : 1.0f;
  const float a = in * out;
  // Grows from 0.6 to 1, with a bump between 0.1 and 0.5 seconds that peaks at 1.08 when t = 0.3.
  const float scale = 0.6f + 0.4f * easeOut(in) + 0.08f * std::max(0.0f, 1.0f - std::abs(t - 0.3f) * 5.0f);
  const float W = p.size().x, H = p.size().y;
  const float w = 380.0f * scale, h = 116.0f * scale;
  // Below the banners, which stack down from a fifth of the way: when many
  // events come at once their stack reaches further, and the ribbon moves
  // down under it rather than hide one, as far as the bottom buttons allow.
  const float stackEnd = hudBannersEnd() + (tornadoBannerShowing(now) ? HudPainter::kBannerStep : 0.0f);
  // stackEnd is the next free row, so one step back gives the top of the last banner; its height,
  // a gap of 12 and half the ribbon then lead to the ribbon's centre.
  const float underStack = stackEnd - HudPainter::kBannerStep + kBannerHeight + 12.0f + h / 2;
  const float lowest = H - kBottomButtons - h / 2;
  // With H = 960 and full scale the bounds are 499 and 752: a stack asking for 300 gives 499, 600
  // stays, 800 gives 752. The outer max comes last, so on a very short canvas the middle position
  // wins over the buttons.
  const Vec2 c(W / 2, std::max(H * 0.52f, std::min(underStack, lowest)));
  // Rays of light turning behind the ribbon.
  for (int i = 0; i < 12; ++i) {
    // Twelve rays 30 degrees apart, each a triangle that widens outwards from 40 units off the
    // centre.
    const float ang = float(i) * 0.5236f + t * 0.6f;
    const Vec2 d(std::cos(ang), std::sin(ang)), n(-d.y, d.x);
    p.polygon({c + d * 40.0f, c + d * 170.0f * scale + n * 22.0f, c + d * 170.0f * scale - n * 22.0f},
              alpha(Colour{1.0f, 0.92f, 0.5f, 0.2f}, a));
  }
  const Vec2 min = c - Vec2(w / 2, h / 2), max = c + Vec2(w / 2, h / 2);
  p.rect(min + Vec2(0, 7), max + Vec2(0, 7), alpha(Colour{0, 0, 0, 0.35f}, a), 28);
  p.rect(min, max, alpha(Colour{0.85f, 0.32f, 0.2f, 1.0f}, a), 28);
  p.outline(min, max, alpha(kGold, a), 28, 4);
  const std::string title = counted(it ? "LIVELLO " : "LEVEL ", last->level, "!");
  edged(p, c - Vec2(0, h * 0.44f), title, 50 * scale, kGold, a);
  const std::string reward = rewardName(last->reward, it);
  if (!reward.empty()) edged(p, c + Vec2(0, h * 0.08f), (it ? "Premio: " : "Reward: ") + reward, 24 * scale, kCream, a);
}

void PayoffPainter::refusals(UiPainter& p, double now) {
  constexpr float kLife = 1.8f;
  const bool it = italian();
  // The press is stored in screen pixels, so it needs the same width ratio as toCanvas; without a
  // camera it is used unscaled.
  const float k = r_.camera ? p.size().x / float(std::max(1, r_.camera->viewportWidth)) : 1.0f;
  const PayoffEvent* last = nullptr;
  for (const PayoffEvent& e : r_.payoff->events)
    if (e.kind == PayoffEvent::Kind::Refused && now - e.at >= 0 && now - e.at < kLife) last = &e;
  if (!last) return;
  const float t = float(now - last->at);
  const float a = t > kLife - 0.4f ? (kLife - t) / 0.4f : 1.0f;
  // Rounded as the purse's own countdown is.
  const int secs = int(std::nearbyint(std::max(0.0f, last->wait)));
  std::string text;
  // Sweeping has no countdown, so it ignores the wait. A new reason needs a case here, or the box
  // would appear with no text.
  switch (last->why) {
    case PayoffEvent::Why::PurseEmpty:
      text = it ? counted("Borsa vuota: prossima moneta tra ", secs, " s")
                : counted("Purse empty: next coin in ", secs, " s");
      break;
    case PayoffEvent::Why::Sweeping:
      text = it ? "Aspetta: la mietitrebbia sta passando" : "Wait: the harvester is sweeping";
      break;
    case PayoffEvent::Why::BudgetSpent:
      text =
          it ? counted("Troppo veloce: nuova moneta tra ", secs, " s") : counted("Too fast: next drop in ", secs, " s");
      break;
  }
  // Near the pointer, shaken once, kept on the canvas.
  const float shake = 7.0f * std::sin(t * 40.0f) * std::max(0.0f, 1.0f - t * 3.0f);
  const float h = 22.0f, w = p.textSize(text, h, true).x + 30.0f;
  Vec2 at = Vec2(last->where.x, last->where.y) * k - Vec2(0, 70);
  // The shake dies out after a third of a second. It is added before the clamp, so even a press at
  // the edge cannot shake the box off the canvas.
  at.x = std::clamp(at.x + shake, w / 2 + 6, p.size().x - w / 2 - 6);
  // The box goes 70 units above the press; a press at 150 would put it at 80, up among the purse's
  // drawings, so it is held at 130.
  at.y = std::max(at.y, 130.0f);
  p.rect(at - Vec2(w / 2, 8), at + Vec2(w / 2, h + 10), alpha(Colour{0.25f, 0.1f, 0.08f, 0.9f}, a), 16);
  p.outline(at - Vec2(w / 2, 8), at + Vec2(w / 2, h + 10), alpha(Colour{1.0f, 0.45f, 0.35f, 1.0f}, a), 16, 2);
  p.text(at, text, h, alpha(kCream, a), true, Align::Centre);
}

void PayoffPainter::purseFull(UiPainter& p, double now) {
  const GameManager& gm = *r_.gm;
  // A purse above its cap counts as full too, so the notice stays until the coins drop below the
  // cap.
  if (gm.Coin < gm.PurseCap()) return;
  // The counter blinks while the purse is full: the free coins wait for room.
  const std::string text = italian() ? "Piena: la ricarica aspetta" : "Full: the refill waits";
  const float h = 16.0f, w = p.textSize(text, h, true).x + 20.0f;
  const Vec2 min(110.0f - w / 2, 92.0f), max(110.0f + w / 2, 92.0f + h + 8);
  p.rect(min, max, Colour{0.78f, 0.2f, 0.15f, 0.95f}, 10);
  p.text(Vec2(110.0f, 95.0f), text, h, kWhite, true, Align::Centre);
  (void)now;
}

}  // namespace tv
