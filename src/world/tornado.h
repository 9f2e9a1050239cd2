#pragma once
// The tornado of the tornado event: it drops from the sky onto the table,
// wanders along +x in a zigzag throwing every loose piece in its zone into
// the air, then lifts off and vanishes.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"
#include "engine/sequence.h"

namespace tv {

class Engine;

#define TV_TORNADO_FIELDS(F, M) \
  F(int, DownSpeed, 25)         \
  F(int, Explosion, 100)        \
  F(int, Radius, 50)            \
  F(bool, BStartTornado, false) \
  F(Vec3, TargetPos, 0.0f)      \
  F(float, posx, 0)

class Tornado : public Component {
 public:
  TV_DECLARE_FIELDS(TV_TORNADO_FIELDS)

  const char* typeName() const override { return "Tornado"; }
  void onCreate() override;
  void onStep(float dt) override;
  void onTriggerEnter(GameObject& other) override { push(other); }
  void onTriggerStay(GameObject& other) override { push(other); }
  void reflect(Reflector& r) override;

  Vec3 target();

 private:
  Sequence movement();
  void push(GameObject& other);
};

// The template "Tornado".
void registerTornadoTemplate(Engine& engine);

}  // namespace tv
