/*
 * Paints the whole HUD afresh each frame and turns presses into calls on the game's managers.
 * paint() empties regions_ and lays the layers from the bottom up, and each control pushes a
 * region with its handler as it is drawn, so paint order is also press priority. pointerDown()
 * searches that list from the end, pointerMove() feeds drags, and pointerUp() runs the click.
 * closeTopPanel() walks the same panels from the top down for a way out without a pointer. Some
 * steps leave layout values for later ones, such as the banner's inset and the badges' width, so
 * the order inside paint() matters.
 */
#include "presentation/hud_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "persistence/cloud_save_game.h"
#include "presentation/audio.h"
#include "presentation/coin_styles.h"
#include "presentation/hud_style.h"
#include "presentation/screen_effects.h"
#include "presentation/text_manager.h"
#include "presentation/tornado_icon.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "progression/prizes_info.h"
#include "services/ads.h"
#include "services/desktop_game_services.h"
#include "services/desktop_store_review.h"
#include "services/house_ad_network.h"
#include "table/game_manager.h"
#include "world/snow.h"

namespace tv {

namespace {

using Align = UiPainter::Align;
using namespace hud;

// The coins' colours, as the table shows them.
// The legend's coins are the table's (coin_styles.h); the last row shows the
// five experience coins side by side.
struct CoinLegend {
  // Null marks the experience row, which coinsInfo() lays out differently.
  const char* mesh;
  const char* it;
  const char* en;
};
const CoinLegend kCoins[] = {
    {"coin_Coin", "Moneta: torna nel borsellino, +1 XP", "Coin: back into your purse, +1 XP"},
    {"coin_CoinShower", "Pioggia: fa piovere monete sul tavolo", "Shower: rains coins onto the table"},
    {"coin_CoinGS", "Gigante: arriva una moneta gigante che scoppia", "Giant: a giant coin drops and bursts"},
    {"coin_CoinCombine", "Trebbia: la mietitrebbia spazza tutto il tavolo",
     "Harvest: the combine sweeps the whole table"},
    {"coin_CoinWall", "Muro: alza i muri ai lati per un po'", "Wall: raises the side walls for a while"},
    {"coin_CoinGift", "Regalo: fa cadere un premio", "Gift: drops a prize onto the table"},
    {"coin_CoinTornado", "Tornado: un tornado attraversa il tavolo", "Tornado: a tornado crosses the table"},
    {nullptr, "Monete XP: 5, 10, 20, 50 o 100 XP", "XP coins: 5, 10, 20, 50 or 100 XP"},
};
// Paired by index with kXpValues, and coinsInfo() reads exactly five of each, so the two arrays
// must grow or shrink together with that loop.
const char* const kXpCoins[] = {"coin_Coin5xp", "coin_Coin10xp", "coin_Coin20xp", "coin_Coin50xp", "coin_Coin100xp"};
const char* const kXpValues[] = {"5", "10", "20", "50", "100"};

// A coin as it lies on the table: its face's colour inside its rim's.
void legendCoin(UiPainter& p, Vec2 c, float r, const CoinStyle& s) {
  const Colour face = hex(s.colour);
  // A coin whose rim is neither gold nor silver takes its face's colour, so it looks like one
  // piece.
  const Colour rim = s.rim == CoinRim::Gold     ? Colour{kRimGold[0], kRimGold[1], kRimGold[2], 1.0f}
                     : s.rim == CoinRim::Silver ? Colour{kRimSilver[0], kRimSilver[1], kRimSilver[2], 1.0f}
                                                : face;
  // The darker copy, set 12% of the radius lower, goes down first and shows below the coin as its
  // thickness.
  p.circle(c + Vec2(0, r * 0.12f), r, shade(rim, 0.55f));
  p.circle(c, r, rim);
  p.circle(c, r * 0.76f, face);
  p.ring(c, r * 0.76f, shade(face, 0.7f), std::max(1.2f, r * 0.08f));
  p.circle(c - Vec2(r * 0.3f, r * 0.3f), r * 0.2f, withAlpha(kWhite, 0.5f));
}

}  // namespace

// Any language but "ITA", and a missing game manager too, gives English.
bool HudPainter::italian() const {
  return r_.gm && r_.gm->SystemLanguage == "ITA";
}

// The pointer leads into regions_, so it holds only until the next paint() clears the list. With a
// repeated id the lowest region is returned, while a press would find the topmost.
const HudPainter::Region* HudPainter::region(const std::string& id) const {
  for (const Region& g : regions_)
    if (g.id == id) return &g;
  return nullptr;
}

// From the top down, in the order paint() lays the panels: what a press of
// Esc means is what the panel's own way out means (its close or cancel
// button; the cloud question's "No", the review's "not now", the offer
// declined; a shown ad closed early, which skips it).
bool HudPainter::closeTopPanel() {
  // Each branch returns, so one call closes one panel and the one below waits for the next call.
  // The order must follow paint(): a new panel needs its place in both.
  TextManager* tm = r_.tm;
  if (r_.adNetwork && r_.adNetwork->card()) {
    r_.adNetwork->close();
    return true;
  }
  if (r_.review && r_.review->showing()) {
    using Page = DesktopStoreReview::Page;
    using Choice = DesktopStoreReview::Choice;
    // The first page has a "not now" to choose, while the later ones are left through cancel.
    r_.review->choose(r_.review->page() == Page::Ask ? Choice::Postpone : Choice::Cancel);
    return true;
  }
  if (r_.gameScreens && r_.gameScreens->screen() != DesktopGameServices::Screen::None) {
    r_.gameScreens->closeScreen();
    return true;
  }
  if (r_.cloud && r_.cloud->CloudObj.showing()) {
    // Back from the delete confirmation is back to the question.
    if (r_.cloud->CloudDeleteGO.showing())
      r_.cloud->CloseDelete();
    else
      r_.cloud->CloseAsk();
    return true;
  }
  // Tested before the menu, which still stands under the confirmation. The other way round, one
  // call would close the menu first.
  if (tm && tm->MenuImage.showing() && tm->MenuDelete.showing()) {
    tm->CloseMenuDelete();
    return true;
  }
  if (tm && tm->menu) {
    tm->CloseMwnu();
    return true;
  }
  if (tm && tm->AdsAsk.showing()) {
    // The same pair of calls, in the same order, as the "offer.no" button in adOffer().
    if (r_.ads) r_.ads->NoAds();
    tm->ActivateAdsMenu();
    return true;
  }
  if (tm && tm->TutRewardLevelUp.showing()) {
    tm->StopTutorialLevelUpReward();
    return true;
  }
  if (r_.pi && r_.pi->TutPrizes.showing()) {
    r_.pi->CloseTutorialsPrizes();
    return true;
  }
  if (r_.dq && r_.dq->DQ_Obj.showing()) {
    r_.dq->CloseUI();
    return true;
  }
  if (r_.pi && r_.pi->AlreadyOpen()) {  // a kind's panel lies over the prizes menu
    r_.pi->CloseAllInfo();
    return true;
  }
  if (tm && tm->PrizesMenu.showing()) {
    tm->ClosePrizesMenu();
    return true;
  }
  if (tm && tm->CoinsInfo.showing()) {
    tm->CloseCoinsInfo();
    return true;
  }
  // Nothing was open, so the caller is free to give the key another meaning.
  return false;
}

// True means that the HUD has taken the press, even when nothing happens, and false leaves it for
// whatever lies behind the HUD.
bool HudPainter::pointerDown(Vec2 at) {
  // Forgets a press that never got its release, so that a later move or release cannot act on it.
  pressed_ = -1;
  // A double tap on a button that closes its panel (the ad card's cross over
  // the menu button, a panel's Close over the table) would otherwise open
  // or drop whatever lies under it; the same button again (selling one more)
  // still takes it. Before the next frame the old buttons still stand.
  constexpr double kDoubleTap = 0.35;
  constexpr float kSlop = 40.0f;
  // The guard works only once a newer frame has been painted than the one clicked on. After a
  // click at 10.0 s, a press at 10.2 s within 40 units is checked, while one at 10.4 s or further
  // off goes through as usual.
  if (!lastClickId_.empty() && seconds_ - lastClickAt_ < kDoubleTap && seconds_ > lastClickAt_ &&
      glm::length(at - lastClickWhere_) < kSlop) {
    const auto hit = std::find_if(regions_.rbegin(), regions_.rend(), [&](const Region& g) { return g.contains(at); });
    // A press that hits no region is swallowed as well, or the second tap of a pair would reach
    // the table after a panel closes.
    if (hit == regions_.rend() || hit->id != lastClickId_) return true;
  }
  // The topmost region is the last painted.
  for (int i = int(regions_.size()) - 1; i >= 0; --i) {
    if (!regions_[std::size_t(i)].contains(at)) continue;
    pressed_ = i;
    const Region& g = regions_[std::size_t(i)];
    // A slider jumps to the finger at once. The drag handler gets the position as a share of the
    // region's width: in a region from 100 to 300, a press at 150 gives 0.25. The floor of 1
    // avoids dividing by zero.
    if (g.drag) g.drag(std::clamp((at.x - g.min.x) / std::max(1.0f, g.max.x - g.min.x), 0.0f, 1.0f));
    // Regions without handlers end the search too, and that is how a backdrop blocks what lies
    // under it.
    return true;
  }
  return false;
}

void HudPainter::pointerMove(Vec2 at) {
  // pressed_ is an index kept while paint() rebuilds the list, so it is checked against the
  // current size. A held press therefore relies on the regions being pushed in the same order from
  // frame to frame.
  if (pressed_ < 0 || pressed_ >= int(regions_.size())) return;
  const Region& g = regions_[std::size_t(pressed_)];
  // There is no test that the pointer is still over the region: a drag goes on outside it, and the
  // clamp holds the value at the nearer end.
  if (g.drag) g.drag(std::clamp((at.x - g.min.x) / std::max(1.0f, g.max.x - g.min.x), 0.0f, 1.0f));
}

void HudPainter::pointerUp(Vec2 at) {
  if (pressed_ < 0 || pressed_ >= int(regions_.size())) return;
  // A button fires when released over itself, as on a phone.
  const Region g = regions_[std::size_t(pressed_)];
  // Cleared before the handler runs, so the press is over whatever the click does. g is a copy, so
  // its handler stays alive even if the click changes regions_.
  pressed_ = -1;
  // Sliding off a button before release cancels it, and nothing is then recorded for the
  // double-tap guard.
  if (!g.click || !g.contains(at)) return;
  // The id, time and place are what pointerDown() compares the next press with.
  lastClickId_ = g.id;
  lastClickAt_ = seconds_;
  lastClickWhere_ = at;
  g.click();
}

void HudPainter::paint(UiPainter& p, double seconds, bool paused) {
  // Kept for the animations and as the clock of the double-tap guard, which sees time pass only
  // from one paint to the next.
  seconds_ = seconds;
  regions_.clear();
  holding_ = false;
  // Without these two the HUD stays blank and takes no press. The paint methods below use r_.tm,
  // and deleteConfirm() uses r_.gm, without checks because of this line.
  if (!r_.tm || !r_.gm) return;
  // Must come before tutorials(), pips() and bottomButtons(), which measure from the bottom
  // through it.
  bottomInset_ = bannerHeight();
  tutorials(p);
  topBar(p);
  // Must run before banners(), which places the combo words by badgeRight_ and secondBadge_ as set
  // here.
  badges(p);
  pips(p);
  bottomButtons(p);
  adBanner(p);
  banners(p);
  offlineCoins(p);
  TextManager& tm = *r_.tm;
  // From here on come the panels, each over the ones before. A panel's backdrop covers all regions
  // pushed so far, so only the last one painted answers presses.
  if (tm.CoinsInfo.showing()) coinsInfo(p);
  if (tm.PrizesMenu.showing()) prizesMenu(p);
  if (r_.pi) prizeInfoPanels(p);
  if (r_.dq && r_.dq->DQ_Obj.showing()) questsPanel(p);
  if (r_.pi && r_.pi->TutPrizes.showing()) prizeTutorial(p);
  if (tm.TutRewardLevelUp.showing()) levelUpTutorial(p);
  if (tm.AdsAsk.showing()) adOffer(p);
  if (tm.MenuImage.showing()) menu(p);
  if (tm.MenuImage.showing() && tm.MenuDelete.showing()) deleteConfirm(p);
  servicesPanels(p);
  adCard(p);
  cloudStatusLine(p);
  // Last, so its backdrop lies over everything else, a shown ad and its cross included.
  if (paused) pauseCard(p);
}

// ---- helpers -------------------------------------------------------------------

void HudPainter::outlinedText(UiPainter& p, Vec2 at, const std::string& text, float height, Colour fill, Colour edge,
                              Align align, float w) {
  // Four diagonal copies make the outline: half the glyphs of eight.
  for (const Vec2 d : {Vec2(-w, -w), Vec2(w, w), Vec2(-w, w), Vec2(w, -w)})
    p.text(at + d, text, height, edge, true, align);
  // The fill goes on top of the four edge copies, leaving only their rim of about w units in view.
  p.text(at, text, height, fill, true, align);
}

// Returns the height at which the text fits the width, and never a larger one than asked for. It
// scales in proportion: text 400 wide at height 22 needs 22 * 300 / 400 = 16.5 to fit 300.
float HudPainter::fitted(UiPainter& p, const std::string& text, float height, float width, bool bold) {
  const float w = p.textSize(text, height, bold).x;
  return w > width && w > 0 ? height * width / w : height;
}

void HudPainter::wrapped(UiPainter& p, Vec2 at, float width, const std::string& text, float height, Colour c,
                         Align align) {
  // Words are gathered greedily into a line that is drawn once the next word would overflow it. at
  // is the top left corner of the block for centred text too, so callers pass the same corner
  // either way.
  std::string line, word;
  float y = at.y;
  auto flush = [&] {
    // An empty line moves nothing down, so several line breaks in a row count as one.
    if (line.empty()) return;
    const float x = align == Align::Centre ? at.x + width / 2 : at.x;
    p.text(Vec2(x, y), line, height, c, false, align);
    // Lines are 1.25 heights apart, so text of height 24 steps down by 30.
    y += height * 1.25f;
    line.clear();
  };
  // Runs one past the end with a made-up space, which closes the last word without a separate
  // case.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char ch = i < text.size() ? text[i] : ' ';
    if (ch == ' ' || ch == '\n') {
      if (!word.empty()) {
        const std::string next = line.empty() ? word : line + " " + word;
        // A word that is too wide on its own still goes on a line, since only a line with
        // something in it is flushed. It sticks out of the width and is not split.
        if (!line.empty() && p.textSize(next, height).x > width) {
          flush();
          line = word;
        } else {
          line = next;
        }
        word.clear();
      }
      if (ch == '\n') flush();
    } else {
      word += ch;
    }
  }
  flush();
}

