// The standard pile scene, the one other engines' figures are measured on,
// through this engine with its default settings. Everything a run sees is
// fixed by the scene: its own seeded generator (mulberry32 from seed
// 7919 * seed + N) places the dropped coins and the put-back points bit for
// bit where the other harnesses place them, so only the engines differ.
//
// Table 16 x 12 (x, z), top at y = 0, front edge at x = +8. Coins dropped in
// layers (11 x 11, then 10 x 10 staggered, one every 8 steps), walls at the
// front and back while they drop and settle for 250 steps, then the walls go,
// every coin is woken and the pusher strokes its front face from -8 to +1
// and back at 2.25 units/s: 100 steps of warm-up, 400 measured. Coins whose
// centre is below y = -1 are put back at y = 3 in front of the pusher, at
// most 5 a step, never within 1.1 of one put back in the last 25 steps.
//
// Prints the same JSON keys as the other harnesses, then a "#EXTRA" line
// whose "state" is a hash of every coin's final pose, for checking replays.
// With a steps file, every measured step's time beside what it handled (the
// pusher's place and way, coins put back, the contacts and their churn), to
// see what the slow steps have in common.
#include "standard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "../common/contact_columns.h"

#include "engine/engine.h"

namespace pile {

namespace {

using tv::Vec3;

constexpr double kStep = 1.0 / 50.0;
constexpr float kTableHalfX = 8.0f, kTableHalfY = 0.25f, kTableHalfZ = 6.0f;
constexpr float kRadius = 0.5f, kHalfHeight = 0.06f;
constexpr float kPusherHalf[3] = {2.0f, 0.55f, 5.95f};
constexpr float kPusherCentreY = -0.3f + 0.55f;
constexpr double kFrontMin = -8.0, kFrontMax = 1.0, kSpeed = 2.25;
constexpr double kGrid = 1.1, kX0 = -3.5, kZ0 = -5.5, kX1 = 7.5;
constexpr int kCells = 11, kLayerSteps = 8;
constexpr double kLayerY0 = 0.4, kJitter = 0.02, kTilt = 0.05;
constexpr int kSettleSteps = 250, kWarmSteps = 100, kMeasureSteps = 400;
constexpr float kFallY = -1.0f, kSinkY = 0.03f, kThroughY = -0.3f, kPutBackY = 3.0f;
constexpr int kPutBackMax = 5, kPutBackRecent = 25, kPutBackTries = 10;
constexpr double kPutBackGap = 1.1;

// The scene's generator, as the other harnesses run it (32-bit wrapping).
class Mulberry32 {
 public:
  explicit Mulberry32(std::uint32_t seed) : a_(seed) {}
  double operator()() {
    a_ += 0x6D2B79F5u;
    std::uint32_t t = (a_ ^ (a_ >> 15)) * (1u | a_);
    t = (t + ((t ^ (t >> 7)) * (61u | t))) ^ t;
    return double(t ^ (t >> 14)) / 4294967296.0;
  }

