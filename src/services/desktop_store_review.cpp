/*
 * Decides when the player may be asked for a rating, and holds the state of the dialog that asks.
 * The limits are loaded at construction and written back whenever they change, so they hold across
 * runs. requestRating() checks them and opens the dialog, setStars() moves it to the page for a
 * low or high rating, and choose() closes it and records the outcome. Calls that don't fit the
 * current state are ignored.
 */
#include "services/desktop_store_review.h"

#include <fmt/format.h>

#include "engine/log.h"
#include "engine/platform.h"
#include "persistence/save_store.h"

namespace tv {

namespace {

constexpr double kTicksPerDay = 86400.0 * double(kTicksPerSecond);

// Replaces each occurrence of the key. In "Rate $PRODUCT_NAME" it is found at 5, so "Rate " and
// the name are appended and the search goes on from 18. Only the source text is searched, so a
// name that contains the key cannot loop.
std::string withName(const std::string& text, const std::string& name) {
  static const std::string key = "$PRODUCT_NAME";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, from)) {
    out.append(text, from, at - from);
    out += name;
    from = at + key.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

// These words go into the limits file as well as the log.
const char* choiceName(DesktopStoreReview::Choice c) {
  switch (c) {
    case DesktopStoreReview::Choice::Postpone: return "postpone";
    case DesktopStoreReview::Choice::Refuse: return "refuse";
    case DesktopStoreReview::Choice::Rate: return "rate";
    case DesktopStoreReview::Choice::Cancel: return "cancel";
    case DesktopStoreReview::Choice::Feedback: return "feedback";
  }
  return "?";
}

}  // namespace

// The values fill ReviewTexts by position, so their order must match its fields. The key stays in
// place until requestRating() puts the name in.
ReviewTexts DesktopStoreReviewSettings::defaultTexts() {
  return ReviewTexts{"Rate $PRODUCT_NAME",
                     "How would you rate $PRODUCT_NAME?",
                     "Sorry to hear that. Would you tell us why?",
                     "Great!",
                     "Not now",
                     "Don't ask again",
                     "Rate now",
                     "Close",
                     "Send feedback"};
}

DesktopStoreReview::DesktopStoreReview(FileSystem& files, DesktopStoreReviewSettings settings, Log* log)
    : files_(files), settings_(std::move(settings)), log_(log) {
  load();
}

std::int64_t DesktopStoreReview::now() const {
  return settings_.clock ? settings_.clock() : 0;
}

void DesktopStoreReview::load() {
  SaveStore store(files_, settings_.dataDir);
  auto doc = store.readDocument(kFile);
  if (!doc) {
    // First met: the installation's time, by the dialog's own record.
    limits_.installedAt = now();
    // Must come before save(), which creates the file: a missing file is a normal first run and
    // stays silent, while one that exists but cannot be read gets a warning.
    if (store.exists(kFile) && log_)
      log_->warning("store review: {} cannot be read ({}); starting afresh", kFile, doc.error());
    // Written at once, so the wait before the first question is counted from this run and not from
    // a later one.
    save();
    return;
  }
  // Each key is optional; one that is absent leaves its field at the default.
  if (auto v = doc->get<std::int64_t>("installedat")) limits_.installedAt = *v;
  if (auto v = doc->get<std::int64_t>("lastaskedat")) limits_.lastAskedAt = *v;
  if (auto v = doc->get<bool>("never")) limits_.never = *v;
  if (auto v = doc->get<Text>("choice")) limits_.choice = v->value_or("");
}

void DesktopStoreReview::save() {
  SaveStore store(files_, settings_.dataDir);
  const SaveStore::Entries entries{
      {"installedat", limits_.installedAt},
      {"lastaskedat", limits_.lastAskedAt},
      {"never", limits_.never},
      {"choice", Text(limits_.choice)},
  };
  // A failed write is only logged; the limits in memory still hold for the rest of the run.
  if (Status s = store.writeKeys(kFile, entries); !s && log_)
    log_->warning("store review: cannot keep its limits: {}", s.error());
}

bool DesktopStoreReview::canRequestRating() const {
  if (showing_ || limits_.never) return false;
  const double t = double(now());
  // With the default 3 and 30 days, an installation met on day 0 can be asked from day 3 on; if
  // asked then, next on day 33. Both bounds are inclusive.
  if (t - double(limits_.installedAt) < settings_.firstAfterDays * kTicksPerDay) return false;
  return limits_.lastAskedAt == 0 || t - double(limits_.lastAskedAt) >= settings_.everyDays * kTicksPerDay;
}

void DesktopStoreReview::requestRating(const ReviewTexts& texts) {
  // The dialog keeps its own limits whoever asks.
  if (!canRequestRating()) return;
  const std::string& n = settings_.productName;
  // Filled by position as well: the calls must keep the order of the fields in ReviewTexts.
  texts_ = ReviewTexts{withName(texts.title, n),      withName(texts.question, n), withName(texts.lowRating, n),
                       withName(texts.highRating, n), withName(texts.postpone, n), withName(texts.refuse, n),
                       withName(texts.rate, n),       withName(texts.cancel, n),   withName(texts.feedback, n)};
  showing_ = true;
  page_ = Page::Ask;
  stars_ = 0;
  // Counted when the dialog opens, not when it is answered, so quitting with it on screen still
  // uses up this turn.
  limits_.lastAskedAt = now();
  save();
  if (log_) log_->info("store review: asking \"{}\"", texts_.question);
}

void DesktopStoreReview::setStars(int stars) {
  if (!showing_ || stars < 1 || stars > 5) return;
  stars_ = stars;
  // 3 stars lead to the low page and 4 to the high one. The player may change the rating while the
  // dialog is open, and the page follows.
  page_ = stars >= 4 ? Page::High : Page::Low;
}

void DesktopStoreReview::choose(Choice choice) {
  if (!showing_) return;
  showing_ = false;
  std::string what = choiceName(choice);
  // Keeps the rating with the choice, as in "rate 5 stars".
  if (choice == Choice::Rate || choice == Choice::Feedback) what = fmt::format("{} {} stars", what, stars_);
  limits_.choice = what;
  // These three end the questions for good; postponing or cancelling leaves only the wait between
  // questions.
  if (choice == Choice::Refuse || choice == Choice::Rate || choice == Choice::Feedback) limits_.never = true;
  save();
  if (!log_) return;
  log_->info("store review: the player chose {}", what);
  // No store on a desktop to send the player to.
  if (choice == Choice::Rate) log_->info("store review: a store would now open the game's page");
}

}  // namespace tv
