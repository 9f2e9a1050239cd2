#pragma once
// Fixtures of the table's tests: the game-state object with the components
// the rules call out to, all recording, and the real scene with its zones,
// harvester and walls but without the start pile, so each test lays out the
// pieces it needs.
#include <gtest/gtest.h>

#include "support/event_recorder.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scene.h"
#include "engine/engine.h"
#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "presentation/audio.h"
#include "presentation/screen_effects.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "table/effect_templates.h"
#include "table/exp_control.h"
#include "table/game_manager.h"
#include "table/piece.h"
#include "table/piece_kinds.h"
#include "table/pieces.h"
#include "table/trebbia.h"
#include "world/fulmine.h"
#include "world/tornado.h"

namespace tv::tabletest {

using TempDir = tv::test::TempDir;

inline EngineConfig seeded(std::uint64_t seed) {
  EngineConfig c;
  c.seed = seed;
  return c;
}

// GameManager with the sound player, banners, quests, services, cloud and
// save system on its main object, as in the scene, every call recorded.
struct Rig {
  TempDir dir;
  Engine engine;
  GameManager* gm = nullptr;
  SaveGameSystem* sgs = nullptr;
  CloudSaveGame* cloud = nullptr;
  audio* sound = nullptr;
  DailyQuest* dq = nullptr;
  ScreenEffects* sceff = nullptr;
  Game_Services* services = nullptr;
  Trebbia* trebbia = nullptr;  // a harvester without colliders, for the sweep requests

  test::EventRecorder events{engine};

  explicit Rig(std::uint64_t seed = 1) : engine(seeded(seed)) {
    engine.log().setStderr(false);
    engine.platform().setDataDir(dir.path.string());
    registerPieceTemplates(engine);
    registerEffectTemplates(engine);
    registerTornadoTemplate(engine);
    registerFulmineTemplate(engine);
    GameObject& main = engine.create("GameManager");
    gm = &main.add<GameManager>();
    sgs = &main.add<SaveGameSystem>();
    cloud = &main.add<CloudSaveGame>();
    main.add<ExpControl>();
    sound = &main.add<audio>();
    dq = &main.add<DailyQuest>();
    GameObject& hud = engine.create("HUD");
    sceff = &hud.add<ScreenEffects>();
    services = &engine.create("Services").add<Game_Services>();
    GameObject& h = engine.create("Trebbia");
    h.setPosition(Vec3(-10, 0, 0));  // mid-stroke: it stands until a sweep is asked for
    trebbia = &h.add<Trebbia>();
    Scene s;
    s.gm = gm;
    s.sgs = sgs;
    s.cloud = cloud;
    s.sound = sound;
    s.dq = dq;
    s.sceff = sceff;
    s.services = services;
    s.trebbia = trebbia;
    wireScene(engine, s);
    engine.finishCreation();
    engine.runStartHandlers();
    events.clear();
  }

  void clearLogs() { events.clear(); }
  // The game services' requests, as calls.
  std::vector<std::string> serviceCalls() const { return events.calls(EventSource::Services); }
  // The daily-quest goals reported, as "SetGoal(type,exp,quantity)".
  std::vector<std::string> goals() const {
    std::vector<std::string> out;
    for (const auto& e : events.entries)
      if (e.event == GameEvent::SetGoal) out.push_back("SetGoal(" + e.text + ")");
    return out;
  }
  GameObject* spawn(const std::string& name, Vec3 at = Vec3(0, 50, 0), Vec3 rot = Vec3(0)) {
    return engine.instantiate(name.rfind("Prefabs/", 0) == 0 || engine.hasTemplate(name) ? name : "Prefabs/" + name, at,
                              rot);
  }
};

// The scene as the game builds it, by default without the start pile.
struct TableScene {
  TempDir dir;
  Engine engine;
  Scene scene;

  enum class Pile { None, Start };
  test::EventRecorder events{engine};

  explicit TableScene(std::uint64_t seed = 1, Pile pile = Pile::None) : engine(seeded(seed)) {
    engine.log().setStderr(false);
    engine.platform().setDataDir(dir.path.string());
    scene = buildScene(engine);
    if (pile == Pile::None) {
      engine.destroy(*scene.startCoin);
      scene.startCoin = nullptr;
      scene.gm->StartCoin = nullptr;
    }
    engine.runStartHandlers();
  }
  GameManager& gm() { return *scene.gm; }
  GameObject* spawn(const std::string& name, Vec3 at, Vec3 rot = Vec3(0)) {
    return engine.instantiate(engine.hasTemplate(name) ? name : "Prefabs/" + name, at, rot);
  }
  // The object with this id, while it has not been destroyed.
  GameObject* live(std::uint64_t id) {
    for (auto& o : engine.objects())
      if (o->id() == id && !o->destroyed()) return o.get();
    return nullptr;
  }
  std::int64_t counter(const char* name) {
    auto it = engine.counters.find(name);
    return it == engine.counters.end() ? 0 : it->second;
  }
  std::size_t piecesOnTable() {
    std::size_t n = 0;
    for (const PieceKind& k : kPieceKinds) n += engine.countWithTag(k.tag);
    return n;
  }
  // Every piece that entered is on the table, collected, lost or removed.
  void expectAccounted() {
    EXPECT_EQ(counter(kEntered),
              std::int64_t(piecesOnTable()) + counter(kCollected) + counter(kLost) + counter(kRemoved));
  }
};

}  // namespace tv::tabletest
