#pragma once
// Local notifications on a Linux desktop: each one is a transient timer of the
// user's service manager that runs notify-send when it fires, so it fires
// even when the game is closed. The commands are run directly, never through
// a shell: a notification's text is one argument, whatever it holds.
//
//   systemd-run --user --on-active=<seconds>s --unit=<prefix><id> notify-send -- <title> <text>
//   systemctl --user stop '<prefix>*.timer'      (cancel all: this game's timers only)
//
// The id counter lives in the data directory. Where the user service manager
// or notify-send is missing, one log line says so and nothing is scheduled.
#include <string>
#include <vector>

#include "engine/file_system.h"
#include "services/notification_scheduler.h"

namespace tv {

class Log;

// Runs a program with its arguments and returns its exit status (-1: it could not be run).
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual int run(const std::vector<std::string>& argv) = 0;
  // The program is on the PATH.
  virtual bool found(const std::string& program) = 0;
};

// The real one: spawns the program, output to /dev/null, and waits for it.
class ProcessRunner : public CommandRunner {
 public:
  int run(const std::vector<std::string>& argv) override;
  bool found(const std::string& program) override;
};

class DesktopReminders : public NotificationScheduler {
 public:
  static constexpr const char* kUnitPrefix = "tillvane-reminder-";

  DesktopReminders(FileSystem& files, std::string dataDir, Log* log, CommandRunner& runner,
                   std::string unitPrefix = kUnitPrefix);

  bool available() override;
  int newId() override;
  void schedule(const Notification& n) override;
  void cancelAll() override;

  // The command that schedules this notification.
  std::vector<std::string> scheduleCommand(const Notification& n) const;
  std::vector<std::string> cancelCommand() const;
  std::string counterFile() const;

 private:
  FileSystem& files_;
  std::string dataDir_;
  Log* log_;
  CommandRunner& runner_;
  std::string prefix_;
  int available_ = -1;  // unknown until first asked
};

}  // namespace tv
