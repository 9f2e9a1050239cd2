#pragma once
// The engine's log: lines go to stderr and to a log file in the data
// directory, never to stdout (stdout carries the console's answers).
// Policy: debug is for developers, info records what the game did, warning
// means something was repaired or skipped, error means a feature failed and
// was switched off; nothing here stops the game.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tv {

enum class LogLevel { Debug = 0, Info, Warning, Error };

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens (appends to) the log file; returns false and keeps logging to stderr on failure.
  bool openFile(const std::string& path);
  void setLevel(LogLevel l) { level_ = l; }
  void setStderr(bool on) { stderr_ = on; }

  void write(LogLevel level, std::string_view line);
  template <class... A>
  void debug(fmt::format_string<A...> f, A&&... a) {
    put(LogLevel::Debug, f, std::forward<A>(a)...);
  }
  template <class... A>
  void info(fmt::format_string<A...> f, A&&... a) {
    put(LogLevel::Info, f, std::forward<A>(a)...);
  }
  template <class... A>
  void warning(fmt::format_string<A...> f, A&&... a) {
    put(LogLevel::Warning, f, std::forward<A>(a)...);
  }
  template <class... A>
  void error(fmt::format_string<A...> f, A&&... a) {
    put(LogLevel::Error, f, std::forward<A>(a)...);
  }

  // Tests read what was logged.
  const std::string& recent() const { return recent_; }
  void keepRecent(bool on) { keepRecent_ = on; }

 private:
  template <class... A>
  void put(LogLevel l, fmt::format_string<A...> f, A&&... a) {
    if (l < level_) return;
    write(l, fmt::format(f, std::forward<A>(a)...));
  }
  LogLevel level_ = LogLevel::Info;
  bool stderr_ = true;
  std::FILE* file_ = nullptr;
  bool keepRecent_ = false;
  std::string recent_;
};

}  // namespace tv
