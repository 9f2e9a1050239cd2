#pragma once
// What the game asks of an ad network: initialise with the game's id, one
// listener with four callbacks, whether a placement is ready, show it, and
// the banner. Callbacks are queued by the network and delivered from its own
// per-frame update, on the game's thread.
#include <string>

namespace tv {

enum class AdResult { Failed, Skipped, Finished };
enum class BannerPosition { BottomCenter };

const char* adResultName(AdResult r);

class AdListener {
 public:
  virtual ~AdListener() = default;
  virtual void onPlacementReady(const std::string& placementId) = 0;
  virtual void onAdError(const std::string& message) = 0;
  virtual void onAdStarted(const std::string& placementId) = 0;
  virtual void onAdFinished(const std::string& placementId, AdResult result) = 0;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  virtual void setListener(AdListener* listener) = 0;
  virtual bool isReady(const std::string& placementId) const = 0;
  virtual void show(const std::string& placementId) = 0;
  virtual void setBannerPosition(BannerPosition position) = 0;
  virtual void showBanner(const std::string& placementId) = 0;
  // The network's own per-frame update: loads, plays and delivers callbacks.
  virtual void update(double seconds) = 0;
};

}  // namespace tv
