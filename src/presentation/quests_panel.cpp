// The daily quests' panel: a row per quest with its goal, its icon for the
// special coins, the progress (green once reached) and a bar, the day's reward
// drawn in code, the stamp once all are done and the count of days completed.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "presentation/hud_painter.h"
#include "presentation/hud_style.h"
#include "progression/daily_quest.h"

namespace tv {

namespace {

using Align = UiPainter::Align;
using namespace hud;

// The sprite's last three letters choose the language of texts drawn in place of the art. The
// length test comes first because size() - 3 would wrap round on a shorter name.
bool italianArt(std::string_view sprite) {
  return sprite.size() >= 3 && sprite.substr(sprite.size() - 3) == "ITA";
}

// The quests' goal icons are the special coins the HUD already draws.
const char* coinArt(std::string_view sprite) {
  // Matches whole names. A goal missing from this table gives an empty art name, so a new kind of
  // special coin needs its pair here.
  struct Pair {
    const char* goal;
    const char* art;
  };
  static constexpr Pair kArt[] = {{"CShower", "SShower"}, {"CCombine", "SCombine"}, {"CTornado", "STornado"},
                                  {"CGift", "SGift"},     {"CWall", "SWall"},       {"CGiantCoin", "SGiantCoin"}};
  for (const Pair& a : kArt)
    if (sprite == a.goal) return a.art;
  return "";
}

// Reads the digits and skips everything else, so "1.250" gives 1250 and text without digits gives
// 0. Digits on both sides of a separator run together, "2/5" giving 25, so the label must hold the
// progress number alone, small enough for an int.
int number(const std::string& text) {
  int v = 0;
  bool any = false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    v = v * 10 + (ch - '0');
    any = true;
  }
  return any ? v : 0;
}

}  // namespace

// Lays the panel out from top to bottom with y as a running cursor. The fixed 270 in the height
// covers the title, the intro line, the days' count and the button: three rows give 690 and two
// give 594. A change to any spacing below has to be matched there, or the contents would run into
// the button.
void HudPainter::questsPanel(UiPainter& p) {
  DailyQuest& dq = *r_.dq;
  const DailyQuestState& q = dq.Quests;
  backdrop(p, "quests.backdrop");
  const bool three = dq.Type3.showing();
  const float rowH = 86, gap = 10, rewardH = 132;
  const Vec2 size(490, 270 + rewardH + (three ? 3 : 2) * (rowH + gap));
  // Clear of the top bar, ribbon and all.
  const Vec2 c(p.size().x / 2, std::max(size.y / 2 + 140, p.size().y / 2));
  const Vec2 min = panel(p, c, size, say("Missioni di oggi", "Daily quests"));
  const float left = min.x + 28, right = min.x + size.x - 28;
  float y = min.y + 62;
  p.text(Vec2(c.x, y), say("Completale tutte per vincere il premio!", "Finish them all to win the reward!"), 20,
         shade(kInk, 1.6f), false, Align::Centre);
  y += 40;
  // The progress comes from the label and the target from the quest state; questRow compares the
  // two.
  questRow(p, Vec2(left, y), Vec2(right, y + rowH), 1, dq.Q1Text, dq.A1Text, dq.Q1I, q.DQ_Q1);
  y += rowH + gap;
  questRow(p, Vec2(left, y), Vec2(right, y + rowH), 2, dq.Q2Text, dq.A2Text, dq.Q2I, q.DQ_Q2);
  y += rowH + gap;
  if (three) {
    questRow(p, Vec2(left, y), Vec2(right, y + rowH), 3, dq.Q3Text, dq.A3Text, dq.Q3I, q.DQ_Q3);
    y += rowH + gap;
  }
  // Kept for the stamp, which is drawn after the reward but belongs over the rows.
  const float rowsBottom = y;

  // The reward.
  y += 6;
  p.rect(Vec2(left, y), Vec2(right, y + rewardH), withAlpha(kGold, 0.22f), 18);
  p.outline(Vec2(left, y), Vec2(right, y + rewardH), shade(kGold, 0.8f), 18, 3);
  outlinedText(p, Vec2(left + 24, y + 14), say("Premio", "Reward"), 28, kGold, kWoodDark, Align::Left, 1.5f);
  if (dq.DQ_Reward.showing()) questReward(p, Vec2(right - 86, y + rewardH / 2), 54, dq.DQ_Reward.sprite);
  y += rewardH + 16;

  // y is not moved on after this line, because the button below is placed from the panel's bottom
  // edge and stays put whether or not the count shows.
  if (dq.StatsDailyQuestsCompleted.showing()) {
    const std::string& days = dq.StatsDailyQuestsCompletedText.text;
    const float w = p.textSize(days, 21, true).x + 40;
    p.rect(Vec2(c.x - w / 2, y), Vec2(c.x + w / 2, y + 36), withAlpha(kWoodDark, 0.85f), 18);
    p.text(Vec2(c.x, y + 7), days, 21, kCream, true, Align::Centre);
  }
  // Drawn late so that it lies over the rows. The 102 is where the first row starts, 62 + 40; with
  // three rows they end at 390, which puts the stamp's centre at 246 below the panel's top.
  if (dq.Finished.showing()) questStamp(p, Vec2(c.x, (min.y + 102 + rowsBottom) / 2), dq.Finished.sprite);

  button(
      p, "quests.close", Vec2(c.x - 110, min.y + size.y - 90), Vec2(c.x + 110, min.y + size.y - 32),
      say("Chiudi", "Close"), kGreen, [this] { r_.dq->CloseUI(); }, 28);
}

