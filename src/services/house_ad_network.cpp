/*
 * Plays the part of an ad network in game time. A placement counts down a load, becomes ready by a
 * random draw, is shown as the single card, and starts loading again when that card ends. Loads
 * and cards advance in update(), and only after initialize() has accepted the game id. What
 * happens is queued in events_ and reaches the listener at the end of update(), never from inside
 * show() or close().
 */
#include "services/house_ad_network.h"

#include <algorithm>
#include <cctype>

#include "engine/log.h"

namespace tv {

const char* adResultName(AdResult r) {
  switch (r) {
    case AdResult::Failed: return "Failed";
    case AdResult::Skipped: return "Skipped";
    case AdResult::Finished: return "Finished";
  }
  return "?";
}

namespace {
// Kept apart from the game's generator, and from the seed's own stream.
constexpr std::uint64_t kStreamSalt = 0x6164736e6574ull;

bool sevenDigits(const std::string& id) {
  // isdigit is undefined for negative values, hence the unsigned char parameter.
  return id.size() == 7 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); });
}
}  // namespace

HouseAdNetwork::HouseAdNetwork(HouseAdSettings settings, Log* log)
    : settings_(settings), log_(log), random_(settings.seed ^ kStreamSalt) {
  addPlacement("rewardedVideo", Kind::Rewarded);
  addPlacement("display", Kind::Interstitial);
  addPlacement("BannerBasso", Kind::Banner);
}

// A known id only changes kind and keeps its load state. Adding can reallocate placements_, so a
// pointer from find() must not be held across this call.
void HouseAdNetwork::addPlacement(const std::string& id, Kind kind) {
  if (Placement* p = find(id)) {
    p->kind = kind;
    return;
  }
  placements_.push_back(Placement{id, kind, false, 0});
  // Before initialize() nothing counts down; that call starts the load of the placements already
  // added.
  if (initialized_) load(placements_.back(), settings_.loadSeconds);
}

HouseAdNetwork::Placement* HouseAdNetwork::find(const std::string& id) {
  for (Placement& p : placements_)
    if (p.id == id) return &p;
  return nullptr;
}

const HouseAdNetwork::Placement* HouseAdNetwork::find(const std::string& id) const {
  for (const Placement& p : placements_)
    if (p.id == id) return &p;
  return nullptr;
}

// Rates at or beyond 0 and 1 take no draw, so they leave the random sequence where it was.
bool HouseAdNetwork::chance(double rate) {
  if (rate <= 0) return false;
  if (rate >= 1) return true;
  // Dropping the low 11 bits of a 64-bit draw leaves 53, which a double holds exactly; scaling by
  // 2^-53 gives a value from 0 up to but not including 1.
  return double(random_.next() >> 11) * 0x1.0p-53 < rate;
}

void HouseAdNetwork::initialize(const std::string& gameId, bool testMode) {
  // Set only on success, so a call refused below can be repeated, while a second successful start
  // would reset every load.
  if (initialized_) return;
  if (!settings_.enabled) {
    if (log_) log_->info("ads: off");
    return;
  }
  if (!sevenDigits(gameId)) {
    if (log_) log_->error("ads: the game id \"{}\" is not seven digits; no ads this run", gameId);
    return;
  }
  initialized_ = true;
  if (log_) log_->info("ads: house ads for game {}{}", gameId, testMode ? " (test mode)" : "");
  for (Placement& p : placements_) load(p, settings_.loadSeconds);
}

void HouseAdNetwork::load(Placement& p, double after) {
  p.ready = false;
  p.loadIn = after;
}

bool HouseAdNetwork::isReady(const std::string& placementId) const {
  if (!initialized_ || card_) return false;
  const Placement* p = find(placementId);
  return p && p->ready;
}

