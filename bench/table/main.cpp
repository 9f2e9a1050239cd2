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
//   off_cpu        measured steps during which the bench's thread was off
//                  its core for more than 0.1 ms (another process ran), and
//                  the most it lost in one: on a shared machine a slow step
//                  may be one that waited, not one that worked more
//   large_pages_mib  heap asked to be on large pages, as the game asks
//                  (--small-pages leaves it on small ones)
//   state          a hash of every dynamic body's final pose, bit for bit:
//                  two runs that print the same replayed each other exactly
//
//   table [--hold N] [--seconds S] [--seed N] [--threads T] [--steps FILE] [--small-pages]
//
// --steps FILE writes one tab-separated line per measured step there: its
// world and rules time and the time its thread was off the core beside
// what it handled (pieces, coins dropped, pieces moving fast, the contacts
// and their churn, trigger events), to see what the slow steps have in
// common.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "../common/contact_columns.h"
#include "app/app.h"
#include "engine/engine.h"
#include "engine/large_pages.h"
#include "engine/physics.h"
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
  std::string stepsFile;
  bool largePages = true;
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
    } else if (a == "--steps" && hasValue) {
      o.stepsFile = argv[++i];
    } else if (a == "--small-pages") {
      o.largePages = false;
    } else {
      std::fprintf(stderr,
                   "usage: table [--hold N] [--seconds S] [--seed N] [--threads T] [--steps FILE] [--small-pages]\n");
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

// Every dynamic body's pose, bit for bit, in creation order.
std::uint64_t stateHash(const tv::Engine& e) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
  };
  for (const auto& o : e.objects()) {
    const tv::Body* b = o->body();
    if (!b || b->type() != tv::BodyType::Dynamic || !o->activeInHierarchy()) continue;
    const tv::Vec3 p = o->position();
    const tv::Quat q = o->rotation();
    for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(v);
  }
  return h;
}

// What one measured step handled, for the steps file.
struct StepRecord {
  double worldMs, rulesMs, offCpuMs;
  int pieces, dropped, fast, awake, events;
  tv::ContactCounts counts;
};

constexpr float kFastSpeed = 1.0f;  // faster than the harvester pushes

StepRecord record(tv::Engine& e, double offCpuMs, int dropped) {
  StepRecord r{
      e.lastWorldSeconds() * 1e3, e.lastRulesSeconds() * 1e3, offCpuMs, piecesOnTable(e), dropped, 0, 0, 0, {}};
  for (const auto& o : e.objects()) {
    const tv::Body* b = o->body();
    if (!b || b->type() != tv::BodyType::Dynamic || !o->activeInHierarchy()) continue;
    if (!b->sleeping()) ++r.awake;
    const tv::Vec3 v = b->velocity();
    if (v.x * v.x + v.y * v.y + v.z * v.z > kFastSpeed * kFastSpeed) ++r.fast;
  }
  r.events = int(e.physics().triggerEvents().size());
  r.counts = e.physics().contactCounts();
  return r;
}

void writeSteps(const std::string& file, const std::vector<StepRecord>& steps) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "table: cannot write %s\n", file.c_str());
    return;
  }
  std::fprintf(f, "step\tworld_ms\trules_ms\toff_cpu_ms\tpieces\tdropped\tfast\tawake\ttrigger_events\t%s\n",
               tv::bench::kContactColumns);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StepRecord& r = steps[i];
    std::fprintf(f, "%zu\t%.3f\t%.3f\t%.3f\t%d\t%d\t%d\t%d\t%d\t", i, r.worldMs, r.rulesMs, r.offCpuMs, r.pieces,
                 r.dropped, r.fast, r.awake, r.events);
    tv::bench::printContactColumns(f, r.counts, i > 0 ? steps[i - 1].counts : tv::ContactCounts{});
    std::fputc('\n', f);
  }
  std::fclose(f);
}

// One measured step, kept out of line so that an instruction count can be
// taken over the measured steps alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredStep*').
[[gnu::noinline]] void measuredStep(tv::Engine& e) {
  e.runSteps(1);
}

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The time a measured step took and the time its thread ran in it.
struct Lost {
  double wall = seconds(CLOCK_MONOTONIC);
  double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
  double ms() const {
    const double w = seconds(CLOCK_MONOTONIC) - wall;
    const double c = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    return std::max(0.0, w - c) * 1e3;
  }
};

constexpr double kOffCpuMs = 0.1;  // lost in a step, more than the clocks' own noise

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  const tv::LargePages pages = o.largePages ? tv::preferLargePages() : tv::LargePages{};
  const tv::bench::DataDir dir("table");
  if (!dir.ok()) return 1;
  tv::AppOptions ao = tv::bench::headless(dir, o.seed);
  ao.physicsThreads = o.threads;
  std::ostringstream out, err;
  std::vector<double> world, rules, pieces, offCpu;
  std::vector<StepRecord> steps;
  int fillSteps = 0, added = 0;
  std::uint64_t state = 0;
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
    const auto measured = std::size_t(o.seconds * 50.0 + 0.5);
    world.reserve(measured);
    rules.reserve(measured);
    pieces.reserve(measured);
    offCpu.reserve(measured);
    for (std::size_t i = 0; i < measured; ++i) {
      const int before = topUp.added();
      topUp.step(o.hold);
      const Lost lost;
      measuredStep(e);
      offCpu.push_back(lost.ms());
      world.push_back(e.lastWorldSeconds());
      rules.push_back(e.lastRulesSeconds());
      pieces.push_back(double(piecesOnTable(e)));
      if (!o.stepsFile.empty()) steps.push_back(record(e, offCpu.back(), topUp.added() - before));
    }
    added = topUp.added();
    state = stateHash(e);
  }
  if (!o.stepsFile.empty()) writeSteps(o.stepsFile, steps);
  double sumRules = 0, sumWorld = 0;
  for (double r : rules) sumRules += r;
  for (double w : world) sumWorld += w;
  std::printf(
      "{\"hold\":%d,\"seed\":%llu,\"threads\":%d,\"mean_ms\":%.3f,\"p99_ms\":%.3f,"
      "\"rules_mean_ms\":%.4f,\"rules_share\":%.4f,\"pieces_mean\":%.1f,\"pieces_min\":%.0f,"
      "\"off_cpu_steps\":%d,\"off_cpu_max_ms\":%.3f,\"fill_steps\":%d,\"coins_added\":%d,\"large_pages_mib\":%zu,"
      "\"state\":\"%016llx\"}\n",
      o.hold, static_cast<unsigned long long>(o.seed), o.threads, mean(world) * 1e3, percentile(world, 0.99) * 1e3,
      mean(rules) * 1e3, sumRules / std::max(1e-12, sumRules + sumWorld), mean(pieces),
      pieces.empty() ? 0.0 : *std::min_element(pieces.begin(), pieces.end()),
      int(std::count_if(offCpu.begin(), offCpu.end(), [](double ms) { return ms > kOffCpuMs; })),
      offCpu.empty() ? 0.0 : *std::max_element(offCpu.begin(), offCpu.end()), fillSteps, added, pages.advised >> 20,
      static_cast<unsigned long long>(state));
  return 0;
}
