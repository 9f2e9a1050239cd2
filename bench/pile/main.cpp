// The bench's own pile: N thin coins dropped in layers on a 16 x 12 table, left
// to settle for 5 s, then pushed by a kinematic box stroking 9 units at
// 2.25 units/s (100 steps of warm-up, 400 measured). Prints one JSON line:
// the cost of the physics world's 1/50 s step over the measured steps, and
// the faults seen over the whole run (settling included): coins sunk into
// the table (centre below y = 0.03), inside the pusher, through the table
// (centre below y = -0.3). Over the table means a coin radius inside its
// edges, where a coin cannot be tipping over one. Coins falling below y = -1
// are put back in front of the pusher, at most 5 a step, so N stay in play;
// while they wait they are out of play and not inspected.
//
//   pile [--pieces N] [--seed S] [--substeps K] [--iterations I] [--search-every E]
//        [--kept-iterations I] [--threads T]
//        [--collision-half-height H] [--contact-threshold T] [--broadphase-margin M]
//        [--broadphase-lead L] [--no-ccd]
//        [--one-friction-direction] [--deep-overlap-recovery R] [--verbose] [--rest]
//        [--bullet-solver] [--bullet-passes] [--standard [--steps FILE]] [--small-pages]
//
// --rest drops 300 coins in 9 x 7 layers on the table, with no pusher, and
// prints when the whole pile first sleeps (null if not within 20 s) and how
// many coins left the table or sank into it: what a change to the contacts
// does to a settling pile, over as many seeds as it takes.
//
// --search-every E searches for contacts in every E-th substep only; the
// substeps between move the points found with the bodies, and solve them
// with --kept-iterations I (the same as --iterations by default).
//
// --standard runs the standard pile scene instead (standard.cpp), the one
// other engines are measured on, with the same keys in its JSON line; of the
// flags above it takes --pieces, --seed, --verbose and the physics settings.
// --steps FILE writes one tab-separated line per measured step there: its
// time, the pusher's front and way (+1 forward, -1 back), coins put back,
// awake coins, the broadphase's pairs, those touching, contact points,
// islands, and the pairs, manifolds and heap allocations made and freed.
//
// --small-pages leaves the heap on the kernel's small pages, as it is
// without the large pages the game asks for (engine/large_pages.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/large_pages.h"
#include "standard.h"