 private:
  std::uint32_t a_;
};

// Front face of the pusher t seconds after it started: a triangle wave.
double frontAt(double t) {
  const double half = (kFrontMax - kFrontMin) / kSpeed;
  const double u = std::fmod(t, 2 * half);
  return kFrontMin + kSpeed * (u < half ? u : 2 * half - u);
}

struct Drop {
  int layer;
  Vec3 position;
  tv::Quat rotation;
};

// Per coin five draws: jitter x, y, z, the tilt's axis in the x/z plane and
// its angle.
std::vector<Drop> dropPositions(int n, Mulberry32& rand, double hh) {
  std::vector<Drop> out;
  for (int layer = 0; int(out.size()) < n; ++layer) {
    const int odd = layer & 1, cells = kCells - odd;
    const double y = kLayerY0 + (2 * hh + 0.02) * layer;
    for (int i = 0; i < cells && int(out.size()) < n; ++i) {
      for (int k = 0; k < cells && int(out.size()) < n; ++k) {
        const double jx = (rand() * 2 - 1) * kJitter, jy = (rand() * 2 - 1) * kJitter, jz = (rand() * 2 - 1) * kJitter;
        const double phi = rand() * 2 * M_PI, a = (rand() * 2 - 1) * kTilt, s = std::sin(a / 2);
        const double x = std::min(kX1, std::max(kX0, kX0 + (i + 0.5 * odd) * kGrid + jx));
        const double z = kZ0 + (k + 0.5 * odd) * kGrid + jz;
        out.push_back({layer, Vec3(float(x), float(y + jy), float(z)),
                       tv::Quat(float(std::cos(a / 2)), float(std::cos(phi) * s), 0.0f, float(std::sin(phi) * s))});
      }
    }
  }
  return out;
}

struct Summary {
  double mean = 0, p50 = 0, p99 = 0, max = 0;
};

Summary summarise(std::vector<double> v) {
  Summary s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= double(v.size());
  auto pct = [&](double p) {
    const auto i = std::size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(v.size() - 1, i)];
  };
  s.p50 = pct(0.5);
  s.p99 = pct(0.99);
  s.max = v.back();
  return s;
}

struct Coin {
  tv::GameObject* object = nullptr;
  bool pending = false, sunk = false, into = false, through = false;
  int putBackStep = -1;
};

class Scene {
 public:
  explicit Scene(const StandardOptions& o)
      : options_(o), rand_(std::uint32_t(7919u * std::uint32_t(o.seed) + std::uint32_t(o.pieces))), engine_(config(o)) {
    box("Table", Vec3(kTableHalfX, kTableHalfY, kTableHalfZ), Vec3(0.0f, -kTableHalfY, 0.0f));
    walls_.push_back(&box("Wall", Vec3(0.1f, 3.0f, 6.2f), Vec3(8.1f, 3.0f, 0.0f)));
    walls_.push_back(&box("Wall", Vec3(0.1f, 3.0f, 6.2f), Vec3(-8.1f, 3.0f, 0.0f)));
    pusher_ = &engine_.create("Pusher");
    pusher_->setPosition(pusherCentre());
    tv::BodyDef def;
    def.type = tv::BodyType::Kinematic;
    def.shapes.push_back({tv::ShapeDef::Kind::Box, Vec3(kPusherHalf[0], kPusherHalf[1], kPusherHalf[2])});
    engine_.physics().createBody(*pusher_, def);
  }

  void run() {
    const std::vector<Drop> drops = dropPositions(options_.pieces, rand_, kHalfHeight);
    layers_ = drops.back().layer + 1;
    std::size_t next = 0;
    for (int layer = 0; layer < layers_; ++layer) {
      for (; next < drops.size() && drops[next].layer == layer; ++next) addCoin(drops[next]);
      for (int s = 0; s < kLayerSteps; ++s) dropTimes_.push_back(step(false));
    }
    for (int s = 0; s < kSettleSteps; ++s) settleTimes_.push_back(step(false));
    for (const Coin& c : coins_)
      if (!c.object->body()->sleeping()) ++awakeSettleEnd_;
    for (tv::GameObject* w : walls_) w->body()->setEnabled(false);
    for (const Coin& c : coins_) c.object->body()->wake();
    moving_ = true;
    for (int s = 0; s < kWarmSteps; ++s) step(false);
    for (int s = 0; s < kMeasureSteps; ++s) times_.push_back(step(true));
    writeSteps();
  }

