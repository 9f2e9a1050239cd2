// A 10-minute autoplay session with the table's events forced along the way,
// run headless and as fast as the machine allows on one thread. Prints one
// JSON line:
//   game_per_wall      game seconds per wall second
//   world_ms           the physics step (mean, p99) over the whole session
//   full_world_ms      the same over the steps with the table at 90 % or more
//                      of its fullest
//   most_pieces        the most pieces on the table at once
//   rules_share        rules time / (rules + physics) over the session, and
//                      full_rules_share over the fullest steps
//
//   session [--seconds S] [--seed N] [--no-events]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "app/app.h"
#include "table/piece_kinds.h"

namespace {

using tv::bench::mean;
using tv::bench::percentile;
using tv::bench::piecesOnTable;

struct Options {
  double seconds = 600;
  std::uint64_t seed = 1;
  bool events = true;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--no-events") {
      o.events = false;
    } else if (a == "--seconds" && hasValue) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--seed" && hasValue) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: session [--seconds S] [--seed N] [--no-events]\n");
      return false;
    }
  }
  return o.seconds > 0;
}

// The forced events, by game second, as a player's luck would bring them.
const std::multimap<int, std::string>& eventScript() {
  static const std::multimap<int, std::string> script{
      {5, "collect CoinShower"},
      {30, "collect CoinWall"},
      {60, "call Trebbia.FullMove"},
      {90, "call GameManager.GoTornado"},
      {130, "call GameManager.GiantCoinSpawn"},
      {160, "call GameManager.PrizeSpawn"},
      {200, "set GameManager.SpecialCoinChangeTime 0"},
      {220, "collect Car3"},
      {250, "collect CoinShower"},
      {260, "collect CoinShower"},
      {300, "collect CoinGS"},
      {300, "collect CoinGift"},
      {340, "collect CoinTornado"},
      {400, "collect CoinShower"},
      {410, "collect CoinShower"},
      {420, "collect CoinShower"},
      {450, "collect CoinWall"},
      {500, "call GameManager.GoTornado"},
      {540, "call GameManager.GiantCoinSpawn"},
  };
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  const tv::LargePages pages = tv::preferLargePages();  // as the game does
  const tv::bench::DataDir dir("session");
  if (!dir.ok()) return 1;
  tv::AppOptions ao = tv::bench::headless(dir, o.seed);
  ao.largePages = pages;
  ao.autoplay = true;
  std::ostringstream out, err;
  double wall = 0;
  std::vector<double> world, rules, pieces;
  {
    tv::App app(ao, out, err);
    tv::Engine& e = tv::bench::started(app);
    const auto steps = std::uint64_t(o.seconds * 50.0 + 0.5);
    world.reserve(steps);
    rules.reserve(steps);
    pieces.reserve(steps);
    auto event = eventScript().begin();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < steps; ++i) {
      const int second = int(i / 50);
      if (o.events && i % 50 == 0)
        for (; event != eventScript().end() && event->first <= second; ++event)
          e.runTicks(app.console().execute(event->second));
      e.runSteps(1);
      world.push_back(e.lastWorldSeconds());
      rules.push_back(e.lastRulesSeconds());
      pieces.push_back(double(piecesOnTable(e)));
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double most = pieces.empty() ? 0 : *std::max_element(pieces.begin(), pieces.end());
  std::vector<double> full;
  double fullRules = 0, fullWorld = 0;
  for (std::size_t i = 0; i < world.size(); ++i)
    if (pieces[i] >= 0.9 * most) {
      full.push_back(world[i]);
      fullRules += rules[i];
      fullWorld += world[i];
    }
  double sumRules = 0, sumWorld = 0;
  for (double r : rules) sumRules += r;
  for (double w : world) sumWorld += w;
  std::printf(
      "{\"game_seconds\":%.0f,\"wall_seconds\":%.2f,\"game_per_wall\":%.2f,"
      "\"world_ms\":{\"mean\":%.3f,\"p99\":%.3f},\"full_world_ms\":{\"mean\":%.3f,\"p99\":%.3f,\"steps\":%zu},"
      "\"most_pieces\":%.0f,\"rules_ms\":{\"mean\":%.4f,\"p99\":%.4f},\"rules_share\":%.4f,"
      "\"full_rules_share\":%.4f}\n",
      o.seconds, wall, o.seconds / wall, mean(world) * 1e3, percentile(world, 0.99) * 1e3, mean(full) * 1e3,
      percentile(full, 0.99) * 1e3, full.size(), most, mean(rules) * 1e3, percentile(rules, 0.99) * 1e3,
      sumRules / (sumRules + sumWorld), fullRules / (fullRules + fullWorld));
  return 0;
}