// Call it before painting the panel's buttons. Its region covers the whole canvas, and a button
// pushed earlier would lie under it and get no presses.
void HudPainter::backdrop(UiPainter& p, const std::string& id) {
  p.rect(Vec2(0), p.size(), Colour{0.05f, 0.03f, 0.0f, 0.55f});
  holding_ = true;
  // Takes every press: the table gets none while a panel holds the player.
  regions_.push_back(Region{id, Vec2(0), p.size(), {}, {}});
}

// Returns the top left corner, from which the callers place their contents. The ribbon reaches 24
// units above that corner and 36 below it, so contents must start lower than that. No region is
// pushed: presses on the bare panel land on the backdrop.
Vec2 HudPainter::panel(UiPainter& p, Vec2 centre, Vec2 size, const std::string& title) {
  const Vec2 min = centre - size * 0.5f, max = centre + size * 0.5f;
  p.rect(min + Vec2(0, 8), max + Vec2(0, 8), kShadow, 26);
  p.rect(min, max, kWood, 26);
  p.rect(min + Vec2(10), max - Vec2(10), kCream, 18);
  p.outline(min + Vec2(10), max - Vec2(10), shade(kWoodLight, 0.9f), 18, 3);
  // The title on a red ribbon across the top.
  const Vec2 rmin(centre.x - size.x * 0.36f, min.y - 24), rmax(centre.x + size.x * 0.36f, min.y + 36);
  // The ribbon's two tails go down before the ribbon, which covers the 4 units by which they reach
  // under it. The last point pulls the outer edge inwards to cut the notch.
  p.polygon({Vec2(rmin.x - 26, rmin.y + 12), Vec2(rmin.x + 4, rmin.y + 12), Vec2(rmin.x + 4, rmax.y + 8),
             Vec2(rmin.x - 26, rmax.y + 8), Vec2(rmin.x - 12, (rmin.y + rmax.y) / 2 + 10)},
            shade(kRed, 0.7f));
  p.polygon({Vec2(rmax.x + 26, rmin.y + 12), Vec2(rmax.x - 4, rmin.y + 12), Vec2(rmax.x - 4, rmax.y + 8),
             Vec2(rmax.x + 26, rmax.y + 8), Vec2(rmax.x + 12, (rmin.y + rmax.y) / 2 + 10)},
            shade(kRed, 0.7f));
  p.rect(rmin, rmax, kRed, 10);
  p.rect(rmin, Vec2(rmax.x, rmin.y + 12), withAlpha(kWhite, 0.18f), 10);
  outlinedText(p, Vec2(centre.x, rmin.y + 12), title, 40, kWhite, shade(kRed, 0.45f), Align::Centre, 2);
  return min;
}

