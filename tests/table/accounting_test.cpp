#include <gtest/gtest.h>

#include "table_rig.h"

namespace tv {
namespace {

// Hides an object from its start handler, as the game state hides the start
// pile before it knows whether a saved table replaces it.
struct Hider : Component {
  GameObject* target = nullptr;
  const char* typeName() const override { return "Hider"; }
  void onStart() override { target->setActive(false); }
};

TEST(Accounting, APileHiddenAtStartEntersOnlyWhenShown) {
  Engine engine;
  engine.log().setStderr(false);
  registerPieceTemplates(engine);
  Hider& hider = engine.create("Main").add<Hider>();
  GameObject& pile = engine.create("Pile");
  hider.target = &pile;
  for (int i = 0; i < 5; ++i) engine.instantiate("Prefabs/Coin", Vec3(float(i), 1, 0), Vec3(0))->setParent(&pile);
  engine.runStartHandlers();
  EXPECT_EQ(engine.counters[kEntered], 0);
  engine.runSteps(3);
  EXPECT_EQ(engine.counters[kEntered], 0);
  pile.setActive(true);
  engine.runSteps(1);
  EXPECT_EQ(engine.counters[kEntered], 5);
  engine.runSteps(3);
  EXPECT_EQ(engine.counters[kEntered], 5);
}

TEST(Accounting, AStartTableWithARestoredSaveCountsOnlyTheRestoredPieces) {
  // A first run leaves its table in the save; the second run restores it and
  // keeps the new game's pile hidden.
  tabletest::TempDir dir;
  std::size_t saved = 0;
  for (int run = 0; run < 2; ++run) {
    Engine engine;
    engine.log().setStderr(false);
    engine.platform().setDataDir(dir.path.string());
    Scene scene = buildScene(engine);
    engine.runStartHandlers();
    engine.runSteps(5);
    std::size_t on = 0;
    for (const PieceKind& k : kPieceKinds) on += engine.countWithTag(k.tag);
    EXPECT_EQ(engine.counters[kEntered], std::int64_t(on)) << run;
    if (run == 0) {
      scene.sgs->SaveTable();
      saved = on;
    } else {
      EXPECT_EQ(on, saved);
    }
  }
}

}  // namespace
}  // namespace tv
