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

class Tornado : public Component {
 public:
  int DownSpeed = 25;
  int Explosion = 100;
  int Radius = 50;
  bool BStartTornado = false;
  Vec3 TargetPos{0.0f};
  float posx = 0;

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
