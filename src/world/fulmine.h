#pragma once
// The lightning of the tornado event: it strikes the table, and strikes again
// a little further on each time its effect has ended, for its bolt time.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

class Engine;

#define TV_FULMINE_FIELDS(F, M)                        \
  F(ObjectRef, fulmine, )                              \
  F(ObjectRef, ele1, )                                 \
  F(ObjectRef, ele2, )                                 \
  F(ObjectRef, ele3, )                                 \
  F(Vec3, EffettoFulminePos, -13.01f, -14.93f, 3.854f) \
  F(float, BoltTime, 6.6f)                             \
  F(float, random, 4) /* half-width of each strike's sideways scatter */

class Fulmine : public Component {
 public:
  TV_DECLARE_FIELDS(TV_FULMINE_FIELDS)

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