namespace {

using tv::Vec3;

constexpr float kStep = 0.02f;
constexpr float kCoinRadius = 0.5f;
constexpr float kCoinHalfHeight = 0.06f;  // the visible coin
constexpr float kTableHalfX = 8.0f;
constexpr float kTableHalfZ = 6.0f;
constexpr float kPusherHalf[3] = {2.0f, 0.55f, 5.95f};
constexpr float kPusherBottom = -0.3f;
constexpr float kPusherBack = -8.0f;  // front face x at the back end of the stroke
constexpr float kPusherFront = 1.0f;  // and at the front end
constexpr float kPusherSpeed = 2.25f;
constexpr int kSettleSteps = 250;
constexpr int kWarmupSteps = 100;
constexpr int kMeasuredSteps = 400;
constexpr int kPutBackPerStep = 5;

struct Options {
  int pieces = 1000;
  std::uint64_t seed = 1;
  tv::PhysicsSettings physics;
  float collisionHalfHeight = kCoinHalfHeight;
  bool continuous = true;
  bool verbose = false;
  bool rest = false;
  bool standard = false;
  std::string stepsFile;
  bool largePages = true;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--no-ccd") {
      o.continuous = false;
    } else if (a == "--one-friction-direction") {
      o.physics.twoFrictionDirections = false;
    } else if (a == "--deep-overlap-recovery" && hasValue) {
      o.physics.deepOverlapRecovery = float(std::atof(argv[++i]));
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--bullet-solver") {
      o.physics.compactSolver = false;
    } else if (a == "--bullet-passes") {
      o.physics.flatPasses = false;
    } else if (a == "--rest") {
      o.rest = true;
    } else if (a == "--small-pages") {
      o.largePages = false;
    } else if (a == "--standard") {
      o.standard = true;
    } else if (a == "--steps" && hasValue) {
      o.stepsFile = argv[++i];
    } else if (a == "--pieces" && hasValue) {
      o.pieces = std::atoi(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--substeps" && hasValue) {
      o.physics.substeps = std::atoi(argv[++i]);
    } else if (a == "--threads" && hasValue) {
      o.physics.threads = std::atoi(argv[++i]);
    } else if (a == "--iterations" && hasValue) {
      o.physics.solverIterations = std::atoi(argv[++i]);
    } else if (a == "--search-every" && hasValue) {
      o.physics.contactSearchEvery = std::atoi(argv[++i]);
    } else if (a == "--kept-iterations" && hasValue) {
      o.physics.keptContactIterations = std::atoi(argv[++i]);
    } else if (a == "--broadphase-margin" && hasValue) {
      o.physics.broadphaseMargin = float(std::atof(argv[++i]));
    } else if (a == "--broadphase-lead" && hasValue) {
      o.physics.broadphaseLead = float(std::atof(argv[++i]));
    } else if (a == "--contact-threshold" && hasValue) {
      o.physics.contactThreshold = float(std::atof(argv[++i]));
    } else if (a == "--collision-half-height" && hasValue) {
      o.collisionHalfHeight = float(std::atof(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: pile [--pieces N] [--seed S] [--substeps K] [--iterations I] [--search-every E] "
                   "[--kept-iterations I] "
                   "[--threads T] [--collision-half-height H] [--contact-threshold T] [--broadphase-margin M] "
                   "[--broadphase-lead L] [--no-ccd] [--one-friction-direction] [--deep-overlap-recovery R] "
                   "[--verbose] [--rest] "
                   "[--bullet-solver] [--bullet-passes] [--standard [--steps FILE]] [--small-pages]\n");
      return false;
    }
  }
  return o.pieces > 0;
}

tv::EngineConfig config(const Options& o) {
  tv::EngineConfig c;
  c.seed = o.seed;
  c.physics = o.physics;
  c.physics.worldMin = Vec3(-50.0f);
  c.physics.worldMax = Vec3(50.0f);
  return c;
}

void addTable(tv::Engine& engine) {
  tv::GameObject& table = engine.create("Table");
  table.setPosition(Vec3(0.0f, -0.25f, 0.0f));
  tv::BodyDef def;
  def.type = tv::BodyType::Static;
  def.shapes.push_back({tv::ShapeDef::Kind::Box, Vec3(kTableHalfX, 0.25f, kTableHalfZ)});
  engine.physics().createBody(table, def);
}

tv::BodyDef coinDef(const Options& o) {
  tv::BodyDef def;
  def.mass = 1.0f;
  def.friction = 0.5f;
  def.restitution = 0.1f;
  def.continuous = o.continuous;
  def.shapes.push_back({tv::ShapeDef::Kind::Cylinder, Vec3(kCoinRadius, o.collisionHalfHeight, 0.0f)});
  return def;
}

tv::Quat randomTilt(tv::Random& r) {
  return tv::eulerToQuat(Vec3(r.rangeFloat(-15.0f, 15.0f), r.rangeFloat(0.0f, 360.0f), r.rangeFloat(-15.0f, 15.0f)));
}

// 300 coins in layers of 9 x 7 a little over a coin apart around the table's
// centre, each layer 0.3 higher, left alone until the pile sleeps.
void runRest(const Options& o) {
  constexpr int kCoins = 300, kCols = 9, kRows = 7, kMaxSteps = 1000;
  tv::Engine engine(config(o));
  addTable(engine);
  tv::Random& r = engine.random();
  const tv::BodyDef def = coinDef(o);
  std::vector<tv::GameObject*> coins;
  for (int i = 0; i < kCoins; ++i) {
    const int cell = i % (kCols * kRows);
    const float x = 1.1f * (float(cell % kCols) - 0.5f * float(kCols - 1));
    const float z = 1.1f * (float(cell / kCols) - 0.5f * float(kRows - 1));
    const Vec3 jitter(r.rangeFloat(-0.25f, 0.25f), 0.0f, r.rangeFloat(-0.25f, 0.25f));
    tv::GameObject& coin = engine.create("Coin");
    coin.setPosition(Vec3(x, 0.3f + 0.3f * float(i / (kCols * kRows)), z) + jitter);
    coin.setRotation(randomTilt(r));
    engine.physics().createBody(coin, def);
    coins.push_back(&coin);
  }
  int restStep = -1;
  for (int step = 1; step <= kMaxSteps && restStep < 0; ++step) {
    engine.runSteps(1);
    if (engine.physics().stats().awake == 0) restStep = step;
  }
  int left = 0, sunk = 0;
  for (tv::GameObject* c : coins) {
    const Vec3 p = c->position();
    if (std::abs(p.x) >= kTableHalfX || std::abs(p.z) >= kTableHalfZ)
      ++left;
    else if (p.y < kCoinHalfHeight * 0.5f)
      ++sunk;
  }
  if (restStep < 0)
    std::printf("{\"rest_s\":null,\"left_table\":%d,\"sunk\":%d}\n", left, sunk);
  else
    std::printf("{\"rest_s\":%.2f,\"left_table\":%d,\"sunk\":%d}\n", float(restStep) * kStep, left, sunk);
}

class Pile {
 public:
  explicit Pile(const Options& o) : options_(o), engine_(config(o)) {
    buildTable();
    buildPusher();
    dropCoins();
  }

