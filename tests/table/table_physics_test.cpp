#include <gtest/gtest.h>

#include "table/giant_coin.h"
#include "table/trebbia.h"
#include "table_rig.h"

namespace tv {
namespace {

using tabletest::TableScene;
namespace L = layout;

// One resting layer of coins over x0..x1, |z| <= halfZ.
int layCoins(TableScene& t, float x0, float x1, float halfZ, float y = CoinShape::kHalfHeight + 0.002f) {
  int n = 0;
  for (float x = x0; x <= x1; x += 1.02f)
    for (float z = -halfZ; z <= halfZ; z += 1.02f) {
      t.spawn("Coin", Vec3(x, y, z));
      ++n;
    }
  return n;
}

float meanX(Engine& e, const char* tag) {
  float sum = 0;
  int n = 0;
  for (GameObject* o : e.findWithTag(tag)) {
    sum += o->position().x;
    ++n;
  }
  return n ? sum / float(n) : 0.0f;
}

TEST(Zones, PiecesInTheZonesArePaidOnceAndDestroyed) {
  struct Case {
    const char* what;
    const char* piece;
    Vec3 at;
    int collected, lost;
    int coins;  // purse change
  };
  const float f = L::kFrontX, hw = L::kHalfWidth;
  const Case cases[] = {
      {"collection zone", "Coin", {f + 10, -5, 0}, 1, 0, 1},
      {"collection zone, under the front edge", "Coin10xp", {f - 0.5f, -1.5f, 0}, 1, 0, 1},
      {"loss zone, left", "Coin", {-5, -5, -hw - 4}, 0, 1, 0},
      {"loss zone, right", "CoinWall", {0, -5, hw + 4}, 0, 1, 0},
      {"loss zone, behind the table", "Coin", {L::kBackX - 3, -5, 2}, 0, 1, 0},
      // On the border of the collection zone and a loss zone: handled by one, once.
      {"front corner", "Coin", {f + 0.6f, -1.5f, -hw}, 1, 0, 1},
      {"under the front edge, by a side", "CoinCombine", {f - 1.0f, -1.5f, hw - 0.3f}, 1, 0, 10},
  };
  for (const Case& c : cases) {
    TableScene t;
    const int purse = t.gm().Coin;
    t.spawn(c.piece, c.at);
    t.engine.runSteps(2);
    EXPECT_EQ(t.counter(kCollected), c.collected) << c.what;
    EXPECT_EQ(t.counter(kLost), c.lost) << c.what;
    EXPECT_EQ(t.piecesOnTable(), 0u) << c.what;
    EXPECT_EQ(t.gm().Coin - purse, c.coins) << c.what;
    t.expectAccounted();
  }
}

TEST(Zones, ObjectsMarkedNotDestroyPassTheLossZonesUntouched) {
  TableScene t;
  GameObject& keep = t.engine.create("Marker");
  keep.setTag("NotDestroy");
  keep.setPosition(Vec3(-5, -5, -L::kHalfWidth - 4));
  BodyDef d;
  d.type = BodyType::Kinematic;
  d.shapes = {ShapeDef{}};
  t.engine.physics().createBody(keep, d);
  t.engine.runSteps(3);
  EXPECT_FALSE(keep.destroyed());
  EXPECT_EQ(t.events.count(GameEvent::PlaySound, "destroy"), 0u);
}

TEST(Harvester, PushesAPileForwardWithoutLosingIt) {
  TableScene t;
  const int n = layCoins(t, -11.5f, -8.5f, 3.6f);
  layCoins(t, -11.0f, -9.0f, 3.0f, 3 * CoinShape::kHalfHeight + 0.01f);  // a second layer on top
  const float before = meanX(t.engine, "Coin");
  t.engine.runSeconds(4.0);  // from the back end to the front end of the stroke
  EXPECT_GT(meanX(t.engine, "Coin") - before, 4.0f);
  EXPECT_EQ(t.counter(kLost), 0);
  // Nothing was dragged back or left behind the blade.
  const float blade = t.scene.harvester->position().x + L::kBladeReach;
  for (GameObject* c : t.engine.findWithTag("Coin")) EXPECT_GT(c->position().x, blade - 4.5f);
  EXPECT_GE(int(t.engine.countWithTag("Coin")), n);
}

TEST(Harvester, AFullSweepClearsTheStartPileOverTheFrontEdge) {
  TableScene t(1, TableScene::Pile::Start);
  const std::size_t n = t.piecesOnTable();
  ASSERT_GT(n, 50u);
  t.scene.trebbia->FullMove();
  t.engine.runSeconds(11.0);
  EXPECT_FALSE(t.scene.trebbia->fullMove);
  // Nothing is left in the blade's path, from its start to the front edge.
  for (const PieceKind& k : kPieceKinds)
    t.engine.forEachWithTag(k.tag, [&](GameObject& o) {
      const Vec3 p = o.position();
      EXPECT_FALSE(p.y > -0.5f && p.x > L::kHarvesterStartX + L::kBladeReach && std::abs(p.z) < L::kHalfWidth - 0.6f)
          << p.x << "," << p.y << "," << p.z;
    });
  EXPECT_GE(t.counter(kCollected), std::int64_t(n * 9 / 10));
  t.engine.runSeconds(10.0);  // the return, colliders off
  t.expectAccounted();
}

// Follows a piece by its id, keeping where it was last seen in `last`: the
// function answers whether it is still on the table.
auto follow(TableScene& t, GameObject* piece, Vec3& last) {
  const std::uint64_t id = piece->id();
  last = piece->position();
  return [&t, id, &last] {
    GameObject* o = t.live(id);
    if (o) last = o->position();
    return o != nullptr;
  };
}

TEST(Harvester, ADroppedCoinIsPushedThroughTheStartPileAndPaidOffTheFront) {
  // The normal stroke alone, with a steady player dropping a coin at the drop
  // line every 3 s: the first coin dropped is paid within a bounded time.
  TableScene t(1, TableScene::Pile::Start);
  Vec3 last;
  auto track = follow(t, t.spawn("Coin", Vec3(L::kDropX, 3.0f, 0.0f), Vec3(180, 0, 40)), last);
  const int limit = 400;
  int seconds = 0;
  for (; seconds < limit && track(); ++seconds) {
    if (seconds % 3 == 0)
      t.spawn("Coin", Vec3(L::kDropX, 3.0f, t.engine.random().rangeFloat(L::kDropMinZ, L::kDropMaxZ)),
              Vec3(180, 0, 35));
    for (int i = 0; i < 50 && track(); ++i) t.engine.runSteps(1);
  }
  EXPECT_LT(seconds, limit);
  EXPECT_GT(last.x, L::kFrontX - 0.5f) << "left over a side at z " << last.z;
  EXPECT_GT(t.counter(kCollected), t.counter(kLost));
  t.expectAccounted();
}

TEST(Harvester, ADroppedCoinIsPushedIntoThePileAndOffTheFrontByTheNextSweep) {
  TableScene t(1, TableScene::Pile::Start);
  Vec3 last;
  auto track = follow(t, t.spawn("Coin", Vec3(L::kDropX, 3.0f, 0.5f), Vec3(180, 0, 40)), last);
  // Two normal strokes push it off the drop line into the back of the pile.
  t.engine.runSeconds(12.0);
  ASSERT_TRUE(track());
  EXPECT_GT(last.x, -4.5f);
  EXPECT_GT(last.y, -0.1f);
  // A harvester coin falls into the collection zone: the sweep pays it off the front.
  const std::int64_t collected = t.counter(kCollected);
  t.spawn("CoinCombine", Vec3(L::kFrontX + 10, -5, 0));
  int steps = 0;
  while (track() && steps < 50 * 12) {
    t.engine.runSteps(1);
    ++steps;
  }
  EXPECT_FALSE(track());
  EXPECT_LT(steps, 50 * 12);
  EXPECT_GT(last.x, L::kFrontX - 0.5f) << "left over a side at z " << last.z;
  EXPECT_GT(t.counter(kCollected), collected + 1);
}

TEST(Walls, RaisedWallsKeepAPieceShovedSidewaysOnTheTable) {
  for (bool raised : {false, true}) {
    TableScene t;
    if (raised) {
      t.gm().TimeWallUpEffective = 30;
      t.engine.runSeconds(2.5);
      ASSERT_TRUE(t.gm().WallBool);
    }
    GameObject* coin = t.spawn("Coin", Vec3(0, CoinShape::kHalfHeight + 0.01f, 4.0f));
    t.engine.runSteps(1);
    coin->body()->setVelocity(Vec3(0, 0, 8.0f));
    t.engine.runSeconds(3.0);
    EXPECT_EQ(t.counter(kLost), raised ? 0 : 1) << raised;
    if (raised) {
      ASSERT_FALSE(coin->destroyed());
      EXPECT_LE(coin->position().z, L::kHalfWidth);
      EXPECT_GT(coin->position().y, -0.1f);
    }
  }
}

TEST(Walls, RiseAndSinkThroughTheLossZonesWithoutTouchingTheCollectionZone) {
  // The collection zone destroys whatever enters it; the walls must never do.
  TableScene t;
  t.gm().TimeWallUpEffective = 3;
  std::uint64_t ids[2] = {t.scene.wallLeft->id(), t.scene.wallRight->id()};
  t.engine.runSeconds(6.0);
  for (std::uint64_t id : ids) {
    EXPECT_TRUE(t.live(id)) << id;
  }
  EXPECT_LE(t.gm().MurettoS->position().y, t.gm().WallDown);
  EXPECT_EQ(t.counter(kCollected) + t.counter(kLost), 0);
}

TEST(GiantCoin, ArmsOnLandingAndThrowsThePileTowardsTheFront) {
  TableScene t;
  layCoins(t, -9.0f, -2.0f, 4.5f);
  const float before = meanX(t.engine, "Coin");
  t.gm().GiantCoinSpawn();
  GameObject* giant = t.engine.findWithTag("CoinGiant")[0];
  float highest = 0;
  for (int i = 0; i < 150; ++i) {
    t.engine.runSteps(1);
    for (GameObject* c : t.engine.findWithTag("Coin")) highest = std::max(highest, c->position().y);
  }
  const GiantCoin* fuse = giant->get<GiantCoin>();
  ASSERT_NE(fuse, nullptr);
  EXPECT_TRUE(fuse->onlyOneTime);
  EXPECT_FALSE(fuse->activated);  // went off
  EXPECT_GT(highest, 0.5f);       // the pile jumped
  EXPECT_GT(meanX(t.engine, "Coin"), before + 0.3f);
  t.engine.runSeconds(5.0);
  for (GameObject* c : t.engine.findWithTag("Coin")) EXPECT_GT(c->position().y, -0.5f);
  t.expectAccounted();
}

TEST(GiantCoin, ExplodesOnceAndOnlyWhenArmed) {
  TableScene t;
  // Dropped without its mark: never armed.
  GameObject* plain = t.spawn("CoinGiant", Vec3(L::kDropX, 3, 0));
  t.engine.runSeconds(3.0);
  GiantCoin& fuse = GiantCoin::of(*plain);
  EXPECT_FALSE(fuse.onlyOneTime);
  EXPECT_GT(fuse.actTime, 0.0f);
  // Armed twice: one fuse, one explosion.
  fuse.ActivateGC();
  t.engine.runSeconds(1.0);
  EXPECT_FALSE(fuse.activated);
  fuse.ActivateGC();
  EXPECT_FALSE(fuse.activated);
  EXPECT_LE(fuse.actTime, 0.0f);
}

TEST(TornadoOnTheTable, LiftsPiecesAndThrowsSomeOff) {
  TableScene t;
  layCoins(t, -3.5f, L::kFrontX - 0.6f, 5.0f);
  t.spawn("Car2", Vec3(0, 0.5f, 0));
  t.spawn("Fienile1", Vec3(1.5f, 0.5f, 2));
  const std::size_t n = t.piecesOnTable();
  t.gm().GoTornado();
  float highest = 0;
  for (int i = 0; i < 50 * 45; ++i) {
    t.engine.runSteps(1);
    for (const PieceKind& k : kPieceKinds)
      t.engine.forEachWithTag(k.tag, [&](GameObject& o) { highest = std::max(highest, o.position().y); });
  }
  EXPECT_EQ(t.engine.find("Tornado"), nullptr);  // gone again
  EXPECT_GT(highest, 2.0f);
  EXPECT_GT(t.counter(kCollected) + t.counter(kLost), 0);
  EXPECT_LT(t.piecesOnTable(), n);
  for (const PieceKind& k : kPieceKinds)
    t.engine.forEachWithTag(k.tag, [&](GameObject& o) {
      EXPECT_GT(o.position().y, -0.5f) << k.tag;
      EXPECT_LT(std::abs(o.position().z), L::kHalfWidth + 0.6f) << k.tag;
    });
  t.expectAccounted();
}

}  // namespace
}  // namespace tv