void HouseAdNetwork::show(const std::string& placementId) {
  Placement* p = find(placementId);
  if (!isReady(placementId) || !p || p->kind == Kind::Banner) {
    events_.push_back({Event::Type::Error, "placement " + placementId + " is not ready"});
    // A refused show still reports an end, so a listener waiting for the result gets one.
    events_.push_back({Event::Type::Finished, placementId, AdResult::Failed});
    return;
  }
  Card c;
  c.placement = placementId;
  c.kind = p->kind;
  c.length = p->kind == Kind::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
  c.feature = random_.rangeHalfOpen(0, kFeatures);
  // The failure point lies between 20% and 80% of the card: 3 to 12 seconds for a length of 15.
  // The order of the draws here is part of what a seed replays.
  if (chance(settings_.failureRate)) c.failAt = c.length * (0.2 + 0.6 * double(random_.next() >> 11) * 0x1.0p-53);
  card_ = c;
  p->ready = false;
  events_.push_back({Event::Type::Started, placementId});
}

void HouseAdNetwork::showBanner(const std::string& placementId) {
  const Placement* p = find(placementId);
  // Tests the placement directly instead of through isReady(), so a playing card does not block
  // the banner.
  if (!initialized_ || !p || p->kind != Kind::Banner || !p->ready) {
    events_.push_back({Event::Type::Error, "banner " + placementId + " is not ready"});
    return;
  }
  banner_ = placementId;
}

void HouseAdNetwork::close() {
  if (!card_) return;
  end(card_->elapsed >= card_->length ? AdResult::Finished : AdResult::Skipped);
}

void HouseAdNetwork::end(AdResult result) {
  // Copied first, because reset() destroys the card that holds the string.
  const std::string id = card_->placement;
  card_.reset();
  events_.push_back({Event::Type::Finished, id, result});
  if (Placement* p = find(id)) load(*p, settings_.loadSeconds);
}

void HouseAdNetwork::advanceLoads(double seconds) {
  for (Placement& p : placements_) {
    // The playing card's placement is not ready either, but its next load begins only in end().
    if (p.ready || (card_ && card_->placement == p.id)) continue;
    p.loadIn -= seconds;
    // Time past zero is not carried over, and a placement gets at most one answer per update,
    // however long the step.
    if (p.loadIn > 0) continue;
    if (chance(settings_.fillRate)) {
      p.ready = true;
      events_.push_back({Event::Type::Ready, p.id});
    } else {
      events_.push_back({Event::Type::Error, "no fill for " + p.id});
      load(p, settings_.retrySeconds);
    }
  }
}

void HouseAdNetwork::advanceCard(double seconds) {
  if (!card_) return;
  card_->elapsed += seconds;
  if (card_->failAt >= 0 && card_->elapsed >= card_->failAt) {
    events_.push_back({Event::Type::Error, "playback of " + card_->placement + " stopped"});
    // Failure is tested before the end, so a long step that passes both points reports Failed. The
    // small tolerance on the length absorbs rounding: ten steps of 0.1 add up to slightly less
    // than 1.
    end(AdResult::Failed);
  } else if (card_->elapsed >= card_->length - 1e-9) {
    end(AdResult::Finished);
  }
}

void HouseAdNetwork::update(double seconds) {
  clock_ += seconds;
  if (initialized_) {
    // The card goes first, so a placement whose card ends here already has this step taken off its
    // new load.
    advanceCard(seconds);
    advanceLoads(seconds);
  }
  deliver();
}

void HouseAdNetwork::deliver() {
  // A callback may show a placement, which queues more: those wait for the next update.
  std::deque<Event> now;
  now.swap(events_);
  for (const Event& e : now) {
    // Without a listener the events are dropped, not kept. It is tested for each event because a
    // callback may clear it.
    if (!listener_) continue;
    switch (e.type) {
      case Event::Type::Ready: listener_->onPlacementReady(e.text); break;
      case Event::Type::Error: listener_->onAdError(e.text); break;
      case Event::Type::Started: listener_->onAdStarted(e.text); break;
      case Event::Type::Finished: listener_->onAdFinished(e.text, e.result); break;
    }
  }
}

}  // namespace tv
