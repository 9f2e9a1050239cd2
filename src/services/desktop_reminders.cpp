/*
 * Schedules and cancels desktop notifications by running the user's service manager tools.
 * DesktopReminders builds each command as an argument list and hands it to a CommandRunner, whose
 * ProcessRunner form spawns the program and waits for its exit status. Both scheduling and
 * cancelling first go through available(), which probes the system once and remembers the result.
 * Ids come from a counter file, so they go on rising from one run of the game to the next.
 */
#include "services/desktop_reminders.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "engine/log.h"

// POSIX leaves it to the program to declare this; the child gets our environment through it.
extern char** environ;

namespace tv {

int ProcessRunner::run(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // These pointers borrow from argv, which outlives the spawn. The cast is needed because
  // posix_spawnp() takes non-const pointers, though it does not modify the strings.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Searches the PATH, and returns the error number itself instead of setting errno.
  const int err = posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, so EINTR means try again. Waiting also reaps the child, which
  // would otherwise stay behind as a zombie.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal has no exit status and counts as -1, like one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProcessRunner::found(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs(path);
  std::size_t start = 0;
  while (start <= dirs.size()) {
    // The last entry has no colon, so the end is capped at the string's length. "/usr/bin:/bin"
    // gives 0-8, then 9-13, and start becomes 14, past the size of 13, which ends the loop.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

DesktopReminders::DesktopReminders(FileSystem& files, std::string dataDir, Log* log, CommandRunner& runner,
                                   std::string unitPrefix)
    : files_(files), dataDir_(std::move(dataDir)), log_(log), runner_(runner), prefix_(std::move(unitPrefix)) {}

std::string DesktopReminders::counterFile() const {
  return dataDir_ + "/reminder-id";
}

bool DesktopReminders::available() {
  // -1 means not yet probed; afterwards it is 0 or 1, so the commands run and the log line appears
  // at most once per object.
  if (available_ < 0) {
    // The manager answers only where the user's session runs one.
    const bool manager = runner_.found("systemd-run") && runner_.found("systemctl") &&
                         runner_.run({"systemctl", "--user", "show-environment"}) == 0;
    const bool sender = runner_.found("notify-send");
    available_ = manager && sender;
    if (!available_ && log_)
      log_->info("reminders: {}; none are scheduled", !manager ? "no user service manager" : "no notify-send");
  }
  return available_ == 1;
}

int DesktopReminders::newId() {
  // A number and a newline; anything bigger is no counter of ours.
  constexpr std::uintmax_t kMaxCounterBytes = 64;
  int id = 0;
  if (auto text = files_.read(counterFile(), kMaxCounterBytes)) {
    std::istringstream in(*text);
    // A missing, unreadable or negative counter starts again from 0, making the next id 1. A file
    // holding "7" yields 8 and is rewritten as "8".
    if (!(in >> id) || id < 0) id = 0;
  }
  ++id;
  if (Status s = files_.replace(counterFile(), std::to_string(id) + "\n"); !s && log_)
    log_->warning("reminders: the id counter was not kept: {}", s.error());
  return id;
}

std::vector<std::string> DesktopReminders::scheduleCommand(const Notification& n) const {
  // A timer needs at least a second; "--" keeps a text from being read as an option.
  const int seconds = std::max(1, n.delaySeconds);
  return {"systemd-run",
          "--user",
          "--on-active=" + std::to_string(seconds) + "s",
          "--unit=" + prefix_ + std::to_string(n.id),
          "notify-send",
          "--",
          n.title,
          n.message};
}

std::vector<std::string> DesktopReminders::cancelCommand() const {
  // systemctl matches the pattern itself, so it needs no shell to expand it. Only timers are
  // stopped, not a notification already being sent.
  return {"systemctl", "--user", "stop", prefix_ + "*.timer"};
}

void DesktopReminders::schedule(const Notification& n) {
  if (!available()) return;
  // systemd-run returns once the timer is set up, so this wait does not last for the reminder's
  // delay.
  const int code = runner_.run(scheduleCommand(n));
  if (code != 0 && log_) log_->warning("reminders: scheduling reminder {} failed (status {})", n.id, code);
}

void DesktopReminders::cancelAll() {
  if (!available()) return;
  const int code = runner_.run(cancelCommand());
  if (code != 0 && log_) log_->warning("reminders: cancelling the reminders failed (status {})", code);
}

}  // namespace tv