void HudPainter::button(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, const std::string& label, Colour face,
                        std::function<void()> click, float textHeight) {
  p.rect(min + Vec2(0, 5), max + Vec2(0, 5), shade(face, 0.55f), 16);
  p.rect(min, max, face, 16);
  p.rect(min + Vec2(4, 3), Vec2(max.x - 4, (min.y + max.y) / 2), withAlpha(kWhite, 0.22f), 12);
  // Places the top of the text 0.62 of its height above the middle: with the middle at 100 and a
  // height of 28, the label starts at 82.64.
  const float y = (min.y + max.y) / 2 - textHeight * 0.62f;
  outlinedText(p, Vec2((min.x + max.x) / 2, y), label, textHeight, kWhite, shade(face, 0.4f), Align::Centre, 1.5f);
  // The handler is moved into the region and runs from pointerUp(), often several frames' worth of
  // painting later. What it captures must still be valid then, so the callers capture this or
  // copied pointers and not locals by reference.
  regions_.push_back(Region{id, min, max, std::move(click), {}});
}

void HudPainter::idleButton(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, const std::string& label,
                            float textHeight) {
  p.rect(min, max, withAlpha(kWoodLight, 0.35f), 16);
  p.outline(min, max, withAlpha(kWoodDark, 0.35f), 16, 2.0f);
  const float y = (min.y + max.y) / 2 - textHeight * 0.62f;
  p.text(Vec2((min.x + max.x) / 2, y), label, textHeight, withAlpha(kInk, 0.4f), true, Align::Centre);
  // No click, but still a region: the press stops here instead of reaching what lies below, and
  // region() can find the button by its id.
  regions_.push_back(Region{id, min, max, {}, {}, false});
}

void HudPainter::slider(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, Slider& s) {
  // The small floor avoids a division by zero when the range is empty, and the clamp keeps the
  // knob on its track if the value lies outside the range.
  const float f = std::clamp((s.value - s.minValue) / std::max(1e-6f, s.maxValue - s.minValue), 0.0f, 1.0f);
  const float cy = (min.y + max.y) / 2;
  p.rect(Vec2(min.x, cy - 7), Vec2(max.x, cy + 7), shade(kWood, 0.8f), 7);
  p.rect(Vec2(min.x, cy - 7), Vec2(min.x + (max.x - min.x) * f, cy + 7), kGreen, 7);
  const Vec2 knob(min.x + (max.x - min.x) * f, cy);
  p.circle(knob + Vec2(0, 3), 17, kShadow);
  p.circle(knob, 17, kCream);
  p.ring(knob, 17, kWoodDark, 3);
  // The handler keeps the address of the slider itself, so that object must outlive the frame's
  // regions.
  Slider* target = &s;
  // The region is as wide as the track, so the share that the pointer code passes puts the knob
  // right under the finger. With a range of 0 to 2, a share of 0.25 sets 0.5.
  regions_.push_back(Region{id, min, max, {}, [target](float frac) {
                              target->set(target->minValue + frac * (target->maxValue - target->minValue));
                            }});
}

void HudPainter::coinIcon(UiPainter& p, Vec2 c, float r, Colour metal) {
  p.circle(c + Vec2(0, r * 0.12f), r, shade(metal, 0.55f));
  p.circle(c, r, metal);
  p.ring(c, r * 0.78f, shade(metal, 0.72f), std::max(1.5f, r * 0.1f));
  p.circle(c - Vec2(r * 0.3f, r * 0.3f), r * 0.22f, withAlpha(kWhite, 0.55f));
}

void HudPainter::prizeIcon(UiPainter& p, Vec2 c, float r, int kind) {
  // One body colour for each kind, in the order shared by the switch below and the rows of
  // prizesMenu(). kind must not be negative, because kind % 6 would then be negative too.
  const Colour paint[] = {hex(0xd8342a), hex(0x2f6fd6), hex(0xe8a317), hex(0x3e9b3a), hex(0xb8322a), hex(0x2d5fa8)};
  const Colour body = paint[kind % 6];
  const Colour tyre = hex(0x2a2624);
  switch (kind) {
    case 0:  // tractor
      // All the shapes are given in shares of r around c, so one drawing serves every size. Wheels
      // come after the body because they overlap it.
      p.rect(c + Vec2(-r * 0.7f, -r * 0.05f), c + Vec2(r * 0.75f, r * 0.35f), body, r * 0.08f);
      p.rect(c + Vec2(-r * 0.55f, -r * 0.7f), c + Vec2(-r * 0.05f, -r * 0.05f), body, r * 0.08f);
      p.rect(c + Vec2(-r * 0.45f, -r * 0.6f), c + Vec2(-r * 0.15f, -r * 0.2f), hex(0x9fd0e8), r * 0.05f);
      p.circle(c + Vec2(-r * 0.35f, r * 0.45f), r * 0.42f, tyre);
      p.circle(c + Vec2(-r * 0.35f, r * 0.45f), r * 0.18f, kGold);
      p.circle(c + Vec2(r * 0.55f, r * 0.58f), r * 0.27f, tyre);
      p.circle(c + Vec2(r * 0.55f, r * 0.58f), r * 0.11f, kGold);
      break;
    case 1:  // car
      p.rect(c + Vec2(-r * 0.85f, -r * 0.1f), c + Vec2(r * 0.85f, r * 0.35f), body, r * 0.15f);
      p.polygon({c + Vec2(-r * 0.5f, -r * 0.1f), c + Vec2(-r * 0.3f, -r * 0.5f), c + Vec2(r * 0.35f, -r * 0.5f),
                 c + Vec2(r * 0.55f, -r * 0.1f)},
                body);
      p.polygon({c + Vec2(-r * 0.38f, -r * 0.14f), c + Vec2(-r * 0.24f, -r * 0.42f), c + Vec2(r * 0.3f, -r * 0.42f),
                 c + Vec2(r * 0.44f, -r * 0.14f)},
                hex(0xa8d8f0));
      p.circle(c + Vec2(-r * 0.5f, r * 0.38f), r * 0.22f, tyre);
      p.circle(c + Vec2(r * 0.5f, r * 0.38f), r * 0.22f, tyre);
      break;
    case 2:  // baler
      p.rect(c + Vec2(-r * 0.7f, -r * 0.5f), c + Vec2(r * 0.4f, r * 0.35f), body, r * 0.25f);
      p.rect(c + Vec2(r * 0.4f, r * 0.1f), c + Vec2(r * 0.9f, r * 0.2f), hex(0x505050));
      p.rect(c + Vec2(-r * 0.55f, -r * 0.3f), c + Vec2(-r * 0.1f, r * 0.15f), hex(0xe3c565), r * 0.05f);
      p.circle(c + Vec2(-r * 0.15f, r * 0.45f), r * 0.25f, tyre);
      break;
    case 3:  // combine
      p.rect(c + Vec2(-r * 0.8f, -r * 0.25f), c + Vec2(r * 0.3f, r * 0.35f), body, r * 0.08f);
      p.rect(c + Vec2(-r * 0.1f, -r * 0.7f), c + Vec2(r * 0.3f, -r * 0.25f), hex(0x9fd0e8), r * 0.05f);
      p.rect(c + Vec2(r * 0.35f, r * 0.05f), c + Vec2(r * 0.95f, r * 0.3f), kGold, r * 0.05f);
      p.circle(c + Vec2(-r * 0.05f, r * 0.45f), r * 0.32f, tyre);
      p.circle(c + Vec2(-r * 0.62f, r * 0.55f), r * 0.2f, tyre);
      break;
    case 4:  // barn
      p.rect(c + Vec2(-r * 0.75f, -r * 0.2f), c + Vec2(r * 0.75f, r * 0.7f), body);
      p.polygon({c + Vec2(-r * 0.9f, -r * 0.15f), c + Vec2(0, -r * 0.85f), c + Vec2(r * 0.9f, -r * 0.15f)},
                hex(0x5b4636));
      // The door goes over the wall, and the two lines in the wall's colour then cross it from
      // corner to corner.
      p.rect(c + Vec2(-r * 0.28f, r * 0.15f), c + Vec2(r * 0.28f, r * 0.7f), kCream);
      p.line(c + Vec2(-r * 0.28f, r * 0.15f), c + Vec2(r * 0.28f, r * 0.7f), body, r * 0.08f);
      p.line(c + Vec2(r * 0.28f, r * 0.15f), c + Vec2(-r * 0.28f, r * 0.7f), body, r * 0.08f);
      break;
    // Any number above 5 is drawn as a plough as well, in the colour its remainder picks.
    default:  // plough
      p.line(c + Vec2(-r * 0.85f, -r * 0.3f), c + Vec2(r * 0.85f, -r * 0.3f), body, r * 0.16f);
      // Three shares of the same shape hang from the beam, each shifted by half of r.
      for (float x : {-0.5f, 0.0f, 0.5f})
        p.polygon({c + Vec2(r * x, -r * 0.3f), c + Vec2(r * (x + 0.3f), r * 0.2f), c + Vec2(r * (x - 0.05f), r * 0.5f),
                   c + Vec2(r * (x - 0.12f), -r * 0.2f)},
                  hex(0xb8bcc4));
      break;
  }
}

