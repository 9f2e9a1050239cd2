#pragma once
// The checks of the command line's values that CLI11 alone would let through:
// each bad value is one clear line and exit status 2, before anything runs.
#include <optional>
#include <string>

#include "app/app.h"

namespace tv {

// Longest run --seconds asks for: a year of game time.
inline constexpr double kMaxRunSeconds = 365.0 * 24 * 3600;
inline constexpr int kMaxFramesPerSecond = 1000;

// The words as given; an option not given is std::nullopt.
struct CommandLineWords {
  std::optional<std::string> dataDir;
  std::optional<std::string> seed;
  std::optional<std::string> seconds;
};

// Fills the options from the words and checks them with the rest; the error
// line when one is bad.
std::optional<std::string> checkCommandLine(const CommandLineWords& words, AppOptions& o);

}  // namespace tv