// Draws one quest by reading its progress back from the label, so the number shown and the bar
// cannot disagree. Everything marking completion, the green outline, ring, bar and tick, hangs on
// the one reached flag.
void HudPainter::questRow(UiPainter& p, Vec2 min, Vec2 max, int index, const TextLabel& goal, const TextLabel& progress,
                          const Image& icon, int target) {
  const int done = number(progress.text);
  // A target of zero or less does not count as reached; without that test a quest with no target
  // would show as done at 0.
  const bool reached = target > 0 && done >= target;
  p.rect(min, max, withAlpha(kWoodLight, reached ? 0.2f : 0.35f), 16);
  if (reached) p.outline(min, max, withAlpha(kGreen, 0.9f), 16, 3);
  const float cy = (min.y + max.y) / 2;
  const Vec2 badge(min.x + 46, cy);
  p.circle(badge + Vec2(0, 3), 32, kShadow);
  p.circle(badge, 32, kCream);
  p.ring(badge, 32, reached ? kGreen : kWood, 3);
  if (icon.showing()) {
    // A special coin's goal shows its art; the other quests show their row number in the same
    // badge.
    rewardIcon(p, badge, 25, coinArt(icon.sprite));
  } else {
    outlinedText(p, badge + Vec2(0, -17), std::to_string(index), 32, kWood, kCream, Align::Centre, 1);
  }

  // The progress number in its label's colour, outlined so the full green reads on cream.
  const float tx = min.x + 92;
  // The right side is laid out from the edge inwards: first the target, then the progress ending
  // where the target begins, and the goal text gets the width left over.
  const std::string of = " / " + std::to_string(target);
  const float ofW = p.textSize(of, 22, true).x;
  p.text(Vec2(max.x - 16, cy - 26), of, 22, shade(kInk, 1.8f), true, Align::Right);
  outlinedText(p, Vec2(max.x - 16 - ofW, cy - 34), progress.text, 34, progress.colour,
               reached ? shade(kGreen, 0.35f) : kCream, Align::Right, 1.5f);
  const float textRight = max.x - 28 - ofW - p.textSize(progress.text, 34, true).x;
  // At least 80 units are kept for wrapping, so long numbers cannot leave a zero or negative
  // width.
  wrapped(p, Vec2(tx, cy - 34), std::max(80.0f, textRight - tx), goal.text, 24, kInk);

  // A bar of the way done.
  const float bx0 = tx, bx1 = max.x - 16, by = max.y - 18;
  // Progress past the target stays at a full bar, 7 of 5 giving 1, and a missing target gives 0
  // instead of a division by zero.
  const float f = target > 0 ? std::clamp(float(done) / float(target), 0.0f, 1.0f) : 0.0f;
  p.rect(Vec2(bx0, by), Vec2(bx1, by + 10), withAlpha(kWoodDark, 0.25f), 5);
  // A started quest fills at least 10 units, twice the corner radius, so the rounded end keeps its
  // shape: 1% of a 300-unit bar would be 3. No progress draws no fill.
  if (f > 0) p.rect(Vec2(bx0, by), Vec2(bx0 + std::max(10.0f, (bx1 - bx0) * f), by + 10), reached ? kGreen : kGold, 5);
  if (reached) {
    // A tick on the badge.
    const Vec2 t = badge + Vec2(22, 20);
    p.circle(t, 14, kGreen);
    p.line(t + Vec2(-7, 0), t + Vec2(-2, 6), kWhite, 4);
    p.line(t + Vec2(-2, 6), t + Vec2(8, -6), kWhite, 4);
  }
}

