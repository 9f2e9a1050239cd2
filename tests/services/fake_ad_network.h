#pragma once
// An ad network whose answers the test scripts: which placements are ready,
// and how each shown video ends. Answers reach the listener on the network's
// next update, as a real client delivers them.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "services/ad_network.h"

namespace tv::test {

struct FakeAdNetwork : AdNetwork {
  std::map<std::string, bool> ready;
  std::vector<std::string> shown;
  std::vector<std::string> banners;
  std::string gameId;
  bool testMode = true;
  AdListener* listener = nullptr;
  std::deque<std::function<void()>> answers;

  void initialize(const std::string& id, bool test) override {
    gameId = id;
    testMode = test;
  }
  void setListener(AdListener* l) override { listener = l; }
  bool isReady(const std::string& id) const override {
    auto it = ready.find(id);
    return it != ready.end() && it->second;
  }
  void show(const std::string& id) override {
    shown.push_back(id);
    ready[id] = false;
    answers.push_back([this, id] { listener->onAdStarted(id); });
  }
  void setBannerPosition(BannerPosition) override {}
  void showBanner(const std::string& id) override { banners.push_back(id); }
  void update(double) override {
    auto now = std::move(answers);
    answers.clear();
    for (auto& a : now) a();
  }

  void becomeReady(const std::string& id) {
    ready[id] = true;
    answers.push_back([this, id] { listener->onPlacementReady(id); });
  }
  void end(const std::string& id, AdResult result) {
    answers.push_back([this, id, result] { listener->onAdFinished(id, result); });
  }
  std::size_t timesShown(const std::string& id) const {
    std::size_t n = 0;
    for (auto& s : shown) n += s == id;
    return n;
  }
};

}  // namespace tv::test