void HudPainter::rewardIcon(UiPainter& p, Vec2 c, float r, const std::string& sprite) {
  // The icon is picked by sprite name. A name that matches none of these, an empty one too, paints
  // nothing and raises no error.
  if (sprite == "SCombine") {
    prizeIcon(p, c, r * 0.85f, 3);
  } else if (sprite == "SGiantCoin") {
    coinIcon(p, c, r * 0.8f, kGold);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
      // Ten points 36 degrees apart, starting at the top because y grows downwards. Even ones lie
      // on the outer radius and odd ones on the inner, which makes five tips.
      const float a = -1.5708f + 3.14159f * float(i) / 5.0f;
      const float rr = i % 2 ? r * 0.2f : r * 0.46f;
      star.push_back(c + Vec2(std::cos(a), std::sin(a)) * rr);
    }
    // The star is filled as ten triangles from its centre, the even ones here and the odd ones in
    // the next loop. The remainder joins point 9 back to point 0.
    for (int i = 0; i < 10; i += 2)
      p.polygon({c, star[std::size_t(i)], star[std::size_t((i + 1) % 10)]}, shade(kGold, 0.7f));
    for (int i = 1; i < 10; i += 2)
      p.polygon({c, star[std::size_t(i)], star[std::size_t((i + 1) % 10)]}, shade(kGold, 0.7f));
  } else if (sprite == "SGift") {
    p.rect(c + Vec2(-r * 0.6f, -r * 0.25f), c + Vec2(r * 0.6f, r * 0.65f), hex(0xf25fae), r * 0.08f);
    p.rect(c + Vec2(-r * 0.68f, -r * 0.45f), c + Vec2(r * 0.68f, -r * 0.2f), hex(0xd94696), r * 0.06f);
    p.rect(c + Vec2(-r * 0.1f, -r * 0.45f), c + Vec2(r * 0.1f, r * 0.65f), kGold);
    p.circle(c + Vec2(-r * 0.22f, -r * 0.58f), r * 0.18f, kGold);
    p.circle(c + Vec2(r * 0.22f, -r * 0.58f), r * 0.18f, kGold);
  } else if (sprite == "SShower") {
    // Coins 0, 2 and 4 sit low and coins 1 and 3 high, spread from -0.5 to 0.5 of r. The cloud
    // above them is painted afterwards.
    for (int i = 0; i < 5; ++i)
      coinIcon(p, c + Vec2(r * (-0.5f + 0.25f * float(i)), r * (i % 2 ? -0.25f : 0.3f)), r * 0.3f, kGold);
    p.circle(c + Vec2(-r * 0.25f, -r * 0.6f), r * 0.3f, kWhite);
    p.circle(c + Vec2(r * 0.15f, -r * 0.65f), r * 0.36f, kWhite);
    p.circle(c + Vec2(r * 0.5f, -r * 0.55f), r * 0.26f, kWhite);
  } else if (sprite == "SWall") {
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 3; ++k) {
        // The middle row is shifted by 0.25, half a brick's step, so the joints alternate. Bricks
        // 0.46 wide at steps of 0.5 leave a gap of 0.04 for the mortar.
        const float x = -0.75f + 0.5f * float(k) + (row % 2 ? 0.25f : 0.0f);
        const float y = -0.5f + 0.36f * float(row);
        p.rect(c + Vec2(r * x, r * y), c + Vec2(r * (x + 0.46f), r * (y + 0.3f)), hex(0xc05a3c), r * 0.04f);
      }
  } else if (sprite == "STornado") {
    paintTornadoIcon(p, c, r);
  }
}

Vec2 HudPainter::toCanvas(UiPainter& p, const Vec3& world) const {
  // With no camera, or for a point behind it, the result lies far off the canvas. Callers can then
  // paint as usual and nothing shows.
  if (!r_.camera) return Vec2(-1000.0f);
  const Vec3 s = r_.camera->worldToScreen(world);
  // From viewport pixels to canvas units by the ratio of the widths: a canvas 540 wide on a
  // viewport of 1080 gives 0.5. The same factor serves y, so both must have the same proportions.
  const float k = p.size().x / float(std::max(1, r_.camera->viewportWidth));
  return s.z > 0 ? Vec2(s.x, s.y) * k : Vec2(-1000.0f);
}

// ---- the HUD ---------------------------------------------------------------------

