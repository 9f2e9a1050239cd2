#pragma once
// The combine harvester that pushes: it drives back and forth along x, and on
// request makes a full sweep far across the table and returns with its
// pushing colliders off. It is moved by setting its position each step; its
// colliders are kinematic children that follow it.
#include "engine/call_log.h"
#include "engine/component.h"
#include "engine/reflect.h"
#include "table/layout.h"

namespace tv {

class GameManager;
class audio;
class ScreenEffects;
class Game_Services;

class Trebbia : public Component {
 public:
  GameManager* gm = nullptr;
  GameObject* Collider1 = nullptr;
  GameObject* Collider2 = nullptr;
  GameObject* Lama = nullptr;
  audio* Audio = nullptr;
  ScreenEffects* sceff = nullptr;
  Game_Services* Services = nullptr;
  float Speed = 3;
  float startP = layout::kHarvesterStartX;
  float endP = layout::kHarvesterStrokeEndX;
  float fullP = layout::kHarvesterSweepEndX;
  bool avantiMove = false;
  bool indietroMove = false;
  bool fullMove = false;
  bool disableCollider = false;
  bool audioStart = false;
  GameObject* Lampeggiante = nullptr;
  GameObject* Lampeggiante2 = nullptr;
  bool StartLampeggiante = false;

  const char* typeName() const override { return "Trebbia"; }
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  void FullMove();
  void GiraLama();
  void Avanti(float pos);
  void Indietro(float pos);
  void Lamp();

  // FullMove requests, for tests.
  CallLog callLog;

 private:
  float dt() const;
  void setColliders(bool on);
};

}  // namespace tv
