#pragma once
// What the game asks of the device: the local clock, the system language, the
// persistent data directory and the file system it lies on.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/posix_file_system.h"

namespace tv {

struct LocalTime {
  int year = 1, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};

// Ticks of 100 ns since 1 January of year 1, 00:00, local time.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

std::int64_t ticksFromLocalTime(const LocalTime& t);
// "YYYY-MM-DD HH:MM:SS" (or with a T between date and time); nullopt when it is no valid time.
std::optional<std::int64_t> parseLocalTime(const std::string& text);
LocalTime localTimeFromTicks(std::int64_t ticks);

// The device's local clock, in ticks (above). The system's by default; a
// test or a port hands the platform another.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t localTicks() const = 0;
};

class SystemClock : public Clock {
 public:
  std::int64_t localTicks() const override;
};

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Where the local clock comes from; null for the system's. Pinning
  // (setClock) still wins over it.
  void setDeviceClock(const Clock* clock) { clock_ = clock ? clock : &system_; }

  // Local clock. Tests and replays pin it with setClock; then it advances only by
  // advanceClock, or, when it follows game time, with every physics step.
  std::int64_t nowTicks() const;
  LocalTime now() const { return localTimeFromTicks(nowTicks()); }
  void setClock(std::int64_t ticks, bool followGameTime = false) {
    fixedTicks_ = ticks;
    followGameTime_ = followGameTime;
  }
  void advanceClock(double seconds);
  bool clockPinned() const { return fixedTicks_.has_value(); }
  bool clockFollowsGameTime() const { return fixedTicks_ && followGameTime_; }

  // "Italian", "English", "French", ... as the device names its language. The
  // game's own texts are Italian or English; the rating dialog knows more.
  const std::string& systemLanguage() const { return language_; }
  void setSystemLanguage(std::string name) { language_ = std::move(name); }
  static std::string languageFromEnvironment();
  // "Italian", "French", "German", "Spanish" by a locale's name, else "English".
  static std::string languageFromLocale(const std::string& locale);

  // Where every file the game keeps is read and written; the device's own
  // unless a test or a port hands the platform another (null: the device's).
  FileSystem& files() const { return *files_; }
  void setFileSystem(FileSystem* files) { files_ = files ? files : &deviceFiles_; }

  const std::string& dataDir() const { return dataDir_; }
  void setDataDir(std::string dir) { dataDir_ = std::move(dir); }
  static std::string defaultDataDir();

 private:
  SystemClock system_;
  const Clock* clock_ = &system_;
  PosixFileSystem deviceFiles_;
  FileSystem* files_ = &deviceFiles_;
  std::optional<std::int64_t> fixedTicks_;
  bool followGameTime_ = false;
  std::string language_ = "English";
  std::string dataDir_ = ".";
};

}  // namespace tv