void HudPainter::topBar(UiPainter& p) {
  TextManager& tm = *r_.tm;
  const float W = p.size().x;
  p.rectGradient(Vec2(0, 0), Vec2(W, 104), kWoodLight, kWood);
  p.rect(Vec2(0, 100), Vec2(W, 106), kWoodDark);
  p.rectGradient(Vec2(0, 106), Vec2(W, 118), Colour{0, 0, 0, 0.3f}, Colour{0, 0, 0, 0});

  // Purse: the coin count, blinking when full, and the wait for the next coin.
  p.rect(Vec2(14, 12), Vec2(206, 90), kCream, 20);
  p.outline(Vec2(14, 12), Vec2(206, 90), kWoodDark, 20, 3);
  coinIcon(p, Vec2(50, 51), 26, kGold);
  p.text(Vec2(86, 14), tm.CoinText.text, 40, tm.CoinText.colour, true);
  p.text(Vec2(88, 62), tm.NextCoinIn.text, 18, shade(kInk, 1.4f));
  // Opens the same panel as the "coininfo" button at the bottom.
  regions_.push_back(Region{"coins", Vec2(14, 12), Vec2(206, 90), [this] { r_.tm->OpenCoinsInfo(); }, {}});

  // Level and experience.
  const float cx = W * 0.5f + 18;
  outlinedText(p, Vec2(cx, 10), tm.Level.text, 30, kWhite, kWoodDark, Align::Centre);
  const float bw = 136, bx = cx - bw / 2;
  p.rect(Vec2(bx - 3, 50), Vec2(bx + bw + 3, 72), kWoodDark, 11);
  // A width of 400 on the label's own scale means a full bar. A size of 100 gives 0.25, which
  // fills 34 of the 136 units here.
  const float fill = std::clamp(tm.BarraXp.size.x / 400.0f, 0.0f, 1.0f);
  if (fill > 0) {
    // Any progress at all shows at least 18 units, since a narrower bar would have no room for its
    // two rounded ends of radius 8.
    p.rect(Vec2(bx, 53), Vec2(bx + std::max(18.0f, bw * fill), 69), kGold, 8);
    p.rect(Vec2(bx + 3, 55), Vec2(bx + std::max(15.0f, bw * fill - 3), 60), withAlpha(kWhite, 0.4f), 4);
  }
  outlinedText(p, Vec2(cx, 75), tm.ExpStats.text, 16, kWhite, kWoodDark, Align::Centre, 1.5f);

  // The reward the next level brings.
  const Vec2 rc(W - 112, 50);
  p.circle(rc + Vec2(0, 3), 36, kShadow);
  p.circle(rc, 36, kCream);
  p.ring(rc, 36, kGold, 4);
  if (tm.ActualPrize.showing()) rewardIcon(p, rc, 30, tm.ActualPrize.sprite);
  outlinedText(p, Vec2(rc.x, 84), say("PREMIO", "REWARD"), 16, kGold, kWoodDark, Align::Centre, 1.5f);

  // The menu button.
  const Vec2 mc(W - 40, 50);
  p.circle(mc + Vec2(0, 4), 28, kShadow);
  p.circle(mc, 28, kGreen);
  p.ring(mc, 28, shade(kGreen, 0.6f), 3);
  for (float dy : {-9.0f, 0.0f, 9.0f}) p.rect(mc + Vec2(-13, dy - 2.5f), mc + Vec2(13, dy + 2.5f), kWhite, 2);
  // The target is a square of 30 units each way, a little larger than the painted circle.
  regions_.push_back(Region{"menu", mc - Vec2(30), mc + Vec2(30), [this] { r_.tm->OpenMenu(); }, {}});
}

namespace {
// Shared by badges() and bannerTop(), so the banners keep clear of the badges when these change.
constexpr float kBadgeTop = 124, kBadgeStep = 54, kBadgeHeight = 48;
}  // namespace

float HudPainter::bannerTop(const TextManager& tm) {
  // One badge leaves the banners at their usual height, and only with both up do they have to move
  // down.
  if (!tm.WallUpShow.showing() || !tm.GetAllObj.showing()) return kBannerTop;
  // The second badge starts at 124 + 54 = 178 and ends at 226. With a gap of 8, the banners start
  // no higher than 234.
  return std::max(kBannerTop, kBadgeTop + kBadgeStep + kBadgeHeight + 8);
}

void HudPainter::badges(UiPainter& p) {
  TextManager& tm = *r_.tm;
  float y = kBadgeTop;
  // Reset every frame, or the combo words would go on avoiding a badge that has gone.
  badgeRight_ = 0;
  secondBadge_ = false;
  auto badge = [&](const std::string& label, const std::string& value, Colour colour, const char* icon) {
    const std::string text = label + " " + value + " s";
    // 50 units before the text hold the icon and 20 follow it, which makes the 70.
    const float w = p.textSize(text, 22, true).x + 70;
    // Only the first badge's right edge is kept, since the combo words lie beside that one. The
    // second just raises a flag that limits their height.
    if (badgeRight_ > 0)
      secondBadge_ = true;
    else
      badgeRight_ = 12 + w;
    p.rect(Vec2(12, y + 4), Vec2(12 + w, y + 48), kShadow, 22);
    p.rect(Vec2(12, y), Vec2(12 + w, y + 44), colour, 22);
    rewardIcon(p, Vec2(38, y + 22), 17, icon);
    outlinedText(p, Vec2(62, y + 9), text, 22, kWhite, shade(colour, 0.4f), Align::Left, 1.5f);
    y += kBadgeStep;
  };
  if (tm.WallUpShow.showing()) badge(say("Muri:", "Walls:"), tm.WallUpText.text, hex(0xb5523a), "SWall");
  if (tm.GetAllObj.showing()) badge(say("Prendi tutto:", "Get all:"), tm.GetAllText.text, kSky, "SShower");
}

float HudPainter::pipsTop(const UiPainter& p) const {
  // The top of the row of pips. The row is 40 units high and so ends 108 above the banner, clear
  // of the buttons, which start at 86. tutorials() uses the same value to keep its label off the
  // row.
  return p.size().y - bottomInset_ - 148;
}

void HudPainter::pips(UiPainter& p) {
  TextManager& tm = *r_.tm;
  const Image* pip[] = {&tm.MaxClick1, &tm.MaxClick2, &tm.MaxClick3, &tm.MaxClick4, &tm.MaxClick5};
  const float W = p.size().x;
  // Starting two steps left of the middle centres the five: on a canvas 540 wide they stand at
  // 202, 236, 270, 304 and 338.
  const float y = pipsTop(p) + 20, step = 34, x0 = W / 2 - 2 * step;
  p.rect(Vec2(x0 - 28, y - 20), Vec2(x0 + 4 * step + 28, y + 20), withAlpha(kWoodDark, 0.55f), 20);
  for (int k = 0; k < 5; ++k) {
    const Vec2 c(x0 + step * float(k), y);
    if (pip[k]->showing())
      coinIcon(p, c, 13, kGold);
    else
      p.ring(c, 12, withAlpha(kCream, 0.6f), 2);
  }
}

void HudPainter::bottomButtons(UiPainter& p) {
  const float W = p.size().x, H = p.size().y;
  // Three equal buttons with four equal gaps. At a width of 540 each is 164 with gaps of 12, at
  // 360 each shrinks to 104 with the same gaps, and on wider canvases only the gaps grow.
  const float w = std::min(164.0f, (W - 48) / 3), h = 62, y = H - bottomInset_ - 86;
  const float gap = (W - 3 * w) / 4;
  const float x1 = gap, x2 = gap * 2 + w, x3 = gap * 3 + w * 2;
  button(
      p, "prizes", Vec2(x1, y), Vec2(x1 + w, y + h), say("Premi", "Prizes"), kRed, [this] { r_.tm->OpenPrizesMenu(); },
      24);
  button(
      p, "quests", Vec2(x2, y), Vec2(x2 + w, y + h), say("Missioni", "Quests"), kSky,
      [this] {
        if (r_.dq) r_.dq->OpenUI();
      },
      24);
  button(
      p, "coininfo", Vec2(x3, y), Vec2(x3 + w, y + h), say("Monete", "Coins"), shade(kGold, 0.85f),
      [this] { r_.tm->OpenCoinsInfo(); }, 24);
}

