#pragma once
// What the game asks of the store's review dialog: whether its own limits
// allow a request now, and the request, with nine texts of the game's own or
// the dialog's defaults. The player's choice in the dialog is its business.
#include <string>

namespace tv {

// In the dialog's order. "$PRODUCT_NAME" stands for the application's name.
struct ReviewTexts {
  std::string title, question, lowRating, highRating, postpone, refuse, rate, cancel, feedback;
};

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  virtual bool canRequestRating() const = 0;
  virtual void requestRating(const ReviewTexts& texts) = 0;
  virtual void requestRating() = 0;  // the dialog's default texts
  // The dialog is on screen, over the game.
  virtual bool showing() const = 0;
};

}  // namespace tv
