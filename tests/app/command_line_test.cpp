// The command line's values: each bad one is refused with a line naming the
// option, and the game exits with status 2 before anything runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

TEST(CommandLine, EachBadValueIsRefusedWithTheOptionNamed) {
  test::TempDir dir;
  const std::string script = (dir.path / "moves.txt").string();
  std::ofstream(script) << "wait 1\n";
  struct Case {
    const char* what;
    // Data dir, seed and seconds as raw text. An empty {} means the option was not given and
    // passes, while std::string() is a given but empty value and is refused.
    CommandLineWords words;
    std::string script;
    int maxFps;
    const char* refusedBy;  // nullptr: accepted
  };
  // Serves as a valid absolute data dir and, in one case, as a script path that exists but is a
  // folder.
  const std::string abs = dir.path.string();
  const Case cases[] = {
      {"all good", {abs, "42", "12.5"}, script, 60, nullptr},
      {"nothing given", {}, "", 0, nullptr},
      {"script from stdin", {}, "-", 0, nullptr},
      {"largest seed", {abs, "18446744073709551615", "0"}, "", 0, nullptr},
      {"empty data dir", {std::string(), {}, {}}, "", 0, "--data-dir"},
      {"relative data dir", {std::string("Save"), {}, {}}, "", 0, "--data-dir"},
      {"negative seed", {{}, "-1", {}}, "", 0, "--seed"},
      {"seed past 64 bits", {{}, "18446744073709551616", {}}, "", 0, "--seed"},
      {"seed with a sign", {{}, "+5", {}}, "", 0, "--seed"},
      {"seed not a number", {{}, "abc", {}}, "", 0, "--seed"},
      {"seconds not a number", {{}, {}, "nan"}, "", 0, "--seconds"},
      {"seconds infinite", {{}, {}, "inf"}, "", 0, "--seconds"},
      {"seconds past a year", {{}, {}, "1e30"}, "", 0, "--seconds"},
      {"negative seconds", {{}, {}, "-1"}, "", 0, "--seconds"},
      {"seconds with junk", {{}, {}, "5s"}, "", 0, "--seconds"},
      {"script is a folder", {}, abs, 0, "--script"},
      {"script missing", {}, abs + "/none.txt", 0, "--script"},
      {"negative fps", {}, "", -5, "--max-fps"},
      {"fps past the cap", {}, "", 100000, "--max-fps"},
  };
  for (const Case& c : cases) {
    // Fresh options for each case, so no value parsed earlier carries over.
    AppOptions o;
    o.script = c.script;
    o.maxFps = c.maxFps;
    const auto why = checkCommandLine(c.words, o);
    if (!c.refusedBy) {
      EXPECT_FALSE(why) << c.what << ": " << *why;
      continue;
    }
    ASSERT_TRUE(why) << c.what;
    // rfind from position 0 can match only at the start, so the message has to begin with the
    // option's name.
    EXPECT_EQ(why->rfind(c.refusedBy, 0), 0u) << c.what << ": " << *why;
    EXPECT_EQ(why->find('\n'), std::string::npos) << c.what;
    EXPECT_LT(why->size(), 120u) << c.what << ": " << *why;
  }
  // An accepted call also writes the parsed values into the options: "7" becomes 7 and "2.5"
  // becomes 2.5.
  AppOptions o;
  ASSERT_FALSE(checkCommandLine({abs, "7", "2.5"}, o));
  EXPECT_EQ(o.seed, 7u);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
}

TEST(CommandLine, TheGameExitsWithStatusTwoOnABadValue) {
  test::TempDir dir;
  const std::string game = TILLVANE_BINARY;
  const std::string base = game + " --headless --fast --data-dir '" + dir.path.string() + "' ";
  for (const char* bad : {"--seconds nan", "--seed -1", "--max-fps -5"}) {
    // system() returns a wait status, not the exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    const int status = std::system((base + bad + " > /dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << bad;
    EXPECT_EQ(WEXITSTATUS(status), 2) << bad;
  }
  // The quotes matter: the shell passes '' on as an empty argument, whereas a bare gap would make
  // --seconds the value of --data-dir. The command is built from game because base already carries
  // a data dir.
  const int status = std::system((game + " --headless --fast --data-dir '' --seconds 1 > /dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace tv
