#pragma once
// What the benches share: the figures they print, and the headless game on a
// data directory of its own that the table and session benches measure.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "table/piece_kinds.h"

namespace tv::bench {

inline double mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / double(v.size());
}

// The nearest-rank percentile (p from 0 to 1): the smallest value that at
// least p of the values do not exceed.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto rank = std::size_t(std::max(1.0, std::ceil(p * double(v.size()))));
  return v[std::min(v.size(), rank) - 1];
}

inline int piecesOnTable(Engine& e) {
  std::size_t n = 0;
  for (const PieceKind& k : kPieceKinds) n += e.countWithTag(k.tag);
  return int(n);
}

// A fresh data directory, removed at the end, so that a bench never reads or
// writes a player's saves.
class DataDir {
 public:
  explicit DataDir(const char* bench) {
    std::string dir =
        (std::filesystem::temp_directory_path() / (std::string("tillvane-") + bench + "-XXXXXX")).string();
    if (mkdtemp(dir.data()))
      path_ = dir;
    else
      std::fprintf(stderr, "%s: cannot make a temporary data directory\n", bench);
  }
  ~DataDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The game headless and as fast as it goes on the data directory, its log kept quiet.
inline AppOptions headless(const DataDir& dir, std::uint64_t seed) {
  AppOptions o;
  o.dataDir = dir.path();
  o.seed = seed;
  o.headless = true;
  o.fast = true;
  o.quietLog = true;
  return o;
}

// The game's engine started as the game starts without a window (no poses
// kept for smoothing), its log kept off the bench's output.
inline Engine& started(App& app) {
  Engine& e = app.engine();
  e.setKeepPreviousPoses(false);
  e.log().setStderr(false);
  e.runStartHandlers();
  return e;
}

}  // namespace tv::bench