  void print() {
    const tv::PhysicsSettings& ps = engine_.physics().settings();
    const Summary t = summarise(times_);
    double awake = 0;
    for (int a : awake_) awake += a;
    awake /= double(std::max<std::size_t>(1, awake_.size()));
    auto count = [&](bool Coin::*flag) {
      return std::count_if(coins_.begin(), coins_.end(), [flag](const Coin& c) { return c.*flag; });
    };
    std::printf(
        "{\"engine\":\"tillvane (Bullet 3 collision, own coin contacts and solver, float, %d "
        "thread%s)\",\"settings\":\"defaults: %d substeps x %d iterations%s%s\",\"pieces\":%d,"
        "\"substeps\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,\"awake\":%.1f,\"sunk\":%td,"
        "\"into_pusher\":%td,\"through_table\":%td,\"fell\":%d}\n",
        ps.threads, ps.threads == 1 ? "" : "s", ps.substeps, ps.solverIterations,
        ps.compactSolver ? "" : ", Bullet's solver", ps.flatPasses ? "" : ", Bullet's passes", options_.pieces,
        ps.substeps, t.mean, t.p99, awake, count(&Coin::sunk), count(&Coin::into), count(&Coin::through), fellWindow_);
    std::printf(
        "#EXTRA {\"seed\":%llu,\"layers\":%d,\"max_ms\":%.3f,\"p50_ms\":%.3f,\"drop_mean_ms\":%.3f,"
        "\"settle_mean_ms\":%.3f,\"awake_settle_end\":%d,\"fell_before_window\":%d,"
        "\"min_centre_y_on_table\":%.4f,\"pending_end\":%td,\"state\":\"%016llx\"}\n",
        static_cast<unsigned long long>(options_.seed), layers_, t.max, t.p50, summarise(dropTimes_).mean,
        summarise(settleTimes_).mean, awakeSettleEnd_, fellBefore_, double(minY_), count(&Coin::pending),
        static_cast<unsigned long long>(stateHash()));
  }

