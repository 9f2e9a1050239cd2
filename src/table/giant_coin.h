#pragma once
// The giant coin's fuse: armed once as the coin lands (by a TriggerGC zone),
// it explodes half a second later and throws the pieces around it towards
// the front edge.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class GiantCoin : public Component {
 public:
  bool activated = false;
  bool onlyOneTime = false;
  float actTime = 0.5f;
  float radius = 50;
  float power = 5000;

  const char* typeName() const override { return "GiantCoin"; }
  void onStep(float dt) override;
  void reflect(Reflector& r) override;

  void ActivateGC();

  // The fuse of a giant coin piece, fitted with this table's explosion on
  // first use: the piece templates are the shared catalogue of kinds and
  // carry no behaviour of their own.
  static GiantCoin& of(GameObject& coin);

 private:
  void explode();
};

}  // namespace tv
