/*
 * Filters each line by level once and then copies it to whichever of stderr, the log file and the
 * in-memory text are switched on.
 */
#include "engine/log.h"

namespace tv {

namespace {
const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

Log::~Log() {
  if (file_) std::fclose(file_);
}

bool Log::openFile(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    // `file_` is null here, so this warning cannot reach a file.
    write(LogLevel::Warning, "cannot open the log file " + path + "; logging to stderr only");
    return false;
  }
  return true;
}

void Log::write(LogLevel level, std::string_view line) {
  if (level < level_) return;
  // The precision bounds the print, as a string_view need not end in a null.
  if (stderr_) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(line.size()), line.data());
  if (file_) {
    std::fprintf(file_, "[%s] %.*s\n", levelName(level), int(line.size()), line.data());
    // Flushed per line so that a crash loses no line already written.
    std::fflush(file_);
  }
  if (keepRecent_) {
    recent_.append(line);
    recent_ += '\n';
  }
}

}  // namespace tv
