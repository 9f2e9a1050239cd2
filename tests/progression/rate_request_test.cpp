// The rating prompt: asked once, about 90 s after the start, with the texts
// of the system's language or the dialog's defaults; and the desktop dialog's
// own limits, kept in the data directory across runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/posix_file_system.h"
#include "progression/rate_request.h"
#include "services/desktop_store_review.h"
#include "support/temp_dir.h"

namespace tv {
namespace {

// Stands in for the dialog and keeps each request in order. An entry without a value records the
// call without texts, where the dialog would use its defaults.
struct FakeReview : StoreReview {
  bool allowed = true;
  int asked = 0;  // canRequestRating calls
  std::vector<std::optional<ReviewTexts>> requests;
  bool canRequestRating() const override {
    // The interface makes this method const, so counting needs the cast. It is well defined
    // because the object itself, a member of Prompt, is not const.
    ++const_cast<FakeReview*>(this)->asked;
    return allowed;
  }
  void requestRating(const ReviewTexts& t) override { requests.emplace_back(t); }
  void requestRating() override { requests.emplace_back(std::nullopt); }
  bool showing() const override { return false; }
};

// Starts an engine with only the rating prompt in it. The system language and the review service
// are set before the start handlers run, and rate points to a component that the engine owns.
struct Prompt {
  Engine engine;
  FakeReview review;
  RateRequest* rate;
  explicit Prompt(const char* language = "English") {
    engine.log().setStderr(false);
    engine.platform().setSystemLanguage(language);
    rate = &engine.create("Services").add<RateRequest>();
    rate->review = &review;
    engine.finishCreation();
    engine.runStartHandlers();
  }
};

TEST(RateRequest, AsksOnceAboutNinetySecondsAfterTheStart) {
  Prompt p;
  p.engine.runSeconds(89.9);
  EXPECT_TRUE(p.review.requests.empty());
  // The dialog is not even queried before the time is up, so its limits are judged at the moment
  // of the prompt and not at the start.
  EXPECT_EQ(p.review.asked, 0);
  p.engine.runSeconds(0.2);
  EXPECT_EQ(p.review.requests.size(), 1u);
  p.engine.runSeconds(600);
  EXPECT_EQ(p.review.requests.size(), 1u);

  // Refused by the dialog's limits at that moment, the run does not try again.
  Prompt refused;
  refused.review.allowed = false;
  refused.engine.runSeconds(100);
  refused.review.allowed = true;
  refused.engine.runSeconds(600);
  // One query in 700 seconds: the refusal uses up the run's single attempt, even though the dialog
  // would have agreed later.
  EXPECT_EQ(refused.review.asked, 1);
  EXPECT_TRUE(refused.review.requests.empty());
}

TEST(RateRequest, TheSystemLanguagePicksTheTexts) {
  struct Case {
    const char* language;
    const char* title;  // empty: the dialog's defaults
    const char* rate;
  };
  const Case cases[] = {
      {"Italian", "Vota $PRODUCT_NAME", "Vota Ora!"},
      {"French", "Taux $PRODUCT_NAME", "Votez maintenant!"},
      {"German", "Rate $PRODUCT_NAME", "Jetzt abstimmen"},
      {"Spanish", "Vota $PRODUCT_NAME", "Vota ahora"},
      {"English", "", ""},
      {"Japanese", "", ""},
  };
  for (const Case& c : cases) {
    Prompt p(c.language);
    // Calls the prompt directly instead of waiting the ninety seconds, so the one request recorded
    // is this one.
    p.rate->Vota();
    ASSERT_EQ(p.review.requests.size(), 1u) << c.language;
    const auto& texts = p.review.requests[0];
    // An empty title in the table stands for the call without texts, so the optional must be empty
    // exactly for those languages.
    EXPECT_EQ(texts.has_value(), *c.title != 0) << c.language;
    if (!texts) continue;
    // The $PRODUCT_NAME placeholder passes through untouched here. Filling it in is the dialog's
    // work.
    EXPECT_EQ(texts->title, c.title);
    EXPECT_EQ(texts->rate, c.rate);
    for (const std::string* t : {&texts->question, &texts->lowRating, &texts->highRating, &texts->postpone,
                                 &texts->refuse, &texts->cancel, &texts->feedback})
      EXPECT_FALSE(t->empty()) << c.language;
  }
  EXPECT_EQ(RateRequest::TextsFor("German")->cancel, "Schließen");
  EXPECT_EQ(RateRequest::TextsFor("Spanish")->lowRating, "Lo siento, ¿quieres explicar el motivo?");
}

TEST(Platform, LocaleNamesGiveTheLanguage) {
  // The language code counts up to the underscore, dot or at sign, and the country does not
  // matter: "de_CH@euro" gives German. The code must match whole, so "italian" is not taken for
  // "it", and whatever is not listed, the empty name included, falls back to English.
  const std::pair<const char*, const char*> cases[] = {
      {"it_IT.UTF-8", "Italian"}, {"it", "Italian"},    {"fr_CA.UTF-8", "French"},  {"de_CH@euro", "German"},
      {"es_ES.UTF-8", "Spanish"}, {"es", "Spanish"},    {"en_GB.UTF-8", "English"}, {"ja_JP.UTF-8", "English"},
      {"C.UTF-8", "English"},     {"POSIX", "English"}, {"italian", "English"},     {"", "English"},
  };
  for (const auto& [locale, language] : cases) EXPECT_EQ(Platform::languageFromLocale(locale), language) << locale;
}

// ---- the desktop dialog --------------------------------------------------------------

const std::int64_t kDay = 86400 * kTicksPerSecond;
const std::int64_t kInstalled = ticksFromLocalTime(LocalTime{2026, 1, 10, 9, 0, 0});

// The review holds on to files and log, so it is declared after them and destroyed first. The
// constructor opens it once in an empty directory at kInstalled, which fixes the installation date
// that later runs count from.
struct Dialog {
  test::TempDir dir;
  PosixFileSystem files;
  Log log;
  std::int64_t now = kInstalled;
  std::unique_ptr<DesktopStoreReview> review;
  Dialog() {
    log.setStderr(false);
    log.keepRecent(true);
    open();
  }
  // A new run over the same data directory.
  DesktopStoreReview& open() {
    DesktopStoreReviewSettings s;
    s.dataDir = dir.path;
    // Reads now at each call, so a test moves time by changing that member, even for a dialog
    // already open. The lambda captures this, so a Dialog must not be copied or moved.
    s.clock = [this] { return now; };
    // The new object is built before the assignment destroys the old one, so the old one must have
    // written its state when it changed, not in its destructor. References from an earlier open()
    // dangle from here on.
    review = std::make_unique<DesktopStoreReview>(files, s, &log);
    return *review;
  }
};

TEST(DesktopStoreReview, ItsLimitsHoldAcrossRuns) {
  Dialog d;
  // The wait of three days is inclusive: 2.9 days is too early and exactly 3.0 is enough.
  const std::pair<double, bool> waits[] = {{0, false}, {2.9, false}, {3.0, true}};
  for (const auto& [days, can] : waits) {
    d.now = kInstalled + std::int64_t(days * double(kDay));
    EXPECT_EQ(d.open().canRequestRating(), can) << days << " days after installation";
  }
  d.review->requestRating();
  ASSERT_TRUE(d.review->showing());
  EXPECT_EQ(d.review->texts().title, "Rate Tillvane");
  EXPECT_FALSE(d.review->canRequestRating());  // already showing
  d.review->choose(DesktopStoreReview::Choice::Postpone);
  EXPECT_FALSE(d.review->showing());
  EXPECT_TRUE(d.log.recent().find("the player chose postpone") != std::string::npos);
  // At most once in 30 days, whichever run asks.
  d.now += 29 * kDay;
  EXPECT_FALSE(d.open().canRequestRating());
  d.now += kDay;
  EXPECT_TRUE(d.open().canRequestRating());
  // Read from a freshly opened dialog, so the choice must have come from the data directory.
  EXPECT_EQ(d.review->limits().choice, "postpone");
}

TEST(DesktopStoreReview, RefusingOrRatingEndsItForGood) {
  using Choice = DesktopStoreReview::Choice;
  struct Case {
    const char* what;
    int stars;  // 0: none chosen
    Choice choice;
    bool never;
    const char* kept;
  };
  // Only closing the dialog leaves it open to ask again, and then the stars already given are not
  // kept: 4 stars and Cancel are stored as plain "cancel".
  const Case cases[] = {
      {"refused", 0, Choice::Refuse, true, "refuse"},
      {"rated high", 5, Choice::Rate, true, "rate 5 stars"},
      {"rated low, with feedback", 2, Choice::Feedback, true, "feedback 2 stars"},
      {"stars, then closed", 4, Choice::Cancel, false, "cancel"},
  };
  for (const Case& c : cases) {
    Dialog d;
    // A day past the initial three-day wait, so that limit plays no part.
    d.now = kInstalled + 4 * kDay;
    DesktopStoreReview& r = d.open();
    ReviewTexts t = DesktopStoreReviewSettings::defaultTexts();
    t.question = "Che voto dai a $PRODUCT_NAME ?";
    r.requestRating(t);
    EXPECT_EQ(r.texts().question, "Che voto dai a Tillvane ?");
    // Setting stars turns the page, and four is the lowest rating that leads to the high one. The
    // refused case skips this, since 0 means none were chosen.
    if (c.stars) {
      r.setStars(c.stars);
      EXPECT_EQ(r.page(), c.stars >= 4 ? DesktopStoreReview::Page::High : DesktopStoreReview::Page::Low) << c.what;
    }
    r.choose(c.choice);
    // Far beyond the thirty-day pause, so a dialog that still cannot ask has been ended for good.
    d.now += 400 * kDay;
    EXPECT_EQ(d.open().canRequestRating(), !c.never) << c.what;
    // Goes through d.review, because r referred to the dialog that the open() above has replaced.
    EXPECT_EQ(d.review->limits().choice, c.kept) << c.what;
  }
}

}  // namespace
}  // namespace tv
