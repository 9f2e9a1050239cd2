// The table's big events as particles: the tornado's funnel stays whole in
// view wherever it travels, the giant coin's explosion throws its ring and
// dust, and a run whose particles are not drawn skips all of it.
#include <gtest/gtest.h>

#include <sstream>

#include "app/app.h"
#include "presentation/table_effects.h"
#include "presentation/view_framing.h"
#include "support/headless_game.h"
#include "support/temp_dir.h"
#include "table/game_manager.h"
#include "world/tornado.h"

namespace tv {
namespace {

struct Game : test::TempDir, test::HeadlessGame {
  explicit Game(bool live) : test::HeadlessGame(test::headlessOptions(path)) {
    app->engine().particles().setLive(live);
    app->engine().runStartHandlers();
    app->engine().runSeconds(0.5);
  }
  bool tornadoThere() { return app->engine().findComponent<Tornado>() != nullptr; }
};

TEST(TableEffects, TheTornadosFunnelStaysWholeInViewAllAlongItsPath) {
  struct Case {
    int width, height;
    float hud;
  } cases[] = {{540, 960, 1.0f}, {1280, 720, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Game g(true);
    Camera& cam = g.app->engine().camera();
    cam.viewportWidth = c.width;
    cam.viewportHeight = c.height;
    const ViewInsets hud;
    frameTable(cam, ViewInsets{hud.top * c.hud, hud.bottom * c.hud});
    TableEffects& fx = *g.app->scene().effects;
    fx.topInset = hud.top * c.hud;
    g.app->scene().gm->GoTornado();
    int seen = 0;
    for (int i = 0; i < 200 && (i < 5 || g.tornadoThere()); ++i) {
      g.app->engine().runSeconds(0.1);
      if (!fx.tornadoActive()) continue;
      const Vec3 base = fx.funnelBase();
      const float h = fx.funnelHeight();
      // Coming down out of the sky it may reach above the screen; once down it stands whole in view.
      if (base.y > 0.05f) continue;
      ++seen;
      const float r = 1.25f * TableEffects::funnelRadius(h);
      for (Vec3 p : {base, base + Vec3(0, h + 0.9f, r), base + Vec3(0, h + 0.9f, -r)}) {
        const Vec3 s = cam.worldToScreen(p);
        EXPECT_GT(s.z, 0.0f);
        EXPECT_GE(s.x, 0.0f) << "at " << base.x << "," << base.z;
        EXPECT_LE(s.x, float(c.width)) << "at " << base.x << "," << base.z;
        EXPECT_GE(s.y, fx.topInset) << "under the HUD's top bar at " << base.x << "," << base.z;
        EXPECT_LE(s.y, float(c.height)) << "at " << base.x << "," << base.z;
      }
    }
    EXPECT_GT(seen, 50) << "the tornado was hardly seen";
  }
}

TEST(TableEffects, HeadlessRunsSkipTheParticles) {
  Game g(false);
  g.app->scene().gm->GoTornado();
  g.app->engine().runSeconds(10.0);
  EXPECT_FALSE(g.app->scene().effects->tornadoActive());
  EXPECT_EQ(g.app->engine().particles().liveCount(), 0u);
}

}  // namespace
}  // namespace tv
