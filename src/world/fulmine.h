#pragma once
// The lightning of the tornado event: it strikes the table, and strikes again
// a little further on each time its effect has ended, for its bolt time.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

class Engine;

class Fulmine : public Component {
 public:
  GameObject* fulmine = nullptr;
  GameObject* ele1 = nullptr;
  GameObject* ele2 = nullptr;
  GameObject* ele3 = nullptr;
  Vec3 EffettoFulminePos{-13.01f, -14.93f, 3.854f};
  float BoltTime = 6.6f;
  float random = 4;  // half-width of each strike's sideways scatter

  const char* typeName() const override { return "Fulmine"; }
  void onCreate() override;
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

 private:
  void shift(float dx, float dz);
};

// The template "EffettoFulmine".
void registerFulmineTemplate(Engine& engine);

}  // namespace tv
