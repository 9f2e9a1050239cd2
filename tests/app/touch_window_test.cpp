// Touch in the game's window, under a virtual X server, at a phone's window
// size: fingers pushed on SDL's queue as the system reports them (0 to 1
// across the window) drop coins where they land, each finger a tap within the
// tap budget, and open the menu and drag its slider as a mouse does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/window_run.h"

#include "engine/front/imgui_layer.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

using test::lines;

// The centre of a HUD region in a `hud` line, in canvas units.
bool regionCentre(const std::string& hud, const std::string& id, double& x, double& y) {
  const std::regex re("\"id\":\"" + id + "\",\"min\":\\[([-0-9.]+),([-0-9.]+)\\],\"max\":\\[([-0-9.]+),([-0-9.]+)\\]");
  std::smatch m;
  if (!std::regex_search(hud, m, re)) return false;
  x = (std::stod(m[1]) + std::stod(m[3])) / 2;
  y = (std::stod(m[2]) + std::stod(m[4])) / 2;
  return true;
}

int field(const std::string& dump, const std::string& key) {
  const auto at = dump.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atoi(dump.c_str() + at + key.size() + 3);
}

TEST(GameWindowTouch, FingersTapTheTableAndWorkTheMenuAtAPhonesSize) {
  if (!test::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is needed";
  constexpr int kW = 360, kH = 780;
  const fs::path dir = fs::temp_directory_path() / ("tillvane-touch-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string still =
      "set Trebbia.Speed 0\nset GameManager.TimeNextCoin 100000\nset GameManager.nextCoinTime 100000\nwait 1\n";
  const test::VirtualScreen screen(800, 1000);
  ASSERT_TRUE(screen.ok()) << screen.error();
  auto run = [&](const std::string& name, const std::string& script) {
    std::ofstream(dir / (name + ".script")) << script << "quit\n";
    const std::string cmd = test::gameBinary() + " --data-dir " + test::quoted(dir / name) +
                            " --no-reminders --seed 3 --window " + std::to_string(kW) + "x" + std::to_string(kH) +
                            " --script " + test::quoted(dir / (name + ".script")) + " > " +
                            test::quoted(dir / (name + ".out")) + " 2> " + test::quoted(dir / (name + ".err"));
    test::run(cmd, &screen);
    return lines(dir / (name + ".out"));
  };

  // Where the table and the menu's controls are drawn at this size: the same
  // seed frames the same view.
  const auto where = run("where", still + "screenpoint -4.6 2.5 0.3\nhud\ncall TextManager.OpenMenu\nwait 0.5\nhud\n");
  ASSERT_GE(where.size(), 3u) << "no answers from the first run";
  double tx = 0, ty = 0;
  ASSERT_EQ(std::sscanf(where[0].c_str(), "[%lf,%lf]", &tx, &ty), 2) << where[0];
  const double scale = std::min(kW / ImGuiLayer::kCanvasWidth, kH / ImGuiLayer::kCanvasHeight);
  double mx = 0, my = 0, sx = 0, sy = 0;
  ASSERT_TRUE(regionCentre(where[1], "menu", mx, my)) << where[1];
  ASSERT_TRUE(regionCentre(where[2], "music.slider", sx, sy)) << where[2];
  double sMin = 0, sMax = 0;
  {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        where[2], m, std::regex("\"music.slider\",\"min\":\\[([-0-9.]+),[-0-9.]+\\],\"max\":\\[([-0-9.]+)")));
    sMin = std::stod(m[1]);
    sMax = std::stod(m[2]);
  }
  auto norm = [&](double canvasX, double canvasY) {
    return std::to_string(canvasX * scale / kW) + " " + std::to_string(canvasY * scale / kH);
  };
  auto tableAt = [&](int i) {  // fingers spread a little across the table
    return std::to_string((tx + 12.0 * (i % 4) - 18.0) / kW) + " " + std::to_string((ty + 10.0 * (i / 4)) / kH);
  };

  std::string script = still + "dump\n";
  // Two fingers at once: two coins.
  for (int i = 0; i < 2; ++i) script += "touch down " + std::to_string(i) + " " + tableAt(i) + "\n";
  script += "wait 0.1\n";
  for (int i = 0; i < 2; ++i) script += "touch up " + std::to_string(i) + " " + tableAt(i) + "\n";
  script += "wait 1.5\ndump\n";
  // Eight more at once: the budget, regained to five since, lets five through.
  for (int i = 0; i < 8; ++i) script += "touch down " + std::to_string(10 + i) + " " + tableAt(i) + "\n";
  script += "wait 0.1\n";
  for (int i = 0; i < 8; ++i) script += "touch up " + std::to_string(10 + i) + " " + tableAt(i) + "\n";
  script += "wait 1.5\ndump\n";
  // The menu's button fires on the finger's release; the slider follows the
  // finger that holds it, not one tapping the table meanwhile.
  script += "touch down 30 " + norm(mx, my) + "\nwait 0.1\ntouch up 30 " + norm(mx, my) +
            "\nwait 0.5\nget TextManager.menu\n";
  script += "touch down 31 " + norm(sMax - 1, sy) + "\nwait 0.1\n";
  script += "touch down 32 " + norm(sMin + 1, sy + 300) + "\ntouch up 32 " + norm(sMin + 1, sy + 300) + "\n";
  script += "touch move 31 " + norm(sMin + 0.25 * (sMax - sMin), sy) + "\nwait 0.1\n";
  script += "touch up 31 " + norm(sMin + 0.25 * (sMax - sMin), sy) + "\nwait 0.5\nget GameManager.bgVolume\n";
  script += "touch down 40 2 0.5\n";  // off the window: refused
  const auto out = run("touch", script);
  const std::string err = test::text(dir / "touch.err");
  ASSERT_GE(out.size(), 5u) << err;
  const int start = field(out[0], "Coin"), afterTwo = field(out[1], "Coin"), afterEight = field(out[2], "Coin");
  ASSERT_GT(start, 10) << out[0];
  EXPECT_EQ(afterTwo, start - 2) << "each of two fingers is a tap\n" << err;
  EXPECT_GE(start - 2 - afterEight, 4) << "taps within the budget drop coins\n" << err;
  EXPECT_LE(start - 2 - afterEight, 5) << "no more than the budget allows\n" << err;
  EXPECT_EQ(out[3], "true") << "the menu did not open by touch\n" << err;
  EXPECT_NEAR(std::stod(out[4]), 0.25, 0.02) << "the slider did not follow the finger\n" << err;
  EXPECT_NE(err.find("usage: touch"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tv
