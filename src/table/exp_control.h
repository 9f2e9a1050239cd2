#pragma once
// The experience curve: the experience total at which a player of a level
// reaches the next one.
#include "engine/component.h"
#include "engine/reflect.h"

namespace tv {

class ExpControl : public Component {
 public:
  const char* typeName() const override { return "ExpControl"; }
  // -1 for level 100 and above and for negative levels: there is no next level.
  static int ExpForLevel(int level);
  void reflect(Reflector& r) override {
    r.op("ExpForLevel", [](int level) { return ExpForLevel(level); });
  }
};

}  // namespace tv
