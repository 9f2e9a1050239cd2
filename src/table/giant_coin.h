#pragma once
// The giant coin's fuse: armed once as the coin lands (by a TriggerGC zone),
// it explodes half a second later and throws the pieces around it towards
// the front edge.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

#define TV_GIANT_COIN_FIELDS(F, M) \
  F(bool, activated, false)        \
  F(bool, onlyOneTime, false)      \
  F(float, actTime, 0.5f)          \
  F(float, radius, 50)             \
  F(float, power, 5000)

class GiantCoin : public Component {
 public:
  TV_DECLARE_FIELDS(TV_GIANT_COIN_FIELDS)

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