  void run() {
    for (int i = 0; i < kSettleSteps; ++i) step(false);
    for (int i = 0; i < kWarmupSteps; ++i) step(true);
    for (int i = 0; i < kMeasuredSteps; ++i) {
      step(true);
      times_.push_back(engine_.lastWorldSeconds() * 1000.0);
    }
  }

  void print() {
    std::vector<double> t = times_;
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t) sum += v;
    const double mean = sum / double(t.size());
    const std::size_t p99 = std::size_t(std::ceil(0.99 * double(t.size()))) - 1;
    std::printf(
        "{\"pieces\":%d,\"substeps\":%d,\"threads\":%d,\"mean_ms\":%.2f,\"p99_ms\":%.2f,\"awake\":%d,"
        "\"sunk\":%zu,\"into_pusher\":%zu,\"through_table\":%zu,\"fell\":%d}\n",
        options_.pieces, engine_.physics().settings().substeps, engine_.physics().settings().threads, mean, t[p99],
        engine_.physics().stats().awake, sunk_.size(), intoPusher_.size(), through_.size(), fell_);
    std::fprintf(stderr, "pile: lowest centre over the table %.3f at step %d of %d\n", lowest_, lowestStep_, steps_);
  }

 private:
  void buildTable() { addTable(engine_); }

  void buildPusher() {
    pusher_ = &engine_.create("Pusher");
    pusher_->setPosition(pusherCentre());
    tv::BodyDef def;
    def.type = tv::BodyType::Kinematic;
    def.shapes.push_back({tv::ShapeDef::Kind::Box, Vec3(kPusherHalf[0], kPusherHalf[1], kPusherHalf[2])});
    engine_.physics().createBody(*pusher_, def);
  }

  Vec3 pusherCentre() const { return Vec3(front_ - kPusherHalf[0], kPusherBottom + kPusherHalf[1], 0.0f); }

  tv::Quat randomTilt() { return ::randomTilt(engine_.random()); }

  // Rows of 10 x 10 coins a little over a coin apart, each layer 0.3 above
  // the one before and scattered so they do not stack in columns.
  void dropCoins() {
    tv::Random& r = engine_.random();
    const tv::BodyDef def = coinDef(options_);
    for (int i = 0; i < options_.pieces; ++i) {
      const int layer = i / 100;
      const int cell = i % 100;
      const float x = -3.5f + 0.55f + 1.1f * float(cell % 10) + r.rangeFloat(-0.25f, 0.25f);
      const float z = -5.5f + 0.55f + 1.1f * float(cell / 10) + r.rangeFloat(-0.25f, 0.25f);
      tv::GameObject& coin = engine_.create("Coin");
      coin.setPosition(Vec3(x, 0.3f + 0.3f * float(layer), z));
      coin.setRotation(randomTilt());
      engine_.physics().createBody(coin, def);
      coins_.push_back(&coin);
    }
  }

  void movePusher(float dt) {
    front_ += direction_ * kPusherSpeed * dt;
    if (front_ >= kPusherFront) {
      front_ = kPusherFront - (front_ - kPusherFront);
      direction_ = -1.0f;
    } else if (front_ <= kPusherBack) {
      front_ = kPusherBack + (kPusherBack - front_);
      direction_ = 1.0f;
    }
    pusher_->setPosition(pusherCentre());
  }

  void step(bool pushing) {
    if (pushing) movePusher(kStep);
    engine_.runSteps(1);
    inspect();
    putBack();
  }

  bool insidePusher(const Vec3& p) const {
    const Vec3 c = pusherCentre();
    return std::abs(p.x - c.x) < kPusherHalf[0] && std::abs(p.y - c.y) < kPusherHalf[1] &&
           std::abs(p.z - c.z) < kPusherHalf[2];
  }

