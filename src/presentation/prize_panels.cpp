// The prize collection's panels, over the prizes menu: one per kind with its
// three tiers, what the player owns of each and a sell button with the price
// on it, the bonus the kind's level gives; and the collection's explanation.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "presentation/hud_painter.h"
#include "presentation/hud_style.h"
#include "progression/prizes_info.h"
#include "table/game_manager.h"

namespace tv {

namespace {

using Align = UiPainter::Align;
using namespace hud;

struct Tier {
  const char* it;
  const char* en;
  int colour;
};
constexpr Tier kTiers[3] = {
    {"Comune", "Common", 0xc98a4b}, {"Raro", "Rare", 0x7fa8d8}, {"Leggendario", "Legendary", 0xe0a81c}};

void star(UiPainter& p, Vec2 c, float r, Colour colour) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = -1.5708f + 3.14159f * float(i) / 5.0f;
    pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * (i % 2 ? r * 0.45f : r));
  }
  for (int i = 0; i < 10; ++i) p.polygon({c, pts[std::size_t(i)], pts[std::size_t((i + 1) % 10)]}, colour);
}

}  // namespace

void HudPainter::prizeInfoPanels(UiPainter& p) {
  PrizesInfo& pi = *r_.pi;
  for (int k = 0; k < PrizesInfo::kKinds; ++k)
    if (pi.kinds[std::size_t(k)].Obj.showing()) prizeKindPanel(p, k);
  if (pi.ObjMoreInfo.showing()) prizesMoreInfo(p);
}

void HudPainter::prizeKindPanel(UiPainter& p, int which) {
  PrizesInfo& pi = *r_.pi;
  const PrizesInfo::Kind k = PrizesInfo::Kind(which);
  const PrizesInfo::KindPanel& kp = pi.kinds[std::size_t(which)];
  const int kind = PrizesInfo::prizeKindOf(k);
  backdrop(p, "prizeinfo.backdrop");
  const Vec2 size(490, 700), c(p.size().x / 2, std::max(size.y / 2 + 140, p.size().y / 2));
  const Vec2 min = panel(p, c, size, say(kPrizeNames[kind].it, kPrizeNames[kind].en));
  const float left = min.x + 28, right = min.x + size.x - 28;

  // The kind, its level and six stars for the six levels.
  float y = min.y + 58;
  const Vec2 big(left + 58, y + 46);
  p.circle(big, 48, withAlpha(kWoodLight, 0.35f));
  prizeIcon(p, big, 40, kind);
  const int level = r_.gm ? r_.gm->prizeLevel(kind) : 0;
  p.text(Vec2(left + 128, y + 10), say("Livello ", "Level ") + std::to_string(level) + "/6", 28, kInk, true);
  for (int s = 0; s < 6; ++s)
    star(p, Vec2(left + 142 + 32 * float(s), y + 70), 12, s < level ? kGold : withAlpha(kWoodDark, 0.25f));
  y += 110;

  // The tiers.
  const TextLabel* counts[3] = {&kp.Q1, &kp.Q2, &kp.Q3};
  const char* ids[3] = {"prizeinfo.sell1", "prizeinfo.sell2", "prizeinfo.sell3"};
  for (int t = 0; t < 3; ++t) {
    const float h = 86;
    const Vec2 rmin(left, y), rmax(right, y + h);
    const Colour tc = hex(kTiers[t].colour);
    p.rect(rmin, rmax, withAlpha(tc, 0.18f), 16);
    p.outline(rmin, rmax, withAlpha(tc, 0.9f), 16, 2.5f);
    const Vec2 ic(rmin.x + 46, y + h / 2);
    p.circle(ic, 33, kCream);
    p.ring(ic, 33, tc, 5);
    prizeIcon(p, ic, 26, kind);
    for (int s = 0; s <= t; ++s) star(p, ic + Vec2(-12.0f * float(t) + 24.0f * float(s), 31), 8, tc);
    p.text(Vec2(rmin.x + 96, y + 12), say(kTiers[t].it, kTiers[t].en), 25, kInk, true);
    // Empty until the step after opening fills it: no count rather than a wrong one.
    const std::string& owned = counts[t]->text;
    if (!owned.empty()) p.text(Vec2(rmin.x + 96, y + 48), say("Ne hai ", "You own ") + owned, 21, shade(kInk, 1.6f));
    // A deliberate press with the price on it. With none of the tier the
    // button can do nothing, and shows it.
    const int price = PrizesInfo::kPrice[t];
    const bool some = !owned.empty() && owned != "0" && owned[0] != '-';
    const Vec2 bmin(rmax.x - 176, y + 16), bmax(rmax.x - 14, y + h - 16);
    const int tier = t + 1;
    const std::string label = say("Vendi ", "Sell ") + std::to_string(price) + "   ";
    if (some)
      button(
          p, ids[t], bmin, bmax, label, kGreen, [this, k, tier] { r_.pi->Sell(k, tier); }, 22);
    else
      idleButton(p, ids[t], bmin, bmax, label, 22);
    coinIcon(p, Vec2(bmax.x - 20, (bmin.y + bmax.y) / 2), 11, some ? kGold : withAlpha(kGold, 0.35f));
    y += h + 10;
  }

  // The bonus, as the panel's label has it now.
  y += 6;
  wrapped(p, Vec2(left + 8, y), right - left - 16, kp.Text.text, 21, kInk, Align::Centre);
  button(
      p, "prizeinfo.close", Vec2(c.x - 110, min.y + size.y - 88), Vec2(c.x + 110, min.y + size.y - 30),
      say("Chiudi", "Close"), kGreen, [this] { r_.pi->CloseAllInfo(); }, 28);
}

void HudPainter::prizesMoreInfo(UiPainter& p) {
  backdrop(p, "prizeinfo.backdrop");
  const Vec2 size(490, 580), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("Come funziona", "How it works"));
  for (int k = 0; k < 6; ++k) prizeIcon(p, Vec2(min.x + 70 + 70 * float(k), min.y + 94), 24, k);
  wrapped(p, Vec2(min.x + 34, min.y + 140), size.x - 68, r_.pi->MoreInfoText.text, 22, kInk, Align::Centre);
  button(
      p, "prizeinfo.close", Vec2(c.x - 110, min.y + size.y - 88), Vec2(c.x + 110, min.y + size.y - 30),
      say("Chiudi", "Close"), kGreen, [this] { r_.pi->CloseAllInfo(); }, 28);
}

}  // namespace tv
