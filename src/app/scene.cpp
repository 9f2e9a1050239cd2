#include "app/scene.h"

#include <initializer_list>

#include "app/farm_scene.h"
#include "engine/engine.h"
#include "persistence/cloud_save_game.h"
#include "persistence/save_game_system.h"
#include "presentation/audio.h"
#include "presentation/payoff.h"
#include "presentation/screen_effects.h"
#include "presentation/table_effects.h"
#include "presentation/text_manager.h"
#include "presentation/view_framing.h"
#include "progression/daily_quest.h"
#include "progression/game_services.h"
#include "progression/prizes_info.h"
#include "progression/rate_request.h"
#include "services/ads.h"
#include "services/tillvane_notifications.h"
#include "table/effect_templates.h"
#include "table/exp_control.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"
#include "table/lost_trigger.h"
#include "table/pieces.h"
#include "table/trebbia.h"
#include "table/trigger_cosa_cade.h"
#include "table/win_trigger.h"
#include "world/car_ai.h"
#include "world/fulmine.h"
#include "world/mulino_a_vento.h"
#include "world/snow.h"
#include "world/tornado.h"

namespace tv {

namespace {

namespace L = layout;

ShapeDef boxShape(Vec3 half, Vec3 offset = Vec3(0.0f)) {
  ShapeDef s;
  s.kind = ShapeDef::Kind::Box;
  s.size = half;
  s.offset = offset;
  return s;
}

GameObject& staticBox(Engine& e, const char* name, Vec3 centre, Vec3 half, const char* mesh) {
  GameObject& o = e.create(name);
  o.setPosition(centre);
  BodyDef d;
  d.type = BodyType::Static;
  d.friction = 0.5f;
  d.restitution = 0.1f;
  d.shapes = {boxShape(half)};
  e.physics().createBody(o, d);
  o.visual.mesh = mesh;
  o.visual.scale = half * 2.0f;
  return o;
}

GameObject& zone(Engine& e, const char* name, std::vector<ShapeDef> shapes, Vec3 position = Vec3(0.0f)) {
  GameObject& o = e.create(name);
  o.setPosition(position);
  BodyDef d;
  d.type = BodyType::Static;
  d.trigger = true;
  d.shapes = std::move(shapes);
  e.physics().createBody(o, d);
  return o;
}

// A box zone whose object sits at its centre: the console's `tap` aims at the
// tap surface's height through its position.
GameObject& zone(Engine& e, const char* name, Vec3 centre, Vec3 half) {
  return zone(e, name, {boxShape(half)}, centre);
}

GameObject& kinematicBox(Engine& e, const char* name, GameObject* parent, Vec3 localPos, Vec3 half) {
  GameObject& o = e.create(name, parent);
  o.setLocalPosition(localPos);
  BodyDef d;
  d.type = BodyType::Kinematic;
  d.friction = 0.3f;
  d.restitution = 0.0f;
  d.shapes = {boxShape(half)};
  e.physics().createBody(o, d);
  return o;
}

void buildTable(Engine& e, Scene& s) {
  const float length = L::kFrontX - L::kBackX;
  const float half = L::kTopThickness / 2;
  s.table = &staticBox(e, "Table", Vec3((L::kFrontX + L::kBackX) / 2, L::kTopY - half, 0),
                       Vec3(length / 2, half, L::kHalfWidth), "table");
  // A bar above the harvester's deck scrapes off coins that land on it as it
  // drives back, as on a real pusher.
  staticBox(e, "DeckScraper", Vec3(L::kScraperX, 1.59f, 0), Vec3(0.3f, 0.75f, L::kHalfWidth), "scraper");
  // Along the harvester's channel the sides are railed, as on a real pusher:
  // pieces are lost over the sides only where the pile lies ahead of it.
  const float railHalf = (L::kRailEndX - L::kBackX) / 2;
  staticBox(e, "RailLeft", Vec3(L::kBackX + railHalf, 0.6f, -(L::kHalfWidth + 0.1f)), Vec3(railHalf, 0.6f, 0.1f),
            "rail");
  staticBox(e, "RailRight", Vec3(L::kBackX + railHalf, 0.6f, L::kHalfWidth + 0.1f), Vec3(railHalf, 0.6f, 0.1f), "rail");
  // Behind the harvester: nothing may slide off the back.
  staticBox(e, "BackWall", Vec3(L::kBackX + 0.25f, 1.5f, 0), Vec3(0.25f, 1.5f, L::kHalfWidth), "backwall");
}

void buildHarvester(Engine& e, Scene& s) {
  GameObject& h = e.create("Trebbia");
  h.setPosition(Vec3(L::kHarvesterStartX, 0, 0));
  h.visual.mesh = "harvester";
  s.harvester = &h;
  s.trebbia = &h.add<Trebbia>();
  // The blade: low and wide, its bottom just below the table top so coins
  // cannot slip under it.
  GameObject& c1 = kinematicBox(e, "Collider1", &h, Vec3(L::kBladeReach - 2.0f, 0.55f - L::kBladeDepth, 0),
                                Vec3(2.0f, 0.55f, L::kHalfWidth - 0.05f));
  // The body above the blade, which stops pieces piled high.
  GameObject& c2 = kinematicBox(e, "Collider2", &h, Vec3(-2.5f, 1.6f, 0), Vec3(2.0f, 0.5f, L::kHalfWidth - 0.05f));
  c1.setTag("NotDestroy");
  c2.setTag("NotDestroy");
  GameObject& reel = e.create("Lama", &h);
  // Low in the header's mouth: anything above the deck scraper's lower edge
  // would pass through the scraper on every stroke.
  reel.setLocalPosition(Vec3(L::kBladeReach - 0.6f, 0.45f, 0));
  reel.visual.mesh = "reel";
  GameObject& l1 = e.create("Lampeggiante", &h);
  l1.setLocalPosition(Vec3(-2.5f, 2.5f, 1.0f));
  l1.visual.mesh = "beacon";
  GameObject& l2 = e.create("Lampeggiante2", &h);
  l2.setLocalPosition(Vec3(-2.5f, 2.5f, -1.0f));
  l2.visual.mesh = "beacon";
  l1.setActive(false);
  l2.setActive(false);
  Trebbia& t = *s.trebbia;
  t.Collider1 = &c1;
  t.Collider2 = &c2;
  t.Lama = &reel;
  t.Lampeggiante = &l1;
  t.Lampeggiante2 = &l2;
}

void buildWalls(Engine& e, Scene& s, float downY) {
  // Kinematic so that rising walls push what they meet; the object's y is
  // the wall height the rules test (0 = up): the wall stands 1.4 above it.
  auto wall = [&](const char* name, float z) -> GameObject& {
    GameObject& w = e.create(name);
    w.setPosition(Vec3((L::kBackX + L::kFrontX) / 2, downY, z));
    BodyDef d;
    d.type = BodyType::Kinematic;
    d.shapes = {boxShape(Vec3((L::kFrontX - L::kBackX) / 2, 2.0f, 0.2f), Vec3(0, -0.6f, 0))};
    e.physics().createBody(w, d);
    w.setTag("NotDestroy");
    w.visual.mesh = "wall";
    return w;
  };
  // Their inner faces stand just clear of the table's edge: touching the
  // collection zone, which reaches under the front edge across the table's
  // width, would have it destroy them as they move.
  s.wallLeft = &wall("MurettoS", -L::kWallZ);
  s.wallRight = &wall("MurettoD", L::kWallZ);
}

void buildZones(Engine& e, Scene& s) {
  // The zones never overlap, so a piece is handled by one of them (layout.h).
  const float hw = L::kHalfWidth, far = L::kZoneFar;
  const float under = L::kCollectUnderX, corner = L::kCollectCornerX;
  const float top = L::kZoneTopY, bottom = L::kZoneBottomY;
  auto region = [](float x0, float x1, float z0, float z1, float y0, float y1) {
    return boxShape(Vec3((x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2),
                    Vec3((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2));
  };
  auto front = [&](float y0, float y1) {
    return std::vector<ShapeDef>{region(under, far, -hw, hw, y0, y1), region(corner, far, -far, -hw, y0, y1),
                                 region(corner, far, hw, far, y0, y1)};
  };
  s.winZone = &zone(e, "WinZone", front(bottom, top));
  s.lostZoneLeft = &zone(e, "LostZoneLeft",
                         {region(-far, corner, -far, -hw, bottom, top), region(-far, under, -hw, 0.0f, bottom, top)});
  s.lostZoneRight = &zone(e, "LostZoneRight",
                          {region(-far, corner, hw, far, bottom, top), region(-far, under, 0.0f, hw, bottom, top)});
  s.fallZone = &zone(e, "FallZone", front(L::kFallZoneBottomY, L::kFallZoneTopY));
  s.tapSurface = &zone(e, "TapSurface", Vec3((L::kTapMinX + L::kTapMaxX) / 2, L::kTapY, 0),
                       Vec3((L::kTapMaxX - L::kTapMinX) / 2, 0.05f, L::kHalfWidth));
}

void buildStartPile(Engine& e, Scene& s) {
  GameObject& pile = e.create("StartCoin");
  s.startCoin = &pile;
  // Two staggered layers ahead of the harvester, resting already.
  int n = 0;
  for (int layer = 0; layer < 2; ++layer) {
    const float off = layer * 0.5f;
    for (float x = L::kStartPileBackX + off; x <= L::kStartPileFrontX; x += L::kStartPileSpacing)
      for (float z = -L::kStartPileHalfZ + off; z <= L::kStartPileHalfZ; z += L::kStartPileSpacing) {
        const float y = CoinShape::kHalfHeight + layer * (2 * CoinShape::kHalfHeight + 0.004f) + 0.002f;
        if (GameObject* c = e.instantiate("Prefabs/Coin", Vec3(x, y, z), Vec3(0.0f))) {
          c->setParent(&pile);
          ++n;
        }
      }
  }
  e.log().debug("start pile: {} coins", n);
}

}  // namespace

void wireScene(Engine& e, Scene& s, const SceneServices& platform) {
  if (GameManager* gm = s.gm) {
    gm->sgs = s.sgs;
    if (s.wallLeft) gm->MurettoS = s.wallLeft;
    if (s.wallRight) gm->MurettoD = s.wallRight;
    if (s.startCoin) gm->StartCoin = s.startCoin;
    gm->TrebbiaControl = s.trebbia;
    gm->Audio = s.sound;
    gm->tm = s.tm;
    gm->sceff = s.sceff;
    gm->Snow = s.snowFx;
    gm->NT = s.nt;
    gm->DQ = s.dq;
    gm->Services = s.services;
  }
  if (s.sgs) s.sgs->tm = s.tm;
  if (Trebbia* t = s.trebbia) {
    t->gm = s.gm;
    t->Audio = s.sound;
    t->sceff = s.sceff;
    t->Services = s.services;
  }
  if (FingerTrigger* f = s.finger) {
    f->gm = s.gm;
    f->tm = s.tm;
    f->TrebbiaControl = s.trebbia;
    f->Audio = s.sound;
    f->DQ = s.dq;
  }
  if (Payoff* pay = s.payoff) {
    pay->gm = s.gm;
    pay->ft = s.finger;
    pay->tm = s.tm;
    pay->trebbia = s.trebbia;
  }
  if (s.snowFx) s.snowFx->gm = s.gm;
  if (TextManager* tm = s.tm) {
    tm->gm = s.gm;
    tm->ft = s.finger;
    tm->Audio = s.sound;
    tm->pi = s.pi;
    tm->ads = s.ads;
  }
  if (Ads* ads = s.ads) {
    ads->gm = s.gm;
    ads->tm = s.tm;
    ads->Audio = s.sound;
    ads->finger = s.finger;
    ads->network = platform.ads;
    if (!platform.adGameId.empty()) ads->gameId = platform.adGameId;
  }
  if (s.nt) {
    s.nt->gm = s.gm;
    s.nt->DQ = s.dq;
    s.nt->scheduler = platform.reminders;
  }
  if (s.pi) {
    s.pi->tm = s.tm;
    s.pi->gm = s.gm;
  }
  if (s.dq) {
    s.dq->tm = s.tm;
    s.dq->Services = s.services;
  }
  if (s.services) {
    s.services->gm = s.gm;
    s.services->client = platform.gameServices;
  }
  if (s.cloud) {
    s.cloud->client = platform.gameServices;
    s.cloud->tm = s.tm;
  }
  if (s.rate) s.rate->review = platform.review;
  if (s.tm) s.tm->review = platform.review;
  if (s.sound) s.sound->CameraPos = &e.camera();
}

Scene buildScene(Engine& e, const SceneServices& platform) {
  registerPieceTemplates(e);
  registerEffectTemplates(e);
  registerTornadoTemplate(e);
  registerFulmineTemplate(e);
  Scene s;

  GameObject& main = e.create("GameManager");
  s.main = &main;
  s.gm = &main.add<GameManager>();
  s.sgs = &main.add<SaveGameSystem>();
  s.cloud = &main.add<CloudSaveGame>();
  s.expControl = &main.add<ExpControl>();
  s.sound = &main.add<audio>();
  s.snowFx = &main.add<snow>();
  s.dq = &main.add<DailyQuest>();

  GameObject& hud = e.create("HUD");
  s.tm = &hud.add<TextManager>();
  s.sceff = &hud.add<ScreenEffects>();
  s.pi = &hud.add<PrizesInfo>();
  s.payoff = &hud.add<Payoff>();
  s.effects = &hud.add<TableEffects>();
  GameObject& services = e.create("Services");
  s.services = &services.add<Game_Services>();
  s.ads = &services.add<Ads>();
  s.nt = &services.add<TillvaneNotifications>();
  s.rate = &services.add<RateRequest>();

  buildTable(e, s);
  buildHarvester(e, s);
  buildWalls(e, s, s.gm->WallDown);
  buildZones(e, s);
  buildStartPile(e, s);
  const FarmParts farm = buildFarm(e);
  s.farm = farm.farm;

  // The payoff's watchers see each piece before the zone pays it.
  for (GameObject* z : {s.winZone, s.lostZoneLeft, s.lostZoneRight}) {
    PayoffWatch& w = z->add<PayoffWatch>();
    w.payoff = s.payoff;
    w.lossZone = z != s.winZone;
  }
  s.winZone->add<WinTrigger>().gm = s.gm;
  s.lostZoneLeft->add<LostTrigger>().gm = s.gm;
  s.lostZoneRight->add<LostTrigger>().gm = s.gm;
  s.fallZone->add<TriggerCosaCade>().ADS = s.ads;
  s.finger = &s.tapSurface->add<FingerTrigger>();
  frameTable(e.camera());

  snow& sn = *s.snowFx;
  sn.snow1 = farm.snow1;
  sn.snow2 = farm.snow2;
  sn.InvernoObj = farm.winter;
  sn.NataleObj = farm.christmas;
  if (farm.car) {
    CarAI& car = farm.car->add<CarAI>();
    car.path = farm.path;
    car.wheelFL = PhysicsWheel{farm.wheels, farm.wheelFL};
    car.wheelFR = PhysicsWheel{farm.wheels, farm.wheelFR};
    s.car = &car;
  }
  MulinoAVento& mill = farm.windmill->add<MulinoAVento>();
  mill.Asta = farm.head;
  mill.Pale = farm.blades;
  s.windmill = &mill;

  wireScene(e, s, platform);
  e.finishCreation();
  return s;
}

}  // namespace tv
