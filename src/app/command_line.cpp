/*
 * Checks option values in a fixed order and stops at the first bad one, so the caller gets one
 * message or std::nullopt. Seed and seconds are also parsed here from their raw words into the
 * options; an absent word leaves its option untouched. A later failure does not undo an earlier
 * write.
 */
#include "app/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

namespace tv {

namespace {

std::optional<std::string> checkDataDir(const std::optional<std::string>& dir) {
  if (!dir) return std::nullopt;
  // An empty one would quietly fall back to the player's own save folder.
  if (dir->empty()) return "--data-dir: empty; give the folder for saves and the log";
  if (!std::filesystem::path(*dir).is_absolute())
    return fmt::format("--data-dir: \"{}\" is relative; give an absolute folder", *dir);
  return std::nullopt;
}

std::optional<std::string> readSeed(const std::string& word, std::uint64_t& seed) {
  // strtoull alone would skip leading spaces and accept a sign, turning "-1" into
  // 18446744073709551615.
  const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
  // Cleared first because strtoull sets errno only on failure; 18446744073709551616 then shows up
  // as ERANGE.
  errno = 0;
  const unsigned long long v = digits ? std::strtoull(word.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE)
    return fmt::format("--seed: \"{}\" is not a whole number from 0 to 18446744073709551615", word);
  seed = v;
  return std::nullopt;
}

std::optional<std::string> readSeconds(const std::string& word, std::optional<double>& seconds) {
  char* end = nullptr;
  errno = 0;
  const double v = word.empty() ? NAN : std::strtod(word.c_str(), &end);
  // The empty test comes first because end is still null then. "5s" stops at the "s"; "inf" and
  // "nan" parse whole, so isfinite has to reject them.
  if (word.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > kMaxRunSeconds)
    return fmt::format("--seconds: \"{}\" is not a number of game seconds from 0 to {:.0f}", word, kMaxRunSeconds);
  seconds = v;
  return std::nullopt;
}

std::optional<std::string> checkScript(const std::string& script) {
  if (script.empty() || script == "-") return std::nullopt;
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file passes while a directory or pipe does
  // not.
  if (::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return fmt::format("--script: \"{}\" is not a file", script);
  if (!std::ifstream(script)) return fmt::format("--script: \"{}\" cannot be read", script);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> checkCommandLine(const CommandLineWords& words, AppOptions& o) {
  if (auto why = checkDataDir(words.dataDir)) return why;
  if (words.seed)
    if (auto why = readSeed(*words.seed, o.seed)) return why;
  if (words.seconds)
    if (auto why = readSeconds(*words.seconds, o.seconds)) return why;
  if (auto why = checkScript(o.script)) return why;
  if (o.maxFps < 0 || o.maxFps > kMaxFramesPerSecond)
    return fmt::format("--max-fps: {} is outside 0 (no cap) to {}", o.maxFps, kMaxFramesPerSecond);
  return std::nullopt;
}

}  // namespace tv
