#pragma once
// Running the game as a player would, from a test: on a virtual X server of
// the test's own or headless, with its output in files the test reads after.
//
// Each test starts its own server with `-displayfd`, so the server itself
// takes a free display and says which: tests started side by side can never
// pick the same one, as two `xvfb-run -a` looking for a free lock file at the
// same moment could.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tv::test {

namespace fs = std::filesystem;

// Whether a program is on the PATH.
bool have(const char* tool);
// The file's lines, or none when it cannot be read.
std::vector<std::string> lines(const fs::path& file);
// The file's text, or nothing when it cannot be read.
std::string text(const fs::path& file);
// The word as one argument of a shell command line.
std::string quoted(const std::string& word);
inline std::string quoted(const fs::path& p) {
  return quoted(p.string());
}
// The game's binary, quoted for a command line.
std::string gameBinary();

// An X server with one screen of `width` x `height` at 24 bits, from the
// constructor to the destructor (also when the test fails on the way, or its
// process dies).
class VirtualScreen {
 public:
  VirtualScreen(int width, int height);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // The server is the test's own; installed and started, or `error()` says why not.
  static bool available() { return have("Xvfb"); }
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_, error_;
};

struct RunOptions {
  // On the screen; none: the environment's display, if any.
  RunOptions(const VirtualScreen* on = nullptr) : screen(on) {}  // NOLINT: a screen is the usual option
  RunOptions& inDir(fs::path dir) {
    cwd = std::move(dir);
    return *this;
  }
  RunOptions& with(std::pair<std::string, std::string> variable) {
    env.push_back(std::move(variable));
    return *this;
  }
  RunOptions& fedBySay() {
    input = true;
    return *this;
  }
  RunOptions& within(double seconds) {
    timeout = seconds;
    return *this;
  }

  const VirtualScreen* screen;
  fs::path cwd;                                           // empty: the test's
  std::vector<std::pair<std::string, std::string> > env;  // set for the run only
  bool input = false;                                     // standard input a pipe fed by `say`
  double timeout = 120;                                   // seconds, then it is killed
};

// A shell command line, run without waiting: `exec` is put in front of it, so
// a plain command is the process itself and a signal reaches it directly. It
// starts with the program (variables for it go in `RunOptions::with`).
class Process {
 public:
  explicit Process(const std::string& command, RunOptions options = {});
  ~Process();  // whatever still runs is killed, with its children
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // One line on its standard input (with `input`).
  void say(const std::string& line);
  // The end of its input. `wait` leaves the input open until the program has
  // ended: a game told to quit must not also meet the end of its script while
  // it exits.
  void closeInput();
  bool signal(int sig);
  // Its exit status: 128 + the signal when one ended it, 124 when the time
  // limit did (as `timeout` says), -1 when it never started.
  int wait();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
  double timeout_;
};

// Stand-ins for `tools` in `bin`: each appends its name and its arguments to
// `calls`, one a line, then a blank line.
void recordingTools(const fs::path& bin, const fs::path& calls, const std::vector<std::string>& tools);
// What the stand-ins recorded: each command's name and arguments, in order.
std::vector<std::vector<std::string> > recordedCommands(const fs::path& calls);
// The PATH with `bin` searched first.
std::pair<std::string, std::string> pathFirst(const fs::path& bin);

// Runs the command line to its end: its exit status as `Process::wait`.
int run(const std::string& command, RunOptions options = {});

// Waits until the file has at least `count` lines, or holds `needle`.
bool waitForLines(const fs::path& file, std::size_t count, double seconds = 60);
bool waitForText(const fs::path& file, const std::string& needle, double seconds = 60);

// Runs `xdotool ARGS` on the screen; its output, and what it said on its
// error stream appended to `log`, so a lost click can be told apart from a
// game that ignored it.
std::string xdotool(const VirtualScreen& screen, const std::string& args, const fs::path& log);
// The game's window on the screen, waited for ("" when none came).
std::string gameWindow(const VirtualScreen& screen, const fs::path& log);

// A scripted game's own folder under the temporary directory, emptied first:
// its data directory is `dir / "data"`, and it prints to `out`, logs to `err`,
// and xdotool says what it did in `xdo`.
struct GameFiles {
  explicit GameFiles(const std::string& name);
  fs::path dir, out, err, xdo;
  // The game's log, then xdotool's, for a failing assertion.
  std::string diagnosis() const;
};

}  // namespace tv::test
