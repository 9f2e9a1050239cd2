#pragma once
// The table's big events drawn as particles, watched from outside their rules:
// the tornado as a funnel of wind streaks with dust at its foot and straw in
// its whirl, kept below the HUD's top bar wherever it travels; the giant
// coin's explosion as a shock ring running over the table with dust and
// sparks flying; glints on rare and legendary prizes. It only looks: it reads
// the tornado's and the giant coin's state and never changes the rules, and
// a run without a window (where particles are not drawn) skips it.
#include <cstdint>
#include <unordered_map>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

#define TV_TABLE_EFFECTS_FIELDS(F, M) \
  F(float, topInset, 118.0f) /* screen pixels the HUD's top bar covers; the funnel keeps below it */

class TableEffects : public Component {
 public:
  TV_DECLARE_FIELDS(TV_TABLE_EFFECTS_FIELDS)

  const char* typeName() const override { return "TableEffects"; }
  void reflect(Reflector& r) override { TV_REFLECT_FIELDS(r, TV_TABLE_EFFECTS_FIELDS); }
  void onFrame(float dt) override;

  // A tornado is on the table (for its banner).
  bool tornadoActive() const { return tornadoActive_; }
  double tornadoSince() const { return tornadoSince_; }  // game seconds
  // The funnel drawn last: where it touches down (its tip, while it comes
  // down), its height and its radius at a height, world units.
  Vec3 funnelBase() const { return lastTornado_; }
  float funnelHeight() const { return funnelHeight_; }
  static float funnelRadius(float height);  // the streaks spread a quarter beyond it

 private:
  void tornado(GameObject& o, float dt);
  void explosion(const Vec3& at);
  void glint(GameObject& prize, int tier);
  float fitHeight(const Vec3& base) const;

  bool tornadoActive_ = false;
  double tornadoSince_ = 0;
  float funnelHeight_ = 0;
  Vec3 lastTornado_{0.0f};
  bool hadTornado_ = false;
  double nextGlint_ = 0;
  std::unordered_map<std::uint64_t, bool> armed_;  // giant coins' fuses last seen
};

}  // namespace tv
