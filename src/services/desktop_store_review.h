#pragma once
// The desktop's review dialog: a modal panel the HUD paints, with its title,
// question, five stars and buttons. Its limits are its own and kept in the
// data directory ("review.kvx"): not before 3 days after it first met this
// installation, at most once in 30 days, never again once the player refused
// or rated. The player's choice is kept with them and logged.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/file_system.h"
#include "services/store_review.h"

namespace tv {

class Log;

struct DesktopStoreReviewSettings {
  std::filesystem::path dataDir;
  std::string productName = "Tillvane";
  std::function<std::int64_t()> clock;  // local ticks
  double firstAfterDays = 3;
  double everyDays = 30;
  ReviewTexts defaults = defaultTexts();
  static ReviewTexts defaultTexts();
};

class DesktopStoreReview : public StoreReview {
 public:
  enum class Page { Ask, Low, High };
  enum class Choice { Postpone, Refuse, Rate, Cancel, Feedback };
  struct Limits {
    std::int64_t installedAt = 0;  // local ticks; first met
    std::int64_t lastAskedAt = 0;  // 0: never
    bool never = false;            // refused or rated
    std::string choice;            // the last one
  };
  static constexpr const char* kFile = "review.kvx";

  DesktopStoreReview(FileSystem& files, DesktopStoreReviewSettings settings, Log* log);

  bool canRequestRating() const override;
  void requestRating(const ReviewTexts& texts) override;
  void requestRating() override { requestRating(settings_.defaults); }

  // The dialog as the HUD shows it.
  bool showing() const override { return showing_; }
  Page page() const { return page_; }
  int stars() const { return stars_; }
  // The texts with the application's name in place.
  const ReviewTexts& texts() const { return texts_; }
  void setStars(int stars);  // 1-5: on to the low or high rating's page
  void choose(Choice choice);

  const Limits& limits() const { return limits_; }

 private:
  void load();
  void save();
  std::int64_t now() const;

  FileSystem& files_;
  DesktopStoreReviewSettings settings_;
  Log* log_;
  Limits limits_;
  bool showing_ = false;
  Page page_ = Page::Ask;
  int stars_ = 0;
  ReviewTexts texts_;
};

}  // namespace tv
