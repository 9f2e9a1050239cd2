// Esc pressed on the game's window under a virtual X server, through the
// window's own key path: it declines the cloud question without opening the
// menu under it; with nothing open it opens the menu, and again closes it.
#include <gtest/gtest.h>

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
  const test::GameFiles files("back");
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  test::Process game(test::gameBinary() + " --data-dir " + quoted(files.dir / "data") +
                         " --no-reminders --no-ads --seed 3 --window 540x960 --script - > " + quoted(files.out) +
                         " 2> " + quoted(files.err),
                     test::RunOptions(&screen).fedBySay().within(150));
  // Each answer waits for the key before it: one line of output a step.
  std::size_t expected = 0;
  auto ask = [&](const std::string& what) {
    game.say("wait 0.5");
    game.say("get " + what);
    ++expected;
    return test::waitForLines(files.out, expected);
  };
  game.say("wait 1");
  game.say("call CloudSaveGame.AskChangeSavegame");
  ASSERT_TRUE(ask("TextManager.StopControl")) << files.diagnosis();
  const std::string win = test::gameWindow(screen, files.xdo);
  ASSERT_FALSE(win.empty()) << files.diagnosis();
  test::xdotool(screen, "windowfocus --sync " + quoted(win), files.xdo);
  auto esc = [&] { test::xdotool(screen, "key --window " + quoted(win) + " Escape", files.xdo); };

  esc();
  ASSERT_TRUE(ask("CloudSaveGame.stopAsk")) << files.diagnosis();
  ASSERT_TRUE(ask("TextManager.menu")) << files.diagnosis();
  esc();
  ASSERT_TRUE(ask("TextManager.menu")) << files.diagnosis();
  esc();
  ASSERT_TRUE(ask("TextManager.menu")) << files.diagnosis();
  game.say("quit");
  ASSERT_EQ(game.wait(), 0) << files.diagnosis();

  const auto out = lines(files.out);
  ASSERT_GE(out.size(), 5u) << files.diagnosis();
  EXPECT_EQ(out[0], "true") << "the question holds the player";
  EXPECT_EQ(out[1], "true") << "Esc declined the question\n" << files.diagnosis();
  EXPECT_EQ(out[2], "false") << "Esc opened the menu under the question";
  EXPECT_EQ(out[3], "true") << "Esc with nothing open opens the menu\n" << files.diagnosis();
  EXPECT_EQ(out[4], "false") << "Esc closes the menu";
  fs::remove_all(files.dir);
}

}  // namespace
}  // namespace tv
