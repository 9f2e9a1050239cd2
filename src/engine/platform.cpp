/*
 * Converts between calendar dates and 100 ns ticks, and answers for the device's clock, language
 * and data directory. Both directions go through whole days from 1970: one helper counts days from
 * a date, its inverse recovers the date, and seconds and ticks are layered on top. Parsing runs a
 * time through both, so the two must stay exact inverses. A pinned clock replaces the device's for
 * every reading of the time until it is pinned anew.
 */
#include "engine/platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tv {

namespace {
// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month. 1970-01-01 is day 306 of year 1969: 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The divisions take out the leap days before dividing by 365. On an era's last day, 146096,
  // they give 145999 / 365 = 399; without the last term it would be year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

std::int64_t ticksFromLocalTime(const LocalTime& t) {
  const std::int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  const std::int64_t secs = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return secs * kTicksPerSecond + kUnixEpochTicks;
}

LocalTime localTimeFromTicks(std::int64_t ticks) {
  std::int64_t secs = (ticks - kUnixEpochTicks) / kTicksPerSecond;
  // Division truncates toward zero, so a time before 1970 with a part of a second must step down:
  // one tick before the epoch is 23:59:59, not 00:00:00.
  if ((ticks - kUnixEpochTicks) % kTicksPerSecond < 0) --secs;
  std::int64_t days = secs / 86400;
  std::int64_t rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  LocalTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem % 3600 / 60);
  t.second = static_cast<int>(rem % 60);
  t.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  return t;
}

std::optional<std::int64_t> parseLocalTime(const std::string& text) {
  LocalTime t;
  char sep = 0;
  int consumed = 0;
  // %n is not counted among the seven conversions; comparing it with the length refuses trailing
  // text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute,
                  &t.second, &consumed) != 7 ||
      static_cast<std::size_t>(consumed) != text.size() || (sep != ' ' && sep != 'T'))
    return std::nullopt;
  // February allows 29 in every year here; the round trip below settles leap years: 2023-02-29
  // comes back as 1 March.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
      t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0)
    return std::nullopt;
  const std::int64_t ticks = ticksFromLocalTime(t);
  // 29 February of a common year rolls over: refuse it.
  if (localTimeFromTicks(ticks).day != t.day) return std::nullopt;
  return ticks;
}

std::int64_t Platform::nowTicks() const {
  return fixedTicks_ ? *fixedTicks_ : clock_->localTicks();
}

std::int64_t SystemClock::localTicks() const {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t tt = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&tt, &local);
  const auto sinceEpoch = duration_cast<microseconds>(now.time_since_epoch()).count();
  // The offset is the one in force at this moment, daylight saving included, so local ticks can
  // jump when it changes.
  return (sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 1'000'000) * 10 + kUnixEpochTicks;
}

void Platform::advanceClock(double seconds) {
  // Does nothing unless the clock is pinned. Each call rounds to a whole tick: 1/60 s adds 166667.
  if (fixedTicks_) *fixedTicks_ += static_cast<std::int64_t>(std::llround(seconds * kTicksPerSecond));
}

std::string Platform::languageFromLocale(const std::string& locale) {
  // "it_IT.UTF-8", "fr", "de_CH@euro": the language is the first two letters.
  struct Known {
    const char* code;
    const char* name;
  };
  static const Known kKnown[] = {{"it", "Italian"}, {"fr", "French"}, {"de", "German"}, {"es", "Spanish"}};
  const std::string code = locale.substr(0, 2);
  // A longer word such as "italian" is no match, and case counts.
  const bool whole =
      locale.size() == 2 || (locale.size() > 2 && (locale[2] == '_' || locale[2] == '.' || locale[2] == '@'));
  if (whole)
    for (const Known& k : kKnown)
      if (code == k.code) return k.name;
  return "English";
}

std::string Platform::languageFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      // The first variable that is set and not empty decides, even if it yields English: LC_ALL=C
      // hides LANG=it_IT.
      return languageFromLocale(v);
    }
  }
  return "English";
}

std::string Platform::defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tillvane";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/tillvane";
  // Relative, so it depends on the working directory.
  return "tillvane-data";
}

}  // namespace tv