// Draws the reward from simple shapes, chosen by the sprite's name without its language ending:
// "Coins100ITA" gives the kind "Coins100" with an Italian caption. Any other three-letter ending
// gives English. A kind not handled below leaves the plain disc with no caption.
void HudPainter::questReward(UiPainter& p, Vec2 c, float r, const std::string& sprite) {
  const bool it = italianArt(sprite);
  const std::string_view kind = std::string_view(sprite).substr(0, sprite.size() >= 3 ? sprite.size() - 3 : 0);
  std::string caption;
  p.circle(c, r, withAlpha(kCream, 0.9f));
  if (kind == "Coins100") {
    // Stacks from the bottom up, each coin 0.22 r higher and shifted left or right in turn, so the
    // upper ones overlap the lower.
    for (int i = 0; i < 4; ++i)
      coinIcon(p, c + Vec2(-r * 0.3f + r * 0.2f * float(i % 2), r * 0.35f - r * 0.22f * float(i)), r * 0.42f, kGold);
    outlinedText(p, c + Vec2(r * 0.35f, -r * 0.05f), "100", r * 0.55f, kGold, kWoodDark, Align::Centre, 2);
    caption = it ? "100 gettoni" : "100 coins";
  } else if (kind == "Rare" || kind == "Leg") {
    const bool legendary = kind == "Leg";
    const Colour glow = legendary ? hex(0xb46cf0) : hex(0x7fb2ea);
    for (int i = 0; i < 12; ++i) {
      const float a = 6.2831853f * float(i) / 12.0f;
      p.line(c + Vec2(std::cos(a), std::sin(a)) * (r * 0.55f), c + Vec2(std::cos(a), std::sin(a)) * (r * 0.95f),
             withAlpha(glow, 0.8f), r * 0.08f);
    }
    p.circle(c, r * 0.6f, withAlpha(glow, 0.35f));
    rewardIcon(p, c, r * 0.55f, "SGift");
    for (int s = 0; s < (legendary ? 3 : 2); ++s) {
      // Stars are 0.3 r apart. Three sit at -0.3, 0 and 0.3; a pair would start at -0.3 too, so
      // the shift of 0.15 centres it at -0.15 and 0.15.
      const Vec2 sc = c + Vec2(r * (-0.3f + 0.3f * float(s)) + (legendary ? 0.0f : r * 0.15f), r * 0.72f);
      std::vector<Vec2> star;
      for (int i = 0; i < 10; ++i) {
        const float a = -1.5708f + 3.14159f * float(i) / 5.0f;
        // Ten points 36 degrees apart, starting straight up, alternate between the tips and the
        // inner corners.
        star.push_back(sc + Vec2(std::cos(a), std::sin(a)) * (i % 2 ? r * 0.07f : r * 0.16f));
      }
      // The outline is not convex, so it is filled as triangles around the centre; the modulo
      // joins the last point to the first.
      for (int i = 0; i < 10; ++i)
        p.polygon({sc, star[std::size_t(i)], star[std::size_t((i + 1) % 10)]}, legendary ? kGold : kWhite);
    }
    caption = legendary ? (it ? "Premio leggendario" : "Legendary prize") : (it ? "Premio raro" : "Rare prize");
  } else if (kind == "Min3") {
    p.circle(c, r * 0.78f, kWhite);
    p.ring(c, r * 0.78f, kSky, r * 0.1f);
    for (int i = 0; i < 12; ++i) {
      const float a = 6.2831853f * float(i) / 12.0f;
      p.line(c + Vec2(std::cos(a), std::sin(a)) * (r * 0.6f), c + Vec2(std::cos(a), std::sin(a)) * (r * 0.7f), kInk, 2);
    }
    // The three minutes as a filled slice.
    std::vector<Vec2> slice{c};
    for (int i = 0; i <= 6; ++i) {
      // Three minutes of sixty are 0.05 of a turn, 18 degrees, drawn clockwise from twelve in six
      // steps of 3 degrees. The centre is already the slice's first point.
      const float a = -1.5708f + 6.2831853f * 0.05f * float(i) / 6.0f;
      slice.push_back(c + Vec2(std::cos(a), std::sin(a)) * (r * 0.56f));
    }
    p.polygon(slice, withAlpha(kSky, 0.6f));
    p.line(c, c + Vec2(0, -r * 0.5f), kInk, 4);
    p.line(c, c + Vec2(r * 0.3f, 0), kInk, 4);
    outlinedText(p, c + Vec2(0, r * 0.2f), "+3'", r * 0.34f, kSky, kWhite, Align::Centre, 1.5f);
    caption = it ? "3 minuti prendi tutto" : "3 minutes get-all";
  }
  // Right-aligned to end 20 units left of the disc, so a longer caption grows away from the
  // picture.
  if (!caption.empty()) p.text(c + Vec2(-r - 20, -14), caption, 22, kInk, true, Align::Right);
}

void HudPainter::questStamp(UiPainter& p, Vec2 c, const std::string& sprite) {
  const std::string text = italianArt(sprite) ? "COMPLETATE!" : "ALL DONE!";
  const float w = p.textSize(text, 46, true).x + 60, h = 84;
  // A slanted frame, as a rubber stamp lands.
  const float s = 0.12f;
  // Turns a point by about 7 degrees around the stamp's centre: (100, 0) lands at (100, 12), so
  // the right side hangs lower. Leaving out the cosine enlarges the frame by less than 1%. The
  // text below does not go through it and stays level.
  auto at = [&](float x, float y) { return c + Vec2(x - y * s, y + x * s); };
  const Vec2 a = at(-w / 2, -h / 2), b = at(w / 2, -h / 2), d = at(w / 2, h / 2), e = at(-w / 2, h / 2);
  p.polygon({a, b, d, e}, withAlpha(kCream, 0.6f));
  const Colour ink = withAlpha(kRed, 0.92f);
  // The corners are taken in order round the frame, and the last pair closes it.
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, d}, std::pair{d, e}, std::pair{e, a}}) p.line(from, to, ink, 7);
  outlinedText(p, c + Vec2(0, -27), text, 46, ink, kCream, Align::Centre, 1);
}

}  // namespace tv
