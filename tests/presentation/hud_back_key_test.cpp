// Esc, the desktop's back key, as the HUD takes it: the panel, dialog or ad
// on top goes as its own way out would take it (the cloud question declined,
// the review put off, the offer refused, the ad skipped), one a press, and
// nothing reaches what lies under it. Also: an ad offer waits while the
// review dialog is on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/log.h"
#include "engine/posix_file_system.h"
#include "hud_fixture.h"
#include "persistence/cloud_save_game.h"
#include "presentation/hud_painter.h"
#include "progression/daily_quest.h"
#include "progression/rate_request.h"
#include "services/desktop_game_services.h"
#include "services/desktop_store_review.h"
#include "services/house_ad_network.h"
#include "support/recording_painter.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

const std::int64_t kNoon = ticksFromLocalTime(LocalTime{2026, 12, 25, 12, 0, 0});
constexpr std::int64_t kDay = 86400 * kTicksPerSecond;

struct Back {
  test::TempDir dir;
  PosixFileSystem files;
  test::HudFixture f;
  Log log;
  DailyQuest* dq;
  CloudSaveGame* cloud;
  std::unique_ptr<DesktopGameServices> client;
  std::unique_ptr<DesktopStoreReview> review;
  HouseAdNetwork net;
  std::unique_ptr<HudPainter> painter;
  test::RecordingPainter canvas;
  std::int64_t now = kNoon;
  std::string adEnd;  // the last ad's end, as the network told it

  struct Ends : AdListener {
    std::string* last;
    explicit Ends(std::string* l) : last(l) {}
    void onPlacementReady(const std::string&) override {}
    void onAdError(const std::string&) override {}
    void onAdStarted(const std::string&) override {}
    void onAdFinished(const std::string& id, AdResult r) override { *last = id + " " + adResultName(r); }
  } ends{&adEnd};

