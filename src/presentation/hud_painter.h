#pragma once
// The HUD's artwork, drawn in code: it paints what TextManager and
// ScreenEffects show (their labels, images and panels) through a UiPainter,
// with the wording in Italian or English, and turns pointer presses on its
// buttons into their operations. Presses it does not take are taps on the table.
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/ui.h"
#include "table/layout.h"

namespace tv {

class TextManager;
class ScreenEffects;
class GameManager;
class audio;
class Ads;
class DailyQuest;
class Game_Services;
class PrizesInfo;
class CloudSaveGame;
class DesktopGameServices;
class DesktopStoreReview;
class Camera;
class snow;
class HouseAdNetwork;

class HudPainter {
 public:
  struct Refs {
    TextManager* tm = nullptr;
    ScreenEffects* sceff = nullptr;
    GameManager* gm = nullptr;
    audio* sound = nullptr;
    Ads* ads = nullptr;
    DailyQuest* dq = nullptr;
    Game_Services* services = nullptr;
    PrizesInfo* pi = nullptr;
    const Camera* camera = nullptr;
    HouseAdNetwork* adNetwork = nullptr;  // the house ads' card and banner; null: none
    // Where the start tutorial points, in the world.
    Vec3 tapPoint = layout::kHintTap;
    Vec3 frontEdge = layout::kHintFrontEdge;
    Vec3 leftLoss = layout::kHintLossLeft;
    Vec3 rightLoss = layout::kHintLossRight;
    snow* snowFx = nullptr;  // the menu's snow control, in the winter period
    // The game services (hud_services.cpp): the cloud copy's dialog, the
    // client's screens and the review dialog; null: none.
    CloudSaveGame* cloud = nullptr;
    DesktopGameServices* gameScreens = nullptr;
    DesktopStoreReview* review = nullptr;
    bool debugHud = false;  // the cloud copy's status line in a corner
  };

  // A place on the canvas that takes presses: a button, a slider, or the
  // backdrop of a panel that holds the player's attention.
  struct Region {
    std::string id;
    Vec2 min{0.0f}, max{0.0f};
    std::function<void()> click;
    std::function<void(float)> drag;  // sliders: fraction 0..1 across the region
    bool enabled = true;              // false: drawn faded, takes the press and does nothing
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    Vec2 centre() const { return (min + max) * 0.5f; }
  };

  // Where the event banners' stack starts, and each banner's step down.
  static constexpr float kBannerTop = 196.0f, kBannerStep = 74.0f;
  // The stack's top now: under the second time badge when two stand at the
  // top left, which it would otherwise cover.
  static float bannerTop(const TextManager& tm);

  explicit HudPainter(Refs refs) : r_(refs) {}

  // `seconds` is real time, for the little animations; `paused` shows the pause card.
  void paint(UiPainter& p, double seconds, bool paused);
  // Pointer in canvas units. Down returns true when the HUD takes the press.
  bool pointerDown(Vec2 at);
  void pointerMove(Vec2 at);
  void pointerUp(Vec2 at);

  const std::vector<Region>& regions() const { return regions_; }
  const Region* region(const std::string& id) const;
  // True when the last frame painted a panel or card over the whole table:
  // what is painted after the HUD must then keep off it.
  bool holdsPlayer() const { return holding_; }
  // Esc or the system's back: leaves the topmost panel, dialog or shown ad
  // as its own way out does (close, cancel, "No", "not now", the offer
  // declined, the ad skipped); true when one was open. The start tutorial is
  // not one: the first coin drop takes it away.
  bool closeTopPanel();
  bool italian() const;

 private:
  // Panels and pieces.
  void topBar(UiPainter& p);
  void badges(UiPainter& p);
  void pips(UiPainter& p);
  float pipsTop(const UiPainter& p) const;  // where the tap budget's row begins
  void bottomButtons(UiPainter& p);
  void banners(UiPainter& p);
  void tutorials(UiPainter& p);
  void offlineCoins(UiPainter& p);
  void menu(UiPainter& p);
  void deleteConfirm(UiPainter& p);
  void coinsInfo(UiPainter& p);
  void prizesMenu(UiPainter& p);
  void adOffer(UiPainter& p);
  void levelUpTutorial(UiPainter& p);
  void prizeTutorial(UiPainter& p);
  void pauseCard(UiPainter& p);
  // The house ads (hud_ads.cpp): the banner strip at the bottom, which the
  // bottom buttons make room for, and the full-screen card of a shown ad.
  float bannerHeight() const;
  void adBanner(UiPainter& p);
  void adCard(UiPainter& p);
  // The daily quests' panel and the prize collection's panels (files of their own).
  void questsPanel(UiPainter& p);
  void questRow(UiPainter& p, Vec2 min, Vec2 max, int number, const TextLabel& goal, const TextLabel& progress,
                const Image& icon, int target);
  void questReward(UiPainter& p, Vec2 c, float r, const std::string& sprite);
  void questStamp(UiPainter& p, Vec2 c, const std::string& sprite);
  void prizeInfoPanels(UiPainter& p);
  void prizeKindPanel(UiPainter& p, int which);
  void prizesMoreInfo(UiPainter& p);
  // The game services' panels (hud_services.cpp).
  void servicesPanels(UiPainter& p);
  void cloudDialog(UiPainter& p);
  void gameServicesScreen(UiPainter& p);
  void reviewDialog(UiPainter& p);
  void cloudStatusLine(UiPainter& p);

  // Drawing helpers.
  void backdrop(UiPainter& p, const std::string& id);
  Vec2 panel(UiPainter& p, Vec2 centre, Vec2 size, const std::string& title);
  void button(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, const std::string& label, Colour face,
              std::function<void()> click, float textHeight = 26.0f);
  // A button that can do nothing now: flat and faded, so that it is not
  // mistaken for one that works, and taking its press so that nothing under
  // it gets it.
  void idleButton(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, const std::string& label,
                  float textHeight = 26.0f);
  void slider(UiPainter& p, const std::string& id, Vec2 min, Vec2 max, Slider& s);
  void outlinedText(UiPainter& p, Vec2 at, const std::string& text, float height, Colour fill, Colour edge,
                    UiPainter::Align align, float edgeWidth = 2.0f);
  // `height`, or less so that one line of `text` fits `width`.
  static float fitted(UiPainter& p, const std::string& text, float height, float width, bool bold = true);
  void wrapped(UiPainter& p, Vec2 at, float width, const std::string& text, float height, Colour c,
               UiPainter::Align align = UiPainter::Align::Left);
  void coinIcon(UiPainter& p, Vec2 c, float r, Colour metal);
  void rewardIcon(UiPainter& p, Vec2 c, float r, const std::string& sprite);
  void prizeIcon(UiPainter& p, Vec2 c, float r, int kind);
  Vec2 toCanvas(UiPainter& p, const Vec3& world) const;
  std::string say(const char* italianText, const char* englishText) const {
    return italian() ? italianText : englishText;
  }

  Refs r_;
  std::vector<Region> regions_;
  bool holding_ = false;
  int pressed_ = -1;
  // The button that fired last, when and where: the second tap of a quick
  // double tap on it is not taken by what its press uncovered.
  std::string lastClickId_;
  double lastClickAt_ = -1e9;
  Vec2 lastClickWhere_{0.0f};
  double seconds_ = 0;
  float bottomInset_ = 0;  // canvas units the banner takes at the bottom
  // The time badges at the top left: the first one's right end (0: none
  // showing) and whether a second stands under it.
  float badgeRight_ = 0;
  bool secondBadge_ = false;
};

}  // namespace tv