void HudPainter::banners(UiPainter& p) {
  if (!r_.sceff) return;
  ScreenEffects& s = *r_.sceff;
  const float W = p.size().x;
  // Swells between 0.94 and 1.06 of the size, about once every 0.7 seconds.
  const float pulse = 1.0f + 0.06f * float(std::sin(seconds_ * 9.0));
  // The combo count, under the top bar.
  struct Combo {
    const UiObject* o;
    const char* it;
    const char* en;
    Colour c;
    float size;
  };
  const Combo combos[] = {{&s.Coin, "MONETA!", "COIN!", kGold, 40},
                          {&s.Combo, "COMBO!", "COMBO!", hex(0xffa630), 46},
                          {&s.Triple, "TRIPLA!", "TRIPLE!", hex(0xff6a3d), 52},
                          {&s.Wow, "WOW!", "WOW!", hex(0xff3d7f), 60}};
  // Centred, unless a time badge on the left would lie under it: then in the
  // room between the first badge and the payoff's combo count (W / 2 + 150,
  // which swells), smaller if need be, and above the second badge.
  const float left = badgeRight_ > 0 ? badgeRight_ + 8 : 0, right = W / 2 + 110;
  for (const Combo& c : combos) {
    if (!c.o->showing()) continue;
    const std::string word = say(c.it, c.en);
    // Beside a second badge the height stops at 50: a word starting at 124 then ends at 174, just
    // above that badge's top at 178.
    const float h = fitted(p, word, secondBadge_ ? std::min(50.0f, c.size * pulse) : c.size * pulse, right - left);
    const float w = p.textSize(word, h, true).x;
    // Stays in the middle if both ends fit between left and right, and otherwise shifts just
    // enough. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const float x = std::clamp(W / 2, left + w / 2, std::max(left + w / 2, right - w / 2));
    outlinedText(p, Vec2(x, 124), word, h, c.c, kWoodDark, Align::Centre, 3);
  }

  struct Banner {
    const UiObject* o;
    const char* it;
    const char* en;
    Colour c;
    const char* icon;
  };
  const Banner banners[] = {
      {&s.CoinShower, "Pioggia di monete!", "Coin shower!", kSky, "SShower"},
      {&s.GiantCoin, "Moneta gigante!", "Giant coin!", hex(0xff8a2a), "SGiantCoin"},
      {&s.Harvesting, "Mietitura totale!", "Full harvest!", kGreen, "SCombine"},
      {&s.PrizeCollect, "Premio vinto!", "Prize won!", hex(0xd8a21c), "SGift"},
      {&s.PrizeSpawn, "Nuovo premio in arrivo!", "A prize drops in!", hex(0xe0539b), "SGift"},
      {&s.WallUp, "Muri alzati!", "Walls up!", hex(0xb5523a), "SWall"},
  };
  // Stacked down from under the combo's word, above the drop line where
  // the events happen (the camera keeps that line lower down).
  float y = bannerTop(*r_.tm);
  // Banners that show together stack in table order, and hidden ones leave no gap because y moves
  // only after one is painted.
  for (const Banner& b : banners) {
    if (!b.o->showing()) continue;
    const std::string text = say(b.it, b.en);
    const float tw = p.textSize(text, 36, true).x;
    // The text starts 72 units in, after the icon's circle, and has 38 free behind it, which makes
    // 110.
    const float w = tw + 110, x = W / 2 - w / 2;
    p.rect(Vec2(x, y + 6), Vec2(x + w, y + 66), kShadow, 30);
    p.rect(Vec2(x, y), Vec2(x + w, y + 60), b.c, 30);
    p.rect(Vec2(x + 6, y + 4), Vec2(x + w - 6, y + 26), withAlpha(kWhite, 0.25f), 20);
    p.circle(Vec2(x + 38, y + 30), 27, kCream);
    rewardIcon(p, Vec2(x + 38, y + 30), 21, b.icon);
    outlinedText(p, Vec2(x + 72, y + 10), text, 36, kWhite, shade(b.c, 0.35f), Align::Left, 2);
    y += kBannerStep;
  }
}

void HudPainter::tutorials(UiPainter& p) {
  TextManager& tm = *r_.tm;
  if (!tm.Tutorials.showing()) return;
  const bool ita = italian();
  const float t = float(seconds_);
  if (tm.TutGoodSide.showing()) {
    const Vec2 a = toCanvas(p, r_.frontEdge);
    const std::string text = ita ? "Qui cadono le vincite!" : "Pieces won fall here!";
    const float w = p.textSize(text, 22, true).x + 30;
    // Below the edge unless the tap budget's row is there: then above it,
    // pointing down, so neither hides the other.
    const float s = a.y + 58 + 4 > pipsTop(p) ? -1.0f : 1.0f;
    // near is the side towards the edge and far the side away from it. Flipped, near lies lower on
    // the screen, hence the min and max when the rectangle is built.
    const Vec2 near = a + Vec2(0, 20 * s), far = a + Vec2(0, 58 * s);
    p.rect(Vec2(a.x - w / 2, std::min(near.y, far.y)), Vec2(a.x + w / 2, std::max(near.y, far.y)),
           withAlpha(kGreen, 0.92f), 19);
    outlinedText(p, Vec2(a.x, std::min(near.y, far.y) + 7), text, 22, kWhite, shade(kGreen, 0.4f), Align::Centre, 1.5f);
    p.polygon({near + Vec2(-12, 0), near + Vec2(12, 0), a + Vec2(0, 6 * s)}, withAlpha(kGreen, 0.92f));
  }
  Image* sides[] = {&tm.TutBadSide1, &tm.TutBadSide2};
  for (int i = 0; i < 2; ++i) {
    if (!sides[i]->showing()) continue;
    const Vec2 a = toCanvas(p, i == 0 ? r_.leftLoss : r_.rightLoss);
    const std::string text = ita ? "Persi!" : "Lost!";
    const float w = p.textSize(text, 22, true).x + 26;
    // Beyond the sides may lie off the screen: the label keeps to its edge.
    const float x = std::clamp(a.x, w / 2 + 6, p.size().x - w / 2 - 6);
    // Only x is pulled back onto the canvas. A point that toCanvas() cannot place keeps its y of
    // -1000, so its label stays out of sight.
    p.rect(Vec2(x - w / 2, a.y - 19), Vec2(x + w / 2, a.y + 19), withAlpha(kRed, 0.92f), 19);
    outlinedText(p, Vec2(x, a.y - 12), text, 22, kWhite, shade(kRed, 0.4f), Align::Centre, 1.5f);
  }
  if (tm.TutTapHere.showing()) {
    const Vec2 a = toCanvas(p, r_.tapPoint);
    const float bob = 8.0f * std::sin(t * 4.0f);
    // A finger pointing down at the tap zone.
    p.circle(a, 16 + 4 * std::sin(t * 4.0f), withAlpha(kWhite, 0.45f));
    // Twice a second the ring grows from a radius of 26 to 44 while its alpha falls from 0.5 to 0,
    // and then starts again.
    p.ring(a, 26 + 6 * std::fmod(t * 2.0f, 1.0f) * 3, withAlpha(kWhite, 0.5f * (1.0f - std::fmod(t * 2.0f, 1.0f))), 3);
    // The finger's tip hangs 34 units above the tap point, give or take the bob of 8, so it never
    // covers the spot it points at.
    const Vec2 h = a + Vec2(0, -34 + bob);
    p.rect(h + Vec2(-9, -50), h + Vec2(9, 0), kCream, 9);
    p.rect(h + Vec2(-20, -34), h + Vec2(20, -4), kCream, 12);
    p.outline(h + Vec2(-20, -34), h + Vec2(20, -4), kWoodDark, 12, 2);
    p.outline(h + Vec2(-9, -50), h + Vec2(9, -20), kWoodDark, 9, 2);
    const std::string text = ita ? "Tocca qui per far cadere una moneta" : "Tap here to drop a coin";
    const float w = std::min(p.size().x - 30, p.textSize(text, 24, true).x + 36);
    const Vec2 b(p.size().x / 2, a.y + 36);
    p.rect(b + Vec2(-w / 2, 0), b + Vec2(w / 2, 44), withAlpha(kWoodDark, 0.9f), 22);
    outlinedText(p, b + Vec2(0, 9), text, 24, kCream, kWoodDark, Align::Centre, 1);
  }
}

void HudPainter::offlineCoins(UiPainter& p) {
  TextManager& tm = *r_.tm;
  // Just a notice: it has no backdrop and pushes no region, so presses pass through it and play
  // goes on.
  if (!tm.OffCoins.showing()) return;
  const float W = p.size().x;
  const Vec2 min(30, 200), max(W - 30, 320);
  p.rect(min + Vec2(0, 6), max + Vec2(0, 6), kShadow, 22);
  p.rect(min, max, kCream, 22);
  p.outline(min, max, kGold, 22, 4);
  coinIcon(p, Vec2(min.x + 50, (min.y + max.y) / 2), 30, kGold);
  outlinedText(p, Vec2(min.x + 98, min.y + 16), say("Bentornato!", "Welcome back!"), 28, kGold, kWoodDark, Align::Left,
               1.5f);
  wrapped(p, Vec2(min.x + 98, min.y + 54), max.x - min.x - 118, tm.OffCoinsText.text, 21, kInk);
}

// ---- panels ----------------------------------------------------------------------

