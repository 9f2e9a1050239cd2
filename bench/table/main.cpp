// The game's real scene (harvester, walls, zones, every rule) held at N
// pieces on the table: coins are dropped on the pile ahead of the harvester
// until N are in play, the table settles and is pushed for a warm-up, and
// then the steps are measured while every piece the table loses or pays out
// is replaced, up to a number a step. Headless, one thread, no player.
// Prints one JSON line:
//   world_ms       the physics world's step (mean_ms, p99_ms) over the
//                  measured steps
//   rules_share    rules time / (rules + physics) over the same steps
//   pieces         pieces on the table over the measured steps (mean, min)
//
//   table [--hold N] [--seconds S] [--seed N] [--threads T]
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "app/app.h"
#include "table/layout.h"
#include "table/piece_kinds.h"

namespace {

namespace L = tv::layout;
using tv::bench::mean;
using tv::bench::percentile;
using tv::bench::piecesOnTable;

struct Options {
  int hold = 1000;
  double seconds = 20;  // measured
  std::uint64_t seed = 1;
  int threads = 1;
};

constexpr int kFillSteps = 600;    // at most, to reach N
constexpr int kWarmSteps = 250;    // settling and pushing before the measure
constexpr int kTopUpPerStep = 10;  // coins added in one step at most
constexpr int kTopUpRecent = 10;   // steps a drop point stays taken
constexpr int kTopUpTries = 20;
constexpr float kTopUpGap = 1.1f;  // between drop points still taken
constexpr float kTopUpY = 3.0f;    // above any pile the table holds

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--hold" && hasValue) {
      o.hold = std::atoi(argv[++i]);
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--threads" && hasValue) {
      o.threads = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: table [--hold N] [--seconds S] [--seed N] [--threads T]\n");
      return false;
    }
  }
  return o.hold > 0 && o.seconds > 0;
}

// Drops coins where a player's would end up: over the table ahead of the
// harvester's drop line, flat, spread so that no two land in each other.
class TopUp {
 public:
  explicit TopUp(tv::Engine& e) : e_(e) {}

  void step(int wanted) {
    ++step_;
    while (!recent_.empty() && recent_.front().step <= step_ - kTopUpRecent) recent_.pop_front();
    const int missing = std::min(kTopUpPerStep, wanted - piecesOnTable(e_));
    for (int i = 0; i < missing; ++i) {
      const auto p = freePoint();
      if (!p) break;
      recent_.push_back({p->x, p->z, step_});
      e_.instantiate("Prefabs/Coin", *p, tv::Vec3(0.0f));
      ++added_;
    }
  }
  int added() const { return added_; }

 private:
  struct Taken {
    float x, z;
    int step;
  };

  std::optional<tv::Vec3> freePoint() {
    tv::Random& r = e_.random();
    for (int t = 0; t < kTopUpTries; ++t) {
      const tv::Vec3 p(r.rangeFloat(L::kDropX, L::kFrontX - 0.6f), kTopUpY,
                       r.rangeFloat(-L::kHalfWidth + 0.5f, L::kHalfWidth - 0.5f));
      const bool clear = std::all_of(recent_.begin(), recent_.end(),
                                     [&](const Taken& k) { return std::hypot(k.x - p.x, k.z - p.z) >= kTopUpGap; });
      if (clear) return p;
    }
    return std::nullopt;
  }

  tv::Engine& e_;
  std::deque<Taken> recent_;
  int step_ = 0;
  int added_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  const tv::bench::DataDir dir("table");
  if (!dir.ok()) return 1;
  tv::AppOptions ao = tv::bench::headless(dir, o.seed);
  ao.physicsThreads = o.threads;
  std::ostringstream out, err;
  std::vector<double> world, rules, pieces;
  int fillSteps = 0, added = 0;
  {
    tv::App app(ao, out, err);
    tv::Engine& e = tv::bench::started(app);
    TopUp topUp(e);
    while (fillSteps < kFillSteps && piecesOnTable(e) < o.hold) {
      topUp.step(o.hold);
      e.runSteps(1);
      ++fillSteps;
    }
    for (int i = 0; i < kWarmSteps; ++i) {
      topUp.step(o.hold);
      e.runSteps(1);
    }
    const auto steps = std::size_t(o.seconds * 50.0 + 0.5);
    world.reserve(steps);
    rules.reserve(steps);
    pieces.reserve(steps);
    for (std::size_t i = 0; i < steps; ++i) {
      topUp.step(o.hold);
      e.runSteps(1);
      world.push_back(e.lastWorldSeconds());
      rules.push_back(e.lastRulesSeconds());
      pieces.push_back(double(piecesOnTable(e)));
    }
    added = topUp.added();
  }
  double sumRules = 0, sumWorld = 0;
  for (double r : rules) sumRules += r;
  for (double w : world) sumWorld += w;
  std::printf(
      "{\"hold\":%d,\"seed\":%llu,\"threads\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,"
      "\"rules_mean_ms\":%.4f,\"rules_share\":%.4f,\"pieces_mean\":%.1f,\"pieces_min\":%.0f,"
      "\"fill_steps\":%d,\"coins_added\":%d}\n",
      o.hold, static_cast<unsigned long long>(o.seed), o.threads, mean(world) * 1e3, percentile(world, 0.99) * 1e3,
      mean(rules) * 1e3, sumRules / std::max(1e-12, sumRules + sumWorld), mean(pieces),
      pieces.empty() ? 0.0 : *std::min_element(pieces.begin(), pieces.end()), fillSteps, added);
  return 0;
}
