// Esc pressed on the game's window under a virtual X server, through the
// window's own key path: it declines the cloud question without opening the
// menu under it; with nothing open it opens the menu, and again closes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/window_run.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using test::lines;
using test::quoted;

TEST(GameWindow, EscDeclinesTheCloudQuestionThenOpensAndClosesTheMenu) {
  if (!test::VirtualScreen::available() || !test::have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed";
  const fs::path dir = fs::temp_directory_path() / ("tillvane-back-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path outFile = dir / "out.txt", errFile = dir / "err.txt", xdo = dir / "xdo.txt";
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto diagnosis = [&] {
    std::string t;
    for (const auto& l : lines(errFile)) t += l + "\n";
    for (const auto& l : lines(xdo)) t += "xdotool: " + l + "\n";
    return t;
  };
  test::Process game(test::gameBinary() + " --data-dir " + quoted(dir / "data") +
                         " --no-reminders --no-ads --seed 3 --window 540x960 --script - > " + quoted(outFile) + " 2> " +
                         quoted(errFile),
                     test::RunOptions(&screen).fedBySay().within(150));
  // Each answer waits for the key before it: one line of output a step.
  std::size_t expected = 0;
  auto ask = [&](const std::string& what) {
    game.say("wait 0.5");
    game.say("get " + what);
    ++expected;
    return test::waitForLines(outFile, expected);
  };
  game.say("wait 1");
  game.say("call CloudSaveGame.AskChangeSavegame");
  ASSERT_TRUE(ask("TextManager.StopControl")) << diagnosis();
  const std::string win = test::gameWindow(screen, xdo);
  ASSERT_FALSE(win.empty()) << diagnosis();
  test::xdotool(screen, "windowfocus --sync " + quoted(win), xdo);
  auto esc = [&] { test::xdotool(screen, "key --window " + quoted(win) + " Escape", xdo); };

  esc();
  ASSERT_TRUE(ask("CloudSaveGame.stopAsk")) << diagnosis();
  ASSERT_TRUE(ask("TextManager.menu")) << diagnosis();
  esc();
  ASSERT_TRUE(ask("TextManager.menu")) << diagnosis();
  esc();
  ASSERT_TRUE(ask("TextManager.menu")) << diagnosis();
  game.say("quit");
  ASSERT_EQ(game.wait(), 0) << diagnosis();

  const auto out = lines(outFile);
  ASSERT_GE(out.size(), 5u) << diagnosis();
  EXPECT_EQ(out[0], "true") << "the question holds the player";
  EXPECT_EQ(out[1], "true") << "Esc declined the question\n" << diagnosis();
  EXPECT_EQ(out[2], "false") << "Esc opened the menu under the question";
  EXPECT_EQ(out[3], "true") << "Esc with nothing open opens the menu\n" << diagnosis();
  EXPECT_EQ(out[4], "false") << "Esc closes the menu";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