void HudPainter::menu(UiPainter& p) {
  TextManager& tm = *r_.tm;
  backdrop(p, "menu.backdrop");
  // A null sn stands for no snow row at all, and the size, the row and its handler all go by it.
  snow* const sn = r_.snowFx && r_.snowFx->SnowUI.showing() ? r_.snowFx : nullptr;
  // The 70 units more are the height of the snow row below, so the two numbers must change
  // together.
  const Vec2 size(460, sn ? 660 : 590), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, "Menu");
  const float x = min.x + 40, right = min.x + size.x - 40;
  float y = min.y + 70;
  auto soundRow = [&](const std::string& label, Image& onOff, Slider& s, const std::string& id,
                      std::function<void()> toggle) {
    p.text(Vec2(x, y), label, 28, kInk, true);
    // The state is read from the sprite that the button would show and not from the slider, so a
    // slider at zero does not by itself turn the label to OFF.
    const bool on = onOff.sprite == tm.BT_On.name;
    button(p, id + ".toggle", Vec2(right - 104, y - 4), Vec2(right, y + 40), on ? "ON" : "OFF",
           on ? kGreen : shade(kRed, 0.9f), std::move(toggle), 22);
    slider(p, id + ".slider", Vec2(x + 10, y + 52), Vec2(right - 10, y + 92), s);
    y += 118;
  };
  soundRow(say("Musica", "Music"), tm.ButtonBG, tm.SliderBackground, "music", [this] { r_.tm->SetBGVolume(); });
  soundRow(say("Effetti", "Sound effects"), tm.ButtonEffects, tm.SliderEffects, "effects",
           [this] { r_.tm->SetEffectsVolume(); });
  if (sn) {
    p.text(Vec2(x, y), say("Neve", "Snow"), 28, kInk, true);
    const bool on = sn->SnowButton.sprite == sn->On.name;
    // Captures the local pointer by value, since the click comes after this call has returned.
    button(
        p, "snow.toggle", Vec2(right - 104, y - 4), Vec2(right, y + 40), on ? "ON" : "OFF",
        on ? kGreen : shade(kRed, 0.9f), [sn] { sn->ButtonSnow(); }, 22);
    y += 70;
  }
  const float bw = right - x;
  button(
      p, "leaderboards", Vec2(x, y), Vec2(x + bw / 2 - 8, y + 56), say("Classifiche", "Leaderboards"), kSky,
      [this] {
        if (r_.services) r_.services->ShowLeaderboard();
      },
      22);
  button(
      p, "achievements", Vec2(x + bw / 2 + 8, y), Vec2(right, y + 56), say("Obiettivi", "Achievements"), kSky,
      [this] {
        if (r_.services) r_.services->ShowAchievement();
      },
      22);
  y += 74;
  // Deletes nothing by itself: it opens the confirmation, and only "delete.yes" there goes
  // further.
  button(
      p, "delete", Vec2(x, y), Vec2(right, y + 56), say("Cancella partita", "Delete saved game"), shade(kRed, 0.85f),
      [this] { r_.tm->OpenDeleteMenu(); }, 24);
  y += 84;
  button(
      p, "close", Vec2(c.x - 110, y), Vec2(c.x + 110, y + 62), say("Chiudi", "Close"), kGreen,
      [this] { r_.tm->CloseMwnu(); }, 28);
  p.text(Vec2(right, min.y + size.y - 38), tm.VersioneGioco.text, 16, shade(kInk, 2.0f), false, Align::Right);
}

void HudPainter::deleteConfirm(UiPainter& p) {
  // The menu is still painted underneath, and this cover keeps its buttons from being pressed
  // while the question stands.
  backdrop(p, "delete.backdrop");
  const Vec2 size(430, 330), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("Attenzione", "Careful"));
  wrapped(p, Vec2(min.x + 36, min.y + 70), size.x - 72,
          say("Vuoi cancellare tutti i progressi? Monete, livello e premi ripartono da zero.",
              "Delete all your progress? Coins, level and prizes start again from zero."),
          24, kInk, Align::Centre);
  const float y = min.y + size.y - 96;
  button(
      p, "delete.yes", Vec2(min.x + 36, y), Vec2(c.x - 10, y + 60), say("Sì, cancella", "Yes, delete"), kRed,
      [this] {
        // The save goes first and the question closes after it. The menu below is left open.
        r_.gm->DeleteSave();
        r_.tm->CloseMenuDelete();
      },
      24);
  button(
      p, "delete.no", Vec2(c.x + 10, y), Vec2(min.x + size.x - 36, y + 60), say("No", "No"), kGreen,
      [this] { r_.tm->CloseMenuDelete(); }, 26);
}

void HudPainter::coinsInfo(UiPainter& p) {
  backdrop(p, "coins.backdrop");
  const Vec2 size(490, 700), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("Le monete", "The coins"));
  float y = min.y + 66;
  for (const CoinLegend& l : kCoins) {
    if (l.mesh) {
      // A mesh without a style leaves its place empty, and the text beside it still appears.
      if (const CoinStyle* s = coinStyle(l.mesh)) legendCoin(p, Vec2(min.x + 56, y + 22), 20, *s);
      // The Italian text starts 6 units higher, which leaves more room in the row when it runs
      // onto a second line.
      wrapped(p, Vec2(min.x + 90, y + (italian() ? 2 : 8)), size.x - 130, say(l.it, l.en), 20, kInk);
      y += 56;
      continue;
    }
    wrapped(p, Vec2(min.x + 40, y), size.x - 80, say(l.it, l.en), 20, kInk);
    for (int k = 0; k < 5; ++k) {
      // Centres from 85 to 405 in steps of 80, which is even about the middle of the panel's 490.
      // This c hides the panel's centre inside the loop.
      const Vec2 c(min.x + 85 + 80 * float(k), y + 48);
      if (const CoinStyle* s = coinStyle(kXpCoins[k])) legendCoin(p, c, 20, *s);
      outlinedText(p, c - Vec2(0, 10), kXpValues[k], 17, kWhite, kInk, Align::Centre, 1.5f);
    }
    y += 84;
  }
  // Seven rows of 56 and the last of 84 end 542 below the panel's top. The note starts at 548 and
  // the button at 608, so there is room for two lines of 25.
  wrapped(p, Vec2(min.x + 40, y + 6), size.x - 80,
          say("Spingi i pezzi oltre il bordo davanti per vincerli: quelli che cadono dai lati sono persi.",
              "Push pieces over the front edge to win them: whatever falls off the sides is lost."),
          20, shade(kInk, 1.6f), Align::Centre);
  button(
      p, "coins.close", Vec2(c.x - 110, min.y + size.y - 92), Vec2(c.x + 110, min.y + size.y - 32),
      say("Chiudi", "Close"), kGreen, [this] { r_.tm->CloseCoinsInfo(); }, 28);
}