  // Over the table means a coin radius inside its edges: a coin tipping over
  // an edge legitimately has its centre below the top.
  static bool overTable(const Vec3& p) {
    return std::abs(p.x) <= kTableHalfX - kCoinRadius && std::abs(p.z) <= kTableHalfZ - kCoinRadius;
  }

  void inspect() {
    ++steps_;
    for (tv::GameObject* coin : coins_) {
      // Fallen coins wait for their turn to be put back, out of play: one
      // that dropped off an edge may drift under the table while it falls.
      if (falling_.count(coin->id())) continue;
      const Vec3 p = coin->position();
      if (overTable(p) && p.y < lowest_) {
        lowest_ = p.y;
        lowestStep_ = steps_;
      }
      if (overTable(p) && p.y < 0.03f && sunk_.insert(coin->id()).second && options_.verbose) {
        const Vec3 v = coin->body()->velocity();
        const auto put = putBackAt_.find(coin->id());
        std::fprintf(stderr,
                     "pile: step %d coin %llu sunk at (%.2f, %.3f, %.2f) moving (%.2f, %.2f, %.2f), "
                     "tilt %.0f deg, %s, pusher front %.2f\n",
                     steps_, static_cast<unsigned long long>(coin->id()), p.x, p.y, p.z, v.x, v.y, v.z,
                     std::acos(std::min(1.0f, std::abs(coin->up().y))) * 57.2958f,
                     put == putBackAt_.end()
                         ? "never put back"
                         : ("put back " + std::to_string(steps_ - put->second) + " steps before").c_str(),
                     front_);
      }
      if (overTable(p) && p.y < -0.3f) through_.insert(coin->id());
      if (insidePusher(p)) intoPusher_.insert(coin->id());
      if (p.y < -1.0f) {
        falling_.insert(coin->id());
        queue_.push_back(coin);
        ++fell_;
      }
    }
  }

  void putBack() {
    tv::Random& r = engine_.random();
    for (int n = 0; n < kPutBackPerStep && !queue_.empty(); ++n) {
      tv::GameObject* coin = queue_.front();
      queue_.pop_front();
      falling_.erase(coin->id());
      putBackAt_[coin->id()] = steps_;
      const float x = r.rangeFloat(std::max(front_ + 0.6f, -3.5f), 7.5f);
      const float z = r.rangeFloat(-5.4f, 5.4f);
      coin->setPosition(Vec3(x, 3.0f, z));
      coin->setRotation(randomTilt());
      coin->body()->setVelocity(Vec3(0.0f));
      coin->body()->setAngularVelocity(Vec3(0.0f));
    }
  }

  Options options_;
  tv::Engine engine_;
  tv::GameObject* pusher_ = nullptr;
  float front_ = kPusherBack;
  float direction_ = 1.0f;
  std::vector<tv::GameObject*> coins_;
  std::deque<tv::GameObject*> queue_;
  std::set<std::uint64_t> falling_;
  std::set<std::uint64_t> sunk_;
  std::map<std::uint64_t, int> putBackAt_;
  std::set<std::uint64_t> intoPusher_;
  std::set<std::uint64_t> through_;
  int fell_ = 0;
  int steps_ = 0;
  float lowest_ = 1e9f;
  int lowestStep_ = 0;
  std::vector<double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  const tv::LargePages pages = options.largePages ? tv::preferLargePages() : tv::LargePages{0, "--small-pages"};
  std::fprintf(stderr,
               "pile: %d coins, seed %llu, %d substeps, %d iterations, collision "
               "half-height %.3f, contact threshold %.3f, ccd %s, friction directions %d, "
               "deep overlap recovery %.2f, large pages %zu MiB%s%s\n",
               options.pieces, static_cast<unsigned long long>(options.seed), options.physics.substeps,
               options.physics.solverIterations, options.collisionHalfHeight, options.physics.contactThreshold,
               options.continuous ? "on" : "off", options.physics.twoFrictionDirections ? 2 : 1,
               options.physics.deepOverlapRecovery, pages.advised >> 20, *pages.why ? ": " : "", pages.why);
  if (options.standard) {
    pile::runStandard({options.pieces, options.seed, options.physics, options.verbose, options.stepsFile});
    return 0;
  }
  if (options.rest) {
    runRest(options);
    return 0;
  }
  Pile pile(options);
  pile.run();
  pile.print();
  return 0;
}