 private:
  // Every coin's pose at the end, bit for bit: two runs that print the same
  // hash replayed each other exactly.
  std::uint64_t stateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float v) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
    };
    for (const Coin& c : coins_) {
      const Vec3 p = c.object->position();
      const tv::Quat q = c.object->rotation();
      for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(v);
    }
    return h;
  }

  static tv::EngineConfig config(const StandardOptions& o) {
    tv::EngineConfig c;
    c.seed = o.seed;
    c.physics = o.physics;
    return c;
  }

  tv::GameObject& box(const char* name, const Vec3& half, const Vec3& at) {
    tv::GameObject& o = engine_.create(name);
    o.setPosition(at);
    tv::BodyDef def;
    def.type = tv::BodyType::Static;
    def.shapes.push_back({tv::ShapeDef::Kind::Box, half});
    engine_.physics().createBody(o, def);
    return o;
  }

  // The game's coin: dropped from height, so swept collision is on.
  void addCoin(const Drop& d) {
    tv::GameObject& o = engine_.create("Coin");
    o.setPosition(d.position);
    o.setRotation(d.rotation);
    tv::BodyDef def;
    def.mass = 1.0f;
    def.friction = 0.5f;
    def.restitution = 0.1f;
    def.continuous = true;
    def.shapes.push_back({tv::ShapeDef::Kind::Cylinder, Vec3(kRadius, kHalfHeight, kRadius)});
    engine_.physics().createBody(o, def);
    coins_.push_back(Coin{&o});
  }

  Vec3 pusherCentre() const { return Vec3(float(front_) - kPusherHalf[0], kPusherCentreY, 0.0f); }

  // One game step, timed whole (the pusher's target included); what the
  // bench reads and puts back afterwards is not.
  double step(bool measuring) {
    const double before = front_;
    const auto t0 = std::chrono::steady_clock::now();
    if (moving_) {
      front_ = frontAt(double(stepsMoved_ + 1) * kStep);
      pusher_->setPosition(pusherCentre());
    }
    engine_.runSteps(1);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (moving_) ++stepsMoved_;
    inspect(measuring);
    const int back = putBack();
    if (measuring && !options_.stepsFile.empty()) record(ms, front_ - before, back);
    ++stepNo_;
    return ms;
  }

  struct StepRecord {
    int step;
    double ms, front, way;
    int putBack, awake;
    tv::ContactCounts counts;
  };

  void record(double ms, double moved, int back) {
    const tv::ContactCounts c = engine_.physics().contactCounts();
    steps_.push_back({stepNo_, ms, front_,
                      moved > 0   ? 1.0
                      : moved < 0 ? -1.0
                                  : 0.0,
                      back, awake_.empty() ? 0 : awake_.back(), c});
  }

  void writeSteps() const {
    if (options_.stepsFile.empty()) return;
    std::FILE* f = std::fopen(options_.stepsFile.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "standard: cannot write %s\n", options_.stepsFile.c_str());
      return;
    }
    std::fprintf(f, "step\tms\tfront\tway\tput_back\tawake\t%s\n", tv::bench::kContactColumns);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      const StepRecord& r = steps_[i];
      std::fprintf(f, "%d\t%.3f\t%.3f\t%+.0f\t%d\t%d\t", r.step, r.ms, r.front, r.way, r.putBack, r.awake);
      tv::bench::printContactColumns(f, r.counts, i > 0 ? steps_[i - 1].counts : tv::ContactCounts{});
      std::fputc('\n', f);
    }
    std::fclose(f);
  }

  void inspect(bool measuring) {
    int awake = 0;
    const Vec3 pc = pusherCentre();
    for (Coin& c : coins_) {
      const Vec3 p = c.object->position();
      if (p.y < kFallY && !c.pending) {
        c.pending = true;
        ++(measuring ? fellWindow_ : fellBefore_);
      }
      if (!measuring) continue;
      if (!c.object->body()->sleeping()) ++awake;
      if (std::abs(p.x) <= kTableHalfX && std::abs(p.z) <= kTableHalfZ) {
        if (p.y < minY_ && p.y > kFallY) minY_ = p.y;
        if (p.y < kSinkY && !c.sunk) report(c, "sunk", p);
        if (p.y < kThroughY && !c.through) report(c, "through the table", p);
        if (p.y < kSinkY) c.sunk = true;
        if (p.y < kThroughY) c.through = true;
      }
      if (std::abs(p.x - pc.x) < kPusherHalf[0] && std::abs(p.y - pc.y) < kPusherHalf[1] &&
          std::abs(p.z) < kPusherHalf[2])
        c.into = true;
    }
    if (measuring) awake_.push_back(awake);
  }

  void report(const Coin& c, const char* what, const Vec3& p) const {
    if (!options_.verbose) return;
    const Vec3 v = c.object->body()->velocity();
    std::fprintf(stderr,
                 "standard: step %d coin %td %s at (%.3f, %.3f, %.3f) moving (%.2f, %.2f, %.2f), "
                 "last put back at step %d, pusher front %.2f\n",
                 stepNo_, &c - coins_.data(), what, p.x, p.y, p.z, v.x, v.y, v.z, c.putBackStep, front_);
  }

  // Returns how many coins it put back.
  int putBack() {
    while (!recent_.empty() && recent_.front().step <= stepNo_ - kPutBackRecent) recent_.pop_front();
    int spawned = 0;
    for (Coin& c : coins_) {
      if (!c.pending) continue;
      if (spawned >= kPutBackMax) break;
      const double x0 = front_ + kRadius + 0.1;
      bool ok = false;
      double x = 0, z = 0;
      for (int tr = 0; tr < kPutBackTries && !ok; ++tr) {
        x = x0 + rand_() * (kX1 - x0);
        z = kZ0 + rand_() * (-2 * kZ0);
        ok = std::all_of(recent_.begin(), recent_.end(),
                         [&](const Recent& r) { return std::hypot(r.x - x, r.z - z) >= kPutBackGap; });
      }
      if (!ok) break;
      recent_.push_back({x, z, stepNo_});
      c.object->setPosition(Vec3(float(x), kPutBackY, float(z)));
      c.object->setRotation(tv::identityQuat());
      c.object->body()->setVelocity(Vec3(0.0f));
      c.object->body()->setAngularVelocity(Vec3(0.0f));
      c.object->body()->wake();
      c.pending = false;
      c.putBackStep = stepNo_;
      ++spawned;
    }
    return spawned;
  }

  struct Recent {
    double x, z;
    int step;
  };

  StandardOptions options_;
  Mulberry32 rand_;
  tv::Engine engine_;
  std::vector<tv::GameObject*> walls_;
  tv::GameObject* pusher_ = nullptr;
  std::vector<Coin> coins_;
  std::deque<Recent> recent_;
  double front_ = kFrontMin;
  bool moving_ = false;
  int stepsMoved_ = 0, stepNo_ = 0, layers_ = 0;
  int fellWindow_ = 0, fellBefore_ = 0, awakeSettleEnd_ = 0;
  float minY_ = 1e9f;
  std::vector<double> times_, dropTimes_, settleTimes_;
  std::vector<int> awake_;
  std::vector<StepRecord> steps_;
};

}  // namespace

void runStandard(const StandardOptions& options) {
  Scene scene(options);
  scene.run();
  scene.print();
}

}  // namespace pile