void HudPainter::prizesMenu(UiPainter& p) {
  TextManager& tm = *r_.tm;
  backdrop(p, "prizes.backdrop");
  const Vec2 size(480, 720), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("I tuoi premi", "Your prizes"));
  // levels, ids, the open table, kPrizeNames and prizeIcon() are all read by the same k. A kind
  // moved in one must move in all of them.
  const TextLabel* levels[] = {&tm.LTrattore, &tm.LCar, &tm.LImballatrice, &tm.LTrebbia, &tm.LFienile, &tm.LAratro};
  const char* ids[] = {"prizes.tractor", "prizes.car",  "prizes.baler",
                       "prizes.combine", "prizes.barn", "prizes.plough"};
  float y = min.y + 62;
  wrapped(p, Vec2(min.x + 34, y), size.x - 68,
          say("Un premio comune, uno raro e uno leggendario di un tipo ne alzano il livello.",
              "A common, a rare and a legendary prize of a kind raise its level."),
          19, shade(kInk, 1.6f), Align::Centre);
  y += 62;
  for (int k = 0; k < 6; ++k) {
    const Vec2 rmin(min.x + 28, y), rmax(min.x + size.x - 28, y + 70);
    p.rect(rmin, rmax, k % 2 ? withAlpha(kWoodLight, 0.25f) : withAlpha(kWoodLight, 0.4f), 14);
    // The info button first: the collection's explanation sends the player
    // to the buttons on the left.
    const float x = rmin.x + 62;
    prizeIcon(p, Vec2(x + 44, y + 35), 26, k);
    p.text(Vec2(x + 88, y + 8), say(kPrizeNames[k].it, kPrizeNames[k].en), 26, kInk, true);
    const std::string lv = say("Livello ", "Level ") + levels[k]->text + "/6";
    p.text(Vec2(x + 88, y + 40), lv, 19, shade(kInk, 1.6f));
    // Six stars for the six levels.
    int level = 0;
    // Reads the level back from its label by gathering the digits: "3" gives 3, and a label
    // without digits gives 0 and no lit star.
    for (char ch : levels[k]->text)
      if (ch >= '0' && ch <= '9') level = level * 10 + (ch - '0');
    for (int s = 0; s < 6; ++s)
      p.circle(Vec2(x + 208 + 18 * float(s), y + 51), 6, s < level ? kGold : withAlpha(kWoodDark, 0.3f));
    PrizesInfo* pi = r_.pi;
    // Member functions in row order, so one handler serves all six buttons. pi and op are copied
    // into it because both are locals of the loop.
    void (PrizesInfo::*open[])() = {&PrizesInfo::TractorInfoOpen, &PrizesInfo::CarInfoOpen,
                                    &PrizesInfo::BalerInfoOpen,   &PrizesInfo::CombineInfoOpen,
                                    &PrizesInfo::BarnInfoOpen,    &PrizesInfo::AratroInfoOpen};
    auto op = open[k];
    button(
        p, ids[k], Vec2(rmin.x + 12, y + 12), Vec2(rmin.x + 62, y + 58), "i", kSky,
        [pi, op] {
          if (pi) (pi->*op)();
        },
        28);
    // Six rows of 80 from 124 down end at 604, above the bottom buttons at 628.
    y += 80;
  }
  const float by = min.y + size.y - 92;
  button(
      p, "prizes.more", Vec2(min.x + 40, by), Vec2(c.x - 10, by + 60), say("Come funziona", "How it works"), kSky,
      [this] {
        if (r_.pi) r_.pi->MoreInfoOpen();
      },
      22);
  button(
      p, "prizes.close", Vec2(c.x + 10, by), Vec2(min.x + size.x - 40, by + 60), say("Chiudi", "Close"), kGreen,
      [this] { r_.tm->ClosePrizesMenu(); }, 28);
}

void HudPainter::adOffer(UiPainter& p) {
  TextManager& tm = *r_.tm;
  backdrop(p, "offer.backdrop");
  const Vec2 size(440, 420), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("Offerta", "Offer"));
  struct Offer {
    const char* sprite;
    const char* icon;
    const char* text;
  };
  const Offer offers[] = {
      {"AdBigCoinDrop", "SShower", "Watch a video and 50 coins rain onto the table!"},
      {"AdBigCoinDropITA", "SShower", "Guarda un video e sul tavolo piovono 50 monete!"},
      {"AdCoinResupply", "SGiantCoin", "Out of coins? Watch a video and get 15 coins."},
      {"AdCoinResupplyITA", "SGiantCoin", "Senza monete? Guarda un video e ricevine 15."},
      {"AdGetAll", "SGift", "Watch a video: for 30 seconds whatever falls off the sides is yours too!"},
      {"AdGetAllITA", "SGift", "Guarda un video: per 30 secondi anche ciò che cade dai lati è tuo!"},
      {"AdWallUp", "SWall", "Watch a video and the side walls stay up for 30 seconds!"},
      {"AdWallUpITA", "SWall", "Guarda un video e i muri restano alzati per 30 secondi!"},
  };
  for (const Offer& o : offers) {
    // The sprite's name picks both the icon and the language of the text, so say() is not used
    // here. A name outside the table leaves the body empty, but the buttons still work.
    if (tm.AdsAsk.sprite != o.sprite) continue;
    p.circle(Vec2(c.x, min.y + 120), 52, withAlpha(kGold, 0.35f));
    rewardIcon(p, Vec2(c.x, min.y + 120), 44, o.icon);
    wrapped(p, Vec2(min.x + 36, min.y + 190), size.x - 72, o.text, 24, kInk, Align::Centre);
  }
  const float y = min.y + size.y - 96;
  button(
      p, "offer.no", Vec2(min.x + 36, y), Vec2(c.x - 10, y + 60), say("No, grazie", "No, thanks"), shade(kRed, 0.85f),
      [this] {
        // Declines first and then calls ActivateAdsMenu(), just as closeTopPanel() does for this
        // panel.
        if (r_.ads) r_.ads->NoAds();
        r_.tm->ActivateAdsMenu();
      },
      24);
  // Without this the offer can only be declined, and the other button keeps its place on the left.
  if (tm.AdsAskYes.showing())
    button(
        p, "offer.yes", Vec2(c.x + 10, y), Vec2(min.x + size.x - 36, y + 60), say("Guarda", "Watch"), kGreen,
        [this] {
          if (r_.ads) r_.ads->StartAdButton();
          r_.tm->ActivateAdsMenu();
        },
        26);
}

void HudPainter::levelUpTutorial(UiPainter& p) {
  TextManager& tm = *r_.tm;
  backdrop(p, "levelup.backdrop");
  const float W = p.size().x;
  // Fixed near the top and not centred like the other panels: it spans 180 to 480, so the arrow to
  // the reward icon stays short on a canvas of any height.
  const Vec2 size(420, 300), c(W / 2, 330);
  const Vec2 min = panel(p, c, size, say("Premio livello", "Level reward"));
  rewardIcon(p, Vec2(c.x, min.y + 96), 34, tm.ActualPrize.sprite);
  wrapped(p, Vec2(min.x + 30, min.y + 140), size.x - 60,
          say("Lassù vedi il premio del prossimo livello: sali di livello per vincerlo!",
              "Up there is the reward of your next level: level up to win it!"),
          22, kInk, Align::Centre);
  // An arrow up to the reward icon.
  const Vec2 tip(W - 112, 92);
  // The shaft stops 22 units below the tip, inside the arrow head, which is 26 long and painted
  // over its end.
  p.line(Vec2(c.x + 120, min.y - 10), tip + Vec2(0, 22), kGold, 7);
  p.polygon({tip, tip + Vec2(-14, 26), tip + Vec2(14, 26)}, kGold);
  button(
      p, "levelup.ok", Vec2(c.x - 90, min.y + size.y - 80), Vec2(c.x + 90, min.y + size.y - 28), "OK", kGreen,
      [this] { r_.tm->StopTutorialLevelUpReward(); }, 28);
}

void HudPainter::prizeTutorial(UiPainter& p) {
  backdrop(p, "prizetutorial.backdrop");
  const Vec2 size(430, 300), c = p.size() * 0.5f;
  const Vec2 min = panel(p, c, size, say("Primo premio!", "First prize!"));
  wrapped(p, Vec2(min.x + 30, min.y + 76), size.x - 60,
          say("Hai vinto il tuo primo premio! Guardalo nel menu Premi.",
              "You won your first prize! See it in the Prizes menu."),
          24, kInk, Align::Centre);
  const float y = min.y + size.y - 90;
  // Goes straight to the prizes menu, where the other button just dismisses the message.
  button(
      p, "prizetutorial.open", Vec2(min.x + 36, y), Vec2(c.x - 10, y + 58), say("Premi", "Prizes"), kRed,
      [this] { r_.tm->OpenPrizesMenu(); }, 26);
  button(
      p, "prizetutorial.ok", Vec2(c.x + 10, y), Vec2(min.x + size.x - 36, y + 58), "OK", kGreen,
      [this] {
        if (r_.pi) r_.pi->CloseTutorialsPrizes();
      },
      26);
}

void HudPainter::pauseCard(UiPainter& p) {
  // The card has no button, so while it is up the pointer does nothing in the HUD, and the way on
  // is the key that the text names.
  backdrop(p, "pause.backdrop");
  const Vec2 c = p.size() * 0.5f;
  p.rect(c - Vec2(170, 70), c + Vec2(170, 78), kShadow, 30);
  p.rect(c - Vec2(170, 76), c + Vec2(170, 70), kWood, 30);
  p.rect(c - Vec2(160, 66), c + Vec2(160, 60), kCream, 24);
  outlinedText(p, c + Vec2(0, -52), say("In pausa", "Paused"), 44, kRed, kCream, Align::Centre, 1);
  p.text(c + Vec2(0, 8), say("Premi P per riprendere", "Press P to resume"), 22, kInk, false, Align::Centre);
}

}  // namespace tv
