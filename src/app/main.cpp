// Tillvane: a coin pusher on a farm.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/app.h"
#include "app/command_line.h"
#include "app/front_end.h"
#include "engine/large_pages.h"
#include "engine/version.h"

// Reads the command line in two stages. CLI11 fills the fields of o directly where its own checks
// are enough, while the data folder, seed and seconds are first taken as plain words for
// checkCommandLine. A value refused after parsing prints one message to stderr and exits with 2,
// before the application starts. The rest of the run, and the exit status, belong to
// runApplication.
int main(int argc, char** argv) {
  tv::AppOptions o;
  CLI::App cli{
      "Tillvane: a coin pusher on a farm. Tap the table to drop coins; the harvester pushes them over the edge."};
  cli.set_version_flag("--version", "tillvane " + std::string(tv::kGameVersion));
  tv::CommandLineWords words;
  std::string dataDir, seedWord, secondsWord;
  // The Option pointers are kept because count() tells after parsing whether the user gave the
  // option, which the bound string alone cannot show.
  CLI::Option* dataDirOption = cli.add_option(
      "--data-dir", dataDir,
      "where saves and the log go, an absolute folder (default: $XDG_DATA_HOME/tillvane or ~/.local/share/tillvane)");
  CLI::Option* seed = cli.add_option(
      "--seed", seedWord,
      "seed of the game's random generator (default: from the clock, logged so the game can be replayed)");
  cli.add_option("--lang", o.lang,
                 "system language: it, en, fr, de or es (default: from the system locale); the game speaks Italian or "
                 "English, the rating prompt all five")
      ->check(CLI::IsMember({"it", "en", "fr", "de", "es"}));
  cli.add_flag("--headless", o.headless, "no window: run the rules and physics only");
  CLI::Option* seconds = cli.add_option("--seconds", secondsWord, "game seconds to run, then stop");
  cli.add_flag("--fast", o.fast, "headless: run as fast as the machine allows instead of real time");
  cli.add_option("--script", o.script, "console commands, one per line, from FILE or - for stdin");
  cli.add_flag("--autoplay", o.autoplay, "tap like a steady player");
  cli.add_flag("--quiet", o.quietLog, "log warnings and errors only");
  cli.add_option("--clock", o.clock,
                 "pin the local clock to \"YYYY-MM-DD HH:MM:SS\"; it then runs with game time, so runs repeat exactly");
  cli.add_option("--physics-threads", o.physicsThreads,
                 "threads of the physics step (default 1, the only setting whose runs repeat exactly; more need Bullet "
                 "built with threads, see the README)")
      ->check(CLI::Range(1, 64));
  std::string window;
  cli.add_option("--window", window, "window size WxH (default 540x960)");
  cli.add_flag("--fullscreen", o.fullscreen, "start in full screen (F11 toggles)");
  cli.add_flag("--gles", o.gles, "draw with OpenGL ES 3.0, as on a phone, instead of OpenGL 3.3 core");
  cli.add_option("--max-fps", o.maxFps, "cap on frames drawn per second");
  // CLI11 sets a flag's variable to true when the flag is present, so the negative switches need
  // their own locals and are inverted into o after parsing.
  bool noVsync = false;
  cli.add_flag("--no-vsync", noVsync, "do not wait for the display's refresh");
  bool noAntialias = false;
  cli.add_flag("--no-antialias", noAntialias, "do not smooth the scene's edges (saves a full-screen pass)");
  cli.add_option("--screenshot", o.screenshot,
                 "window: run --seconds of game time, write the last frame as PNG and exit");
  cli.add_flag("--no-reminders", o.noReminders, "window: schedule no reminders on leaving and cancel none on starting");
  cli.add_flag("--no-ads", o.noAds, "no ads: no banner, no offers, no forced ad");
  cli.add_option("--ad-game-id", o.adGameId, "the ad network's id for this game (seven digits)");
  cli.add_option("--ad-fill", o.adFillRate, "chance that an ad loads, 0 to 1 (default 0.9)")
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--ad-failure", o.adFailureRate, "chance that a shown ad fails, 0 to 1 (default 0.05)")
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--cloud-dir", o.cloudDir,
                 "folder of the cloud saved game, e.g. one a sync tool shares between machines (default: cloud/ under "
                 "the data directory)");
  cli.add_flag("--signed-out", o.signedOut,
               "start signed out of the game services; the achievements or leaderboards button signs in");
  cli.add_flag("--debug-hud", o.debugHud, "show the cloud save's status line in a corner of the window");

  // `tillvane save show FILE` inspects a save file.
  if (argc >= 2 && std::string(argv[1]) == "save") {
    // Skips the program name and the word save, so `tillvane save show FILE` passes on {"show",
    // "FILE"}. This has to come before the parse: no subcommand or positional argument is
    // declared, so CLI11 would reject these words.
    std::vector<std::string> args(argv + 2, argv + argc);
    return tv::runSaveCommandEntry(args);
  }

  // The macro returns from main itself on a parse error and also after --help or --version, so
  // nothing below runs in those cases.
  CLI11_PARSE(cli, argc, argv);
  if (dataDirOption->count()) words.dataDir = dataDir, o.dataDir = dataDir;
  if (seed->count()) words.seed = seedWord;
  if (seconds->count()) words.seconds = secondsWord;
  // A result that holds a value is the message to print; an empty one lets the start go on.
  if (auto why = tv::checkCommandLine(words, o)) {
    std::cerr << *why << "\n";
    return 2;
  }
  // Without --seed the clock supplies one, and seedFromClock marks that the user did not choose
  // it.
  if (!seed->count()) {
    o.seed = tv::seedFromClock();
    o.seedFromClock = true;
  }
  // An empty clock means the option was not used. The parsed time is only tested here; o.clock
  // goes on as text.
  if (!o.clock.empty() && !tv::parseLocalTime(o.clock)) {
    std::cerr << "--clock: expected \"YYYY-MM-DD HH:MM:SS\", got \"" << o.clock << "\"\n";
    return 2;
  }
  o.vsync = !noVsync;
  o.antialias = !noAntialias;
  if (!window.empty()) {
    int w = 0, h = 0;
    // The count is tested first, so w and h are compared only once both were read. "540x960" gives
    // 540 and 960; "540" yields one number and "540x32" a height under 64, so both are refused.
    if (std::sscanf(window.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
      std::cerr << "--window: expected WxH, e.g. 540x960\n";
      return 2;
    }
    o.windowWidth = w;
    o.windowHeight = h;
  }
  // Before the world is built, so its bodies and the solver's rows are on them.
  o.largePages = tv::preferLargePages();
  return tv::runApplication(o);
}