  Back() : net(sure(), &log) {
    log.setStderr(false);
    dq = &f.gm->gameObject().add<DailyQuest>();
    dq->gm = f.gm;
    dq->tm = f.tm;
    f.pi->gm = f.gm;
    f.pi->tm = f.tm;
    cloud = &f.gm->gameObject().add<CloudSaveGame>();
    cloud->tm = f.tm;
    f.engine.finishCreation();
    DesktopGameServicesSettings s;
    s.database = dir.path / "gameservices.db";
    s.cloudDir = dir.path / "cloud";
    s.clock = [] { return kNoon; };
    s.waitForAnswers = true;
    client = std::make_unique<DesktopGameServices>(files, s, nullptr);
    DesktopStoreReviewSettings r;
    r.dataDir = dir.path;
    r.clock = [this] { return now; };
    review = std::make_unique<DesktopStoreReview>(files, r, nullptr);
    now += 4 * kDay;  // past the dialog's first days: it may ask
    f.tm->review = review.get();
    net.initialize("1234567", false);
    net.setListener(&ends);
    for (int i = 0; i < 200; ++i) net.update(1.0 / 60);  // loaded
    HudPainter::Refs refs{f.tm, f.sceff, f.gm, f.sound, f.ads, dq, nullptr, f.pi, &f.engine.camera()};
    refs.cloud = cloud;
    refs.gameScreens = client.get();
    refs.review = review.get();
    refs.adNetwork = &net;
    painter = std::make_unique<HudPainter>(refs);
    for (int i = 0; i < 20000 && client->pending(); ++i) {
      client->update(0.05);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    f.gm->GameLoaded = true;
  }
  static HouseAdSettings sure() {
    HouseAdSettings s;
    s.fillRate = 1;
    s.failureRate = 0;
    return s;
  }
  void paint() {
    canvas.clear();
    painter->paint(canvas, 0.0, false);
  }
  // One press of Esc, as the window takes it: a panel closed, or else the menu opened.
  bool esc() {
    f.steps(1);
    paint();
    const bool closed = painter->closeTopPanel();
    net.update(0.01);  // the network tells its listener of a skipped ad
    f.steps(1);
    paint();
    return closed;
  }
  void offer() {
    f.ads->AdsIsReady = true;
    f.tm->AskForCoinResupply = true;
    f.steps(1);
  }
};

TEST(BackKey, EachPanelGoesAsItsOwnWayOutWouldTakeIt) {
  struct Case {
    const char* what;
    std::function<void(Back&)> open;
    std::function<void(Back&)> check;  // after one press
  };
  using Page = DesktopStoreReview::Page;
  const Case cases[] = {
      {"the menu", [](Back& b) { b.f.tm->OpenMenu(); }, [](Back& b) { EXPECT_FALSE(b.f.tm->menu); }},
      {"the cloud question", [](Back& b) { b.cloud->AskChangeSavegame(); },
       [](Back& b) {
         EXPECT_FALSE(b.cloud->CloudObj.showing());
         EXPECT_TRUE(b.cloud->stopAsk);  // declined: not asked again in this run
       }},
      {"the review's question", [](Back& b) { b.review->requestRating(*RateRequest::TextsFor("German")); },
       [](Back& b) {
         EXPECT_FALSE(b.review->showing());
         EXPECT_EQ(b.review->limits().choice, "postpone");
         EXPECT_FALSE(b.review->limits().never);  // "not now" leaves it free to ask another time
       }},
      {"the review's low-rating page",
       [](Back& b) {
         b.review->requestRating();
         b.review->setStars(2);
         ASSERT_EQ(b.review->page(), Page::Low);
       },
       [](Back& b) {
         EXPECT_FALSE(b.review->showing());
         EXPECT_EQ(b.review->limits().choice, "cancel");
         EXPECT_FALSE(b.review->limits().never);
       }},
      {"an ad offer", [](Back& b) { b.offer(); },
       [](Back& b) {
         EXPECT_FALSE(b.f.tm->AdsAsk.showing());
         EXPECT_TRUE(b.f.ads->StopAdsAsk);  // refused, as its "No, thanks"
         EXPECT_FALSE(b.f.ads->StartAds);
       }},
      {"a rewarded ad", [](Back& b) { b.net.show("rewardedVideo"); },
       [](Back& b) {
         EXPECT_FALSE(b.net.card().has_value());
         EXPECT_EQ(b.adEnd, "rewardedVideo Skipped");
       }},
      {"the level-up tutorial", [](Back& b) { b.f.tm->TutorialLevelUpReward(); },
       [](Back& b) {
         EXPECT_FALSE(b.f.tm->TutRewardLevelUp.showing());
         EXPECT_TRUE(b.f.tm->StopShowTutRewardLevelUp);
       }},
      {"the first prize's tutorial",
       [](Back& b) {
         b.f.gm->prizeCounter(1, 1) = 1;
         b.f.pi->TutorialPrizesInfo();
         ASSERT_TRUE(b.f.pi->TutPrizes.showing());
       },
       [](Back& b) {
         EXPECT_FALSE(b.f.pi->TutPrizes.showing());
         EXPECT_TRUE(b.f.gm->TutPrizesInfo);
       }},
      {"the quests", [](Back& b) { b.dq->OpenUI(); }, [](Back& b) { EXPECT_FALSE(b.dq->DQ_Obj.showing()); }},
      {"the achievements", [](Back& b) { b.client->showAchievements(); },
       [](Back& b) { EXPECT_EQ(b.client->screen(), DesktopGameServices::Screen::None); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Back b;
    c.open(b);
    b.f.steps(1);
    b.paint();
    ASSERT_TRUE(b.painter->holdsPlayer() || b.f.tm->StopControl);
    ASSERT_TRUE(b.esc());
    c.check(b);
    EXPECT_FALSE(b.f.tm->StopControl);
    EXPECT_FALSE(b.painter->holdsPlayer());
    EXPECT_FALSE(b.f.tm->menu);  // the press went to the panel, not to the menu under it
    EXPECT_FALSE(b.esc());       // nothing left: the window would open the menu now
  }
}

// Stacked, they go from the top down, one a press; a confirmation goes back
// to the question it came from, not past it.
TEST(BackKey, StackedPanelsCloseFromTheTopDown) {
  Back b;
  b.f.tm->OpenMenu();
  b.f.steps(1);
  b.f.tm->OpenDeleteMenu();
  b.cloud->AskChangeSavegame();
  b.cloud->AskDelete();
  b.review->requestRating();

  ASSERT_TRUE(b.esc());
  EXPECT_FALSE(b.review->showing());
  EXPECT_TRUE(b.cloud->CloudDeleteGO.showing());

  ASSERT_TRUE(b.esc());
  EXPECT_FALSE(b.cloud->CloudDeleteGO.showing());
  EXPECT_TRUE(b.cloud->CloudGO.showing());  // back at the question
  EXPECT_FALSE(b.cloud->stopAsk);

  ASSERT_TRUE(b.esc());
  EXPECT_FALSE(b.cloud->CloudObj.showing());
  EXPECT_TRUE(b.cloud->stopAsk);

  ASSERT_TRUE(b.esc());
  EXPECT_FALSE(b.f.tm->MenuDelete.showing());  // the delete confirmation, its "No": nothing deleted
  EXPECT_TRUE(b.f.tm->menu);
  EXPECT_TRUE(b.f.gm->GameLoaded);

  ASSERT_TRUE(b.esc());
  EXPECT_FALSE(b.f.tm->menu);
  EXPECT_FALSE(b.f.tm->MenuImage.showing());
  EXPECT_FALSE(b.esc());
}

// The review and the first ad offer both come about 90 s after the start.
// An offer raised while the review is on screen waits for it, as it waits
// for a panel that holds the player; then it opens with its full delay.
TEST(BackKey, AnOfferWaitsWhileTheReviewIsOnScreen) {
  Back b;
  b.review->requestRating();
  b.offer();
  b.f.seconds(3);
  EXPECT_FALSE(b.f.tm->AdsAsk.showing());
  EXPECT_TRUE(b.f.tm->AskForCoinResupply);  // kept, not dropped
  b.paint();
  EXPECT_EQ(b.painter->region("offer.no"), nullptr);

  ASSERT_TRUE(b.esc());  // "not now"
  EXPECT_TRUE(b.f.tm->AdsAsk.showing());
  EXPECT_FALSE(b.f.tm->AskForCoinResupply);
  EXPECT_TRUE(b.f.tm->StopControl);
  EXPECT_FALSE(b.f.tm->AdsAskYes.showing());  // its accept control's delay starts now
  b.f.seconds(2.1);
  EXPECT_TRUE(b.f.tm->AdsAskYes.showing());
}

}  // namespace
}  // namespace tv
