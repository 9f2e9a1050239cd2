#pragma once
// What the table just gave the player, told to the eye: every collected piece
// (where it fell, its coins and experience), a prize with its kind and tier, a
// level-up with the reward it brings, a tap the table refused and why. The
// table's rules know nothing of it: zone watchers see a piece arrive just
// before the zone's own handler pays it, and the payout is read off the game
// state afterwards. It sends particles (their own generator, never the
// rules') and keeps a short list of events for the window's painter.
#include <cstdint>
#include <deque>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

class GameManager;
class FingerTrigger;
class TextManager;
class Trebbia;

struct PayoffEvent {
  enum class Kind { Collect, Prize, LevelUp, Refused };
  Kind kind = Kind::Collect;
  double at = 0;     // game seconds
  Vec3 where{0.0f};  // world point (collects, prizes); Refused: screen pixels in x, y
  int coins = 0, exp = 0;
  int prizeKind = -1, tier = 0;
  int level = 0, reward = -1;  // LevelUp: the new level and the reward it brings
  bool lost = false;           // Collect: paid by a loss zone (the get-all time)
  enum class Why { PurseEmpty, Sweeping, BudgetSpent };
  Why why = Why::PurseEmpty;  // Refused
  float wait = 0;             // Refused: seconds to the next coin or drop
};

#define TV_PAYOFF_FIELDS(F, M)   \
  F(GameManager*, gm, nullptr)   \
  F(FingerTrigger*, ft, nullptr) \
  F(TextManager*, tm, nullptr)   \
  F(Trebbia*, trebbia, nullptr)

class Payoff : public Component {
 public:
  static constexpr std::size_t kKept = 64;

  TV_DECLARE_FIELDS(TV_PAYOFF_FIELDS)

  const char* typeName() const override { return "Payoff"; }
  void reflect(Reflector& r) override;
  void onStep(float dt) override;
  void onFrame(float dt) override;

  // A zone watcher: `piece` arrives in a collection (or loss) zone, before the
  // zone pays it.
  void pieceArriving(GameObject& piece, bool lossZone);
  // The window: a press at `screen` that hit the tap surface; `purseBefore` is
  // the purse before the press was handled.
  void pressed(const Vec2& screen, int purseBefore);

  std::deque<PayoffEvent> events;
  std::uint64_t serial = 0;  // events ever added

 private:
  struct Pending {
    bool active = false;
    bool lossZone = false;
    Vec3 where{0.0f};
    std::string tag;
    int coin = 0, exp = 0, level = 0;
  };
  void resolve();
  void watchLevel();
  void add(PayoffEvent e);
  void sparkle(const PayoffEvent& e);
  void celebrateLevel();

  Pending pending_;
  int lastLevel_ = -1;
};

// On a collection or loss zone, added before the zone's own handler.
#define TV_PAYOFF_WATCH_FIELDS(F, M) \
  F(Payoff*, payoff, nullptr)        \
  F(bool, lossZone, false)

class PayoffWatch : public Component {
 public:
  TV_DECLARE_FIELDS(TV_PAYOFF_WATCH_FIELDS)
  const char* typeName() const override { return "PayoffWatch"; }
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_PAYOFF_WATCH_FIELDS); }
  void onTriggerEnter(GameObject& other) override {
    if (payoff) payoff->pieceArriving(other, lossZone);
  }
};

}  // namespace tv
