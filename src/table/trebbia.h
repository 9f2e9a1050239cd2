#pragma once
// The combine harvester that pushes: it drives back and forth along x, and on
// request makes a full sweep far across the table and returns with its
// pushing colliders off. It is moved by setting its position each step; its
// colliders are kinematic children that follow it.
#include "engine/component.h"
#include "engine/reflect.h"
#include "table/layout.h"

namespace tv {

class GameManager;
class audio;
class ScreenEffects;
class Game_Services;

#define TV_TREBBIA_FIELDS(F, M)                \
  F(GameManager*, gm, nullptr)                 \
  F(ObjectRef, Collider1, )                    \
  F(ObjectRef, Collider2, )                    \
  F(ObjectRef, Lama, )                         \
  F(audio*, Audio, nullptr)                    \
  F(ScreenEffects*, sceff, nullptr)            \
  F(Game_Services*, Services, nullptr)         \
  F(float, Speed, 3)                           \
  F(float, startP, layout::kHarvesterStartX)   \
  F(float, endP, layout::kHarvesterStrokeEndX) \
  F(float, fullP, layout::kHarvesterSweepEndX) \
  F(bool, avantiMove, false)                   \
  F(bool, indietroMove, false)                 \
  F(bool, fullMove, false)                     \
  F(bool, disableCollider, false)              \
  F(bool, audioStart, false)                   \
  F(ObjectRef, Lampeggiante, )                 \
  F(ObjectRef, Lampeggiante2, )                \
  F(bool, StartLampeggiante, false)

class Trebbia : public Component {
 public:
  TV_DECLARE_FIELDS(TV_TREBBIA_FIELDS)

  const char* typeName() const override { return "Trebbia"; }
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  void FullMove();
  void GiraLama();
  void Avanti(float pos);
  void Indietro(float pos);
  void Lamp();

 private:
  float dt() const;
  void setColliders(bool on);
};

}  // namespace tv
