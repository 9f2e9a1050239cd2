#include "support/window_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tv::test {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline on the steady clock, so a change of the system time cannot stretch or cut a wait;
// fractions of a second count.
Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A child must not outlive the test that started it, even one killed by its
// time limit; and it hears SIGPIPE again, which the test ignores while feeding it.
void childOfThisTest() {
#if defined(__linux__)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  ::signal(SIGPIPE, SIG_DFL);
}

// The environment of a run: ours, with the display and the run's own
// variables in place. Built before the fork, so the child only execs.
std::vector<std::string> environmentFor(const RunOptions& o) {
  std::vector<std::pair<std::string, std::string> > set = o.env;
  if (o.screen) set.emplace_back("DISPLAY", o.screen->display());
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The "=" is part of the match, so setting PATH replaces "PATH=/bin" but leaves "PATHS=x"
    // alone.
    for (const auto& [name, value] : set) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : set) out.push_back(name + "=" + value);
  return out;
}

// The null-ended array that the exec calls need. It points into `words`, which must stay alive and
// unchanged while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Blocks until the child is collected, so no zombie is left; `pid` must be a child not yet waited
// for, or its number could belong to another process.
void reap(pid_t pid, int sig) {
  ::kill(pid, sig);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Counts ended lines only: "a\nb" gives 1 where `lines` gives 2, so a line still being written is
// not taken as complete.
std::size_t newlines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// Asks `done` before looking at the clock, so it is checked at least once even with a limit of 0,
// then about every 50 ms.
bool waitUntil(double seconds, const auto& done) {
  const auto until = after(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string text(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  // Inside single quotes only the quote itself is special: it closes the quoting, adds an escaped
  // quote and opens again, so it's becomes 'it'\''s'.
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string gameBinary() {
  return quoted(std::string(TILLVANE_BINARY));
}

VirtualScreen::VirtualScreen(int width, int height) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("no pipe for the X server: ") + std::strerror(errno);
    return;
  }
  // Descriptor 3 is where the child puts the pipe's write end before exec; the two must agree, or
  // the display number is never received.
  const std::string fd = "3", screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // No shared-memory images: a game built with the sanitizers that drew
  // through them had its leak check die as it exited (every one of six
  // window tests run side by side; none without them).
  std::vector<std::string> argv = {"Xvfb",      "-displayfd", fd,         "-screen",    "0",      screen,
                                   "-nolisten", "tcp",        "-noreset", "-extension", "MIT-SHM"};
  std::vector<char*> args = pointers(argv);
  pid_ = ::fork();
  if (pid_ == 0) {
    childOfThisTest();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The one descriptor of ours the server keeps, as number 3 (a copy is
    // not closed at exec).
    if (fds[1] == 3)
      ::fcntl(3, F_SETFD, 0);
    else
      ::dup2(fds[1], 3);
    ::close_range(4, ~0U, 0);
    ::execvp("Xvfb", args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has already closed its write end, so if the server dies the read below meets the
  // end of the pipe instead of waiting out the limit.
  if (pid_ < 0) {
    error_ = std::string("cannot start the X server: ") + std::strerror(errno);
    ::close(fds[0]);
    return;
  }
  // The server writes its display's number once it takes connections.
  std::string number;
  const auto until = after(30);
  for (char c = 0; c != '\n' && Clock::now() < until;) {
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most 200 ms at a time so that the 30 second limit is looked at again even when the
    // server stays silent.
    if (::poll(&p, 1, 200) <= 0) continue;
    if (::read(fds[0], &c, 1) != 1) break;
    if (c >= '0' && c <= '9') number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "the X server did not say its display";
    reap(pid_, SIGKILL);
    pid_ = -1;
    return;
  }
  // Set only on success, and `ok` tests just this: the digits "99" become ":99".
  display_ = ":" + number;
}

VirtualScreen::~VirtualScreen() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // SIGTERM gives the server five seconds to shut down by itself; the lambda collects it when it
  // does, and `reap` forces the rest.
  if (!waitUntil(5, [&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) reap(pid_, SIGKILL);
}

Process::Process(const std::string& command, RunOptions options) : timeout_(options.timeout) {
  // Returning here leaves `pid_` at -1, so `wait` answers -1 at once and `say` and `signal` do
  // nothing.
  if (options.screen && !options.screen->ok()) return;
  int in[2] = {-1, -1};
  if (options.input) {
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    ::signal(SIGPIPE, SIG_IGN);  // a game that has gone must not take the test with it
  }
  std::vector<std::string> argv = {"sh", "-c", "exec " + command};
  std::vector<std::string> env = environmentFor(options);
  std::vector<char*> args = pointers(argv), envp = pointers(env);
  const std::string cwd = options.cwd.string();
  // The child leads a new process group, which lets a timeout or the destructor kill the command's
  // own children along with it.
  pid_ = ::fork();
  if (pid_ == 0) {
    childOfThisTest();
    ::setpgid(0, 0);
    // The copy made by `dup2` survives exec, while the pipe's original ends are closed. A child
    // holding the write end would never see its own input end.
    if (in[0] >= 0)
      ::dup2(in[0], 0);
    else
      ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::close_range(3, ~0U, 0);  // none of the test's own descriptors
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve("/bin/sh", args.data(), envp.data());
    ::_exit(127);
  }
  if (in[0] >= 0) ::close(in[0]);
  // Stays -1 when no input was asked for, which is what `say` and `closeInput` test.
  input_ = in[1];
  if (pid_ < 0 && input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
}

Process::~Process() {
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    // Also kills the process by its own number, in case it has not yet entered its group, and
    // collects it.
    reap(pid_, SIGKILL);
  }
}

void Process::say(const std::string& line) {
  if (input_ < 0) return;
  const std::string l = line + "\n";
  // A pipe may accept only part of a line, so the rest is sent in further writes. With SIGPIPE
  // ignored, writing to a program that has gone fails and the line is dropped.
  for (std::size_t done = 0; done < l.size();) {
    const ssize_t n = ::write(input_, l.data() + done, l.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

bool Process::signal(int sig) {
  return pid_ > 0 && ::kill(pid_, sig) == 0;
}

void Process::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

int Process::wait() {
  // A second call returns the stored status, since the process can be collected only once.
  if (pid_ <= 0) return status_;
  int status = 0;
  if (!waitUntil(timeout_, [&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    status_ = 124;
  } else {
    // Exit code 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The number may be reused once collected, so it is forgotten here and neither `signal` nor the
  // destructor can hit another process.
  pid_ = -1;
  closeInput();
  return status_;
}

void recordingTools(const fs::path& bin, const fs::path& calls, const std::vector<std::string>& tools) {
  fs::create_directories(bin);
  for (const std::string& tool : tools) {
    const fs::path p = bin / tool;
    // The braces send the name, the arguments and the closing blank line through one append to
    // `calls`.
    std::ofstream(p) << "#!/bin/sh\n{ echo " << tool << "; for a in \"$@\"; do echo \"$a\"; done; echo; } >> "
                     << quoted(calls) << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
}

std::vector<std::vector<std::string> > recordedCommands(const fs::path& calls) {
  std::vector<std::vector<std::string> > commands;
  std::vector<std::string> words;
  // The lines "a", "b", "", "c" give {a, b} and {c}; the last command counts even without its
  // blank line.
  for (std::string& l : lines(calls)) {
    if (!l.empty()) {
      words.push_back(std::move(l));
    } else if (!words.empty()) {
      commands.push_back(std::move(words));
      words.clear();
    }
  }
  if (!words.empty()) commands.push_back(std::move(words));
  return commands;
}

std::pair<std::string, std::string> pathFirst(const fs::path& bin) {
  const char* path = std::getenv("PATH");
  // Without a PATH no colon is added, as an empty entry would mean the current directory.
  return {"PATH", bin.string() + (path ? std::string(":") + path : std::string())};
}

int run(const std::string& command, RunOptions options) {
  return Process(command, std::move(options)).wait();
}

bool waitForLines(const fs::path& file, std::size_t count, double seconds) {
  return waitUntil(seconds, [&] { return newlines(file) >= count; });
}

bool waitForText(const fs::path& file, const std::string& needle, double seconds) {
  return waitUntil(seconds, [&] { return text(file).find(needle) != std::string::npos; });
}

std::string xdotool(const VirtualScreen& screen, const std::string& args, const fs::path& log) {
  // `args` goes to the shell as written, so it can hold several words and must carry its own
  // quoting. The 60 second limit ends searches that wait for a window.
  const std::string cmd = "DISPLAY=" + screen.display() + " timeout 60 xdotool " + args + " 2>> " + quoted(log);
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string gameWindow(const VirtualScreen& screen, const fs::path& log) {
  const std::string found = xdotool(screen, "search --sync --onlyvisible --name Tillvane", log);
  // Several matches come one a line and the first is kept; with no output the result is empty.
  return found.substr(0, found.find('\n'));
}

// The process number keeps tests run side by side apart. `dir` is declared first, so it is ready
// when the other paths are built from it.
GameFiles::GameFiles(const std::string& name)
    : dir(fs::temp_directory_path() / ("tillvane-" + name + "-" + std::to_string(::getpid()))),
      out(dir / "out.txt"),
      err(dir / "err.txt"),
      xdo(dir / "xdo.txt") {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

std::string GameFiles::diagnosis() const {
  std::string t;
  for (const auto& l : lines(err)) t += l + "\n";
  // What xdotool saw and said: a lost click or key is told apart from a game that ignored it.
  for (const auto& l : lines(xdo)) t += "xdotool: " + l + "\n";
  return t;
}

}  // namespace tv::test
