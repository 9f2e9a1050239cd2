// The desktop's own ad network: placements load, fill or not, play as cards
// for their length of game time and end Finished, Skipped or Failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "services/house_ad_network.h"

namespace tv {
namespace {

// Writes each callback as one line, such as "finished display Skipped", so that a test can count
// exact matches.
struct Heard : AdListener {
  std::vector<std::string> calls;
  void onPlacementReady(const std::string& id) override { calls.push_back("ready " + id); }
  void onAdError(const std::string& m) override { calls.push_back("error " + m); }
  void onAdStarted(const std::string& id) override { calls.push_back("started " + id); }
  void onAdFinished(const std::string& id, AdResult r) override {
    calls.push_back("finished " + id + " " + adResultName(r));
  }
  std::size_t count(const std::string& c) const {
    std::size_t n = 0;
    for (auto& s : calls) n += s == c;
    return n;
  }
};

// `log` and `heard` are declared before `net` because it is given pointers to both: they are built
// first and destroyed last.
struct Net {
  Log log;
  Heard heard;
  HouseAdNetwork net;
  explicit Net(HouseAdSettings s, const std::string& gameId = "1234567") : net(s, &log) {
    log.setStderr(false);
    net.setListener(&heard);
    net.initialize(gameId, false);
  }
  // Frames of 1/60 s, as the game updates the network.
  void run(double seconds) {
    // Rounds to the nearest whole frame: 2.9 s is 174 updates and 0.05 s is 3.
    for (int i = 0; i < int(seconds * 60 + 0.5); ++i) net.update(1.0 / 60);
  }
};

// Every load fills and no playback fails, so tests that use these settings don't depend on chance.
HouseAdSettings sure() {
  HouseAdSettings s;
  s.fillRate = 1;
  s.failureRate = 0;
  return s;
}

TEST(HouseAds, PlacementsAreReadyAfterTheLoadDelay) {
  Net n(sure());
  // The two runs bracket the load delay: not ready after 2.9 s, ready by 3.1 s.
  n.run(2.9);
  EXPECT_FALSE(n.net.isReady("rewardedVideo"));
  n.run(0.2);
  EXPECT_TRUE(n.net.isReady("rewardedVideo"));
  EXPECT_TRUE(n.net.isReady("display"));
  EXPECT_TRUE(n.net.isReady("BannerBasso"));
  EXPECT_EQ(n.heard.count("ready rewardedVideo"), 1u);
  EXPECT_FALSE(n.net.isReady("elsewhere"));
}

TEST(HouseAds, ACardPlaysItsLengthThenFinishesOrIsSkippedWhenClosedEarly) {
  struct Case {
    const char* placement;
    double closeAt;  // negative: watched to the end
    double length;
    const char* ending;
  };
  const Case cases[] = {{"rewardedVideo", -1, 15, "Finished"},
                        {"rewardedVideo", 14.5, 15, "Skipped"},
                        {"display", -1, 5, "Finished"},
                        {"display", 1, 5, "Skipped"}};
  for (const Case& c : cases) {
    Net n(sure());
    n.run(3.1);
    n.net.show(c.placement);
    ASSERT_TRUE(n.net.card().has_value()) << c.placement;
    EXPECT_DOUBLE_EQ(n.net.card()->length, c.length);
    EXPECT_FALSE(n.net.isReady("display")) << "one full-screen card at a time";
    EXPECT_FALSE(n.net.isReady("rewardedVideo"));
    n.run(0.1);
    EXPECT_EQ(n.heard.count(std::string("started ") + c.placement), 1u);
    const std::string end = std::string("finished ") + c.placement + " " + c.ending;
    if (c.closeAt >= 0) {
      // 0.1 s has already been played, so the close falls at closeAt: 14.4 s more for 14.5, half a
      // second before the video would end.
      n.run(c.closeAt - 0.1);
      n.net.close();
    } else {
      // Brings the play time to 0.1 s short of the length, 14.9 of 15 s; the 0.2 s after the check
      // carry it past the end.
      n.run(c.length - 0.2);
      EXPECT_EQ(n.heard.count(end), 0u) << "not before its length";
      n.run(0.2);
    }
    // Three frames in which the ending can reach the listener, needed above all after close().
    n.run(0.05);
    EXPECT_EQ(n.heard.count(end), 1u) << c.placement << " " << c.ending;
    EXPECT_FALSE(n.net.card().has_value());
    // It loads again for the next time.
    n.run(3.1);
    EXPECT_TRUE(n.net.isReady(c.placement));
  }
}

TEST(HouseAds, EmptyLoadsAndFailedPlaybacksAreReported) {
  HouseAdSettings empty = sure();
  empty.fillRate = 0;
  Net e(empty);
  // Long enough for at least two empty loads, which shows that a load without fill is tried again.
  e.run(30);
  EXPECT_FALSE(e.net.isReady("rewardedVideo"));
  EXPECT_GE(e.heard.count("error no fill for rewardedVideo"), 2u);

  HouseAdSettings failing = sure();
  failing.failureRate = 1;
  Net f(failing);
  f.run(3.1);
  f.net.show("rewardedVideo");
  f.run(15);
  EXPECT_EQ(f.heard.count("finished rewardedVideo Failed"), 1u);
  EXPECT_EQ(f.heard.count("finished rewardedVideo Finished"), 0u);

  Net n(sure());
  n.net.show("rewardedVideo");  // before it loaded
  // Showing a placement that has not loaded is reported as a failed ad within three frames, and no
  // card appears.
  n.run(0.05);
  EXPECT_EQ(n.heard.count("finished rewardedVideo Failed"), 1u);
  EXPECT_FALSE(n.net.card().has_value());
}

TEST(HouseAds, SometimesEmptySometimesFailingAsTheRatesSay) {
  HouseAdSettings s;
  s.fillRate = 0.5;
  s.failureRate = 0.5;
  // Keeps the wait after an empty load short, since about half of the loads come back empty here.
  s.retrySeconds = 1;
  Net n(s);
  int failed = 0, finished = 0;
  for (int i = 0; i < 40; ++i) {
    while (!n.net.isReady("display")) n.run(0.5);
    n.net.show("display");
    // Just over the 5 s length of "display", so each ad has ended before the next is shown and the
    // 40 shows give 40 endings.
    n.run(5.1);
  }
  failed = int(n.heard.count("finished display Failed"));
  finished = int(n.heard.count("finished display Finished"));
  EXPECT_EQ(failed + finished, 40);
  // About 20 of each are expected from 40 shows at a rate of one half; the low bound leaves room
  // for chance.
  EXPECT_GT(failed, 8);
  EXPECT_GT(finished, 8);
  EXPECT_GT(n.heard.count("error no fill for display"), 8u);
}

TEST(HouseAds, OffOrWithABadGameIdNothingIsEverReady) {
  HouseAdSettings off = sure();
  off.enabled = false;
  Net a(off);
  // One id is too short and the other has a letter among its seven characters, against the seven
  // digits that the other tests use.
  Net b(sure(), "12345");
  Net c(sure(), "12345a7");
  for (Net* n : {&a, &b, &c}) {
    // Far beyond the 3.1 s by which a working network has its placements ready.
    n->run(20);
    EXPECT_FALSE(n->net.isReady("rewardedVideo"));
    EXPECT_FALSE(n->net.isReady("BannerBasso"));
    n->net.showBanner("BannerBasso");
    EXPECT_FALSE(n->net.bannerShowing());
  }
}

TEST(HouseAds, TheBannerShowsOnceLoaded) {
  Net n(sure());
  n.net.showBanner("BannerBasso");
  EXPECT_FALSE(n.net.bannerShowing());
  n.run(3.1);
  n.net.showBanner("rewardedVideo");
  // BannerBasso has had its 3.1 s to load by now, so neither the early request nor one for a video
  // placement puts a banner up.
  EXPECT_FALSE(n.net.bannerShowing()) << "not a banner placement";
  n.net.showBanner("BannerBasso");
  EXPECT_TRUE(n.net.bannerShowing());
}

}  // namespace
}  // namespace tv
