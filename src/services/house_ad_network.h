#pragma once
// The desktop's ad network: there is no ad network on a desktop, so the game
// shows house ads of its own, cards about its own features. Placements load
// for a while, sometimes come back empty and sometimes fail while playing, so
// the game's handling of every answer is exercised; its draws come from a
// generator of its own, so the game's one generator is untouched and a seed
// still replays the rules.
//
// A shown placement is a card with a countdown that plays in game time: at the
// end it is Finished; closed early it is Skipped. The window paints the card
// and the banner; a headless run simply lets the card play for its length.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/random.h"
#include "services/ad_network.h"

namespace tv {

class Log;

struct HouseAdSettings {
  bool enabled = true;         // false: nothing is ever ready (--no-ads)
  double loadSeconds = 3.0;    // from asking to ready
  double retrySeconds = 10.0;  // after a load that came back empty
  double fillRate = 0.9;       // chance that a load fills
  double failureRate = 0.05;   // chance that a shown card fails while playing
  double rewardedSeconds = 15.0;
  double interstitialSeconds = 5.0;
  std::uint64_t seed = 1;
};

class HouseAdNetwork : public AdNetwork {
 public:
  enum class Kind { Rewarded, Interstitial, Banner };
  // The card on screen.
  struct Card {
    std::string placement;
    Kind kind = Kind::Rewarded;
    int feature = 0;    // which of the game's features it is about
    double length = 0;  // seconds
    double elapsed = 0;
    double failAt = -1;  // seconds into the card at which it fails; negative: it does not
    double secondsLeft() const { return length > elapsed ? length - elapsed : 0.0; }
  };
  static constexpr int kFeatures = 6;

  HouseAdNetwork(HouseAdSettings settings, Log* log);

  // Placements the network serves, by id. The game's three are there from the start.
  void addPlacement(const std::string& id, Kind kind);

  void initialize(const std::string& gameId, bool testMode) override;
  void setListener(AdListener* listener) override { listener_ = listener; }
  // One full-screen card at a time: while one plays nothing else is ready.
  bool isReady(const std::string& placementId) const override;
  void show(const std::string& placementId) override;
  void setBannerPosition(BannerPosition position) override { bannerPosition_ = position; }
  void showBanner(const std::string& placementId) override;
  void update(double seconds) override;

  // The card's close control: Skipped before the countdown ends.
  void close();
  const std::optional<Card>& card() const { return card_; }
  bool bannerShowing() const { return !banner_.empty(); }
  const std::string& bannerPlacement() const { return banner_; }
  double seconds() const { return clock_; }  // game time the network has seen
  bool initialized() const { return initialized_; }
  const HouseAdSettings& settings() const { return settings_; }

 private:
  struct Placement {
    std::string id;
    Kind kind = Kind::Rewarded;
    bool ready = false;
    double loadIn = 0;  // seconds until the current load answers
  };
  struct Event {
    enum class Type { Ready, Error, Started, Finished } type;
    std::string text;  // placement id, or the error's message
    AdResult result = AdResult::Finished;
  };

  Placement* find(const std::string& id);
  const Placement* find(const std::string& id) const;
  void load(Placement& p, double after);
  void advanceLoads(double seconds);
  void advanceCard(double seconds);
  void end(AdResult result);
  void deliver();
  bool chance(double rate);

  HouseAdSettings settings_;
  Log* log_;
  Random random_;
  AdListener* listener_ = nullptr;
  std::vector<Placement> placements_;
  std::deque<Event> events_;
  std::optional<Card> card_;
  std::string banner_;
  BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
  bool initialized_ = false;
  double clock_ = 0;
};

}  // namespace tv
