#include "presentation/payoff.h"

#include <algorithm>

#include "engine/engine.h"
#include "presentation/text_manager.h"
#include "table/finger_trigger.h"
#include "table/game_manager.h"
#include "table/layout.h"
#include "table/piece_kinds.h"
#include "table/trebbia.h"

namespace tv {

namespace {

namespace L = layout;

// Prize tiers' colours: common green, rare silver, legendary gold.
glm::vec4 tierColour(int tier) {
  switch (tier) {
    case 3: return {1.0f, 0.82f, 0.25f, 1.0f};
    case 2: return {0.85f, 0.92f, 1.0f, 1.0f};
    default: return {0.55f, 0.95f, 0.45f, 1.0f};
  }
}

}  // namespace

void Payoff::add(PayoffEvent e) {
  e.at = engine().time().seconds();
  events.push_back(e);
  ++serial;
  while (events.size() > kKept) events.pop_front();
}

void Payoff::pieceArriving(GameObject& piece, bool lossZone) {
  if (!gm) return;
  resolve();
  pending_.active = true;
  pending_.lossZone = lossZone;
  pending_.where = piece.position();
  pending_.tag = piece.tag();
  pending_.coin = gm->Coin;
  pending_.exp = gm->Exp;
  pending_.level = gm->Livello;
}

// What the last piece paid: the zone's handler has run since it arrived.
void Payoff::resolve() {
  if (!pending_.active || !gm) return;
  pending_.active = false;
  const int coins = gm->Coin - pending_.coin;
  const int exp = gm->Exp - pending_.exp;
  if (coins <= 0 && exp <= 0) return;  // lost, or paid nothing
  PayoffEvent e;
  // Shown on the front edge, above where the piece went over it.
  e.where = Vec3(L::kFrontX, L::kTopY + 0.15f, std::clamp(pending_.where.z, -L::kHalfWidth, L::kHalfWidth));
  e.coins = std::max(0, coins);
  e.exp = std::max(0, exp);
  e.lost = pending_.lossZone;
  const PieceKind* kind = pieceKindByTag(pending_.tag);
  if (kind && kind->prizeKind >= 0) {
    e.kind = PayoffEvent::Kind::Prize;
    e.prizeKind = kind->prizeKind;
    e.tier = kind->prizeTier;
  }
  add(e);
  sparkle(e);
}

void Payoff::sparkle(const PayoffEvent& e) {
  ParticleSpec s;
  s.origin = e.where;
  s.originJitter = Vec3(0.1f, 0.05f, 0.35f);
  s.shape = ParticleShape::Star;
  s.blend = ParticleBlend::Additive;
  s.acceleration = Vec3(0.0f, -5.0f, 0.0f);
  s.upBias = 0.7f;
  if (e.kind == PayoffEvent::Kind::Prize) {
    s.count = 22 + 12 * e.tier;
    s.burstSpeed = 3.5f;
    s.life = 1.1f;
    s.lifeJitter = 0.3f;
    s.size = 0.55f;
    s.sizeEnd = 0.15f;
    s.colour = tierColour(e.tier);
  } else {
    s.count = 10;
    s.burstSpeed = 2.4f;
    s.life = 0.6f;
    s.lifeJitter = 0.3f;
    s.size = 0.42f;
    s.sizeEnd = 0.1f;
    s.colour = glm::vec4(1.0f, 0.86f, 0.35f, 1.0f);
  }
  engine().particles().emit(s);
}

void Payoff::celebrateLevel() {
  // Confetti over the pile and a ring of light running out over the table.
  const Vec3 centre((L::kDropX + L::kFrontX) / 2, L::kTopY + 2.5f, 0.0f);
  const glm::vec4 colours[] = {{1.0f, 0.3f, 0.3f, 1.0f},
                               {1.0f, 0.83f, 0.3f, 1.0f},
                               {0.3f, 0.82f, 1.0f, 1.0f},
                               {0.5f, 1.0f, 0.42f, 1.0f},
                               {1.0f, 0.48f, 0.84f, 1.0f}};
  for (const glm::vec4& c : colours) {
    ParticleSpec s;
    s.count = 28;
    s.origin = centre;
    s.burstSpeed = 8.0f;
    s.upBias = 0.55f;
    s.acceleration = Vec3(0.0f, -7.0f, 0.0f);
    s.life = 1.7f;
    s.lifeJitter = 0.3f;
    s.size = 0.3f;
    s.sizeEnd = 0.22f;
    s.colour = c;
    s.shape = ParticleShape::Streak;
    s.blend = ParticleBlend::Over;
    engine().particles().emit(s);
  }
  ParticleSpec ring;
  ring.origin = Vec3(centre.x, L::kTopY + 0.25f, 0.0f);
  ring.life = 0.9f;
  ring.size = 1.0f;
  ring.sizeEnd = 15.0f;
  ring.colour = glm::vec4(1.0f, 0.9f, 0.6f, 0.3f);
  ring.shape = ParticleShape::GroundRing;
  engine().particles().emit(ring);
}

void Payoff::watchLevel() {
  if (!gm) return;
  // A loaded game's level is where it starts, not a level-up.
  if (!gm->GameLoaded || lastLevel_ < 0 || gm->Livello < lastLevel_) {
    lastLevel_ = gm->Livello;
    return;
  }
  if (gm->Livello == lastLevel_) return;
  lastLevel_ = gm->Livello;
  PayoffEvent e;
  e.kind = PayoffEvent::Kind::LevelUp;
  e.level = gm->Livello;
  // Given a moment after the level-up, then the next one is drawn.
  e.reward = gm->PrizeTypeForLevel;
  add(e);
  celebrateLevel();
}

void Payoff::onStep(float) {
  resolve();
  watchLevel();
}

void Payoff::onFrame(float) {
  resolve();
  watchLevel();
}

void Payoff::pressed(const Vec2& screen, int purseBefore) {
  if (!gm || !ft || gm->Coin != purseBefore) return;  // a coin dropped
  // Only a press the tap surface took.
  const Ray ray = engine().camera().screenPointToRay(screen);
  const auto hit = engine().physics().raycast(ray.origin, ray.direction, engine().camera().farPlane * 10.0f, true);
  if (!hit || hit->object != &ft->gameObject()) return;
  if (tm && tm->GetStopControl()) return;  // a panel has the player
  PayoffEvent e;
  e.kind = PayoffEvent::Kind::Refused;
  e.where = Vec3(screen, 0.0f);
  // In the order the tap surface tests them.
  if (gm->Coin <= 0) {
    e.why = PayoffEvent::Why::PurseEmpty;
    e.wait = gm->nextCoinTime;
  } else if (trebbia && trebbia->fullMove) {
    e.why = PayoffEvent::Why::Sweeping;
  } else if (ft->GetMaxClick() <= 0) {
    e.why = PayoffEvent::Why::BudgetSpent;
    e.wait = ft->timeRecover;
  } else {
    return;
  }
  add(e);
}

void Payoff::reflect(Reflector& r) {
  TV_REFLECT_FIELDS(r, TV_PAYOFF_FIELDS);
}

}  // namespace tv
