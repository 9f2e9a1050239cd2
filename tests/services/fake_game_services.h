/*
 * Calls are logged at once, while answers to open, read and write wait in a queue ordered by due
 * time and run only from update(), which moves the fake's own clock on. Whether an operation fails
 * is settled when it is asked for; its effect on the saved games or the open set comes with its
 * answer. A test therefore sets the public fields, makes the call and then updates until the
 * answer is due.
 */
#pragma once
// A game-services client for tests: it answers after a set delay of game
// time (per operation if wanted), fails the operations it is told to, keeps
// saved games in memory and records every call.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/game_services_client.h"

namespace tv::test {

class FakeGameServices : public GameServicesClient {
 public:
  enum class Op { Open, Read, Write };

  bool signedIn = true;
  double delay = 0.5;                        // game seconds to an answer
  std::map<Op, double> delays;               // per operation, over `delay`
  std::set<Op> failing;                      // answered with an error
  std::map<std::string, std::string> saved;  // saved game name -> content
  std::vector<std::string> calls;

  bool isInitialized() const override { return signedIn; }
  void initialize() override {
    calls.push_back("initialize");
    signedIn = true;
  }
  void unlockAchievement(const std::string& name) override { calls.push_back("unlock " + name); }
  void reportScore(const std::string& board, std::int64_t score) override {
    calls.push_back("score " + board + " " + std::to_string(score));
  }
  void showAchievements() override { calls.push_back("showAchievements"); }
  void showLeaderboards() override { calls.push_back("showLeaderboards"); }

  void openSavedGame(const std::string& name, OpenAnswer answer) override {
    calls.push_back("open " + name);
    if (failing.count(Op::Open)) return later(Op::Open, [answer] { answer(SavedGame{}, "open refused"); });
    // The id is taken when the open is asked for, so two opens of one name get different ids; a
    // refused open uses none up.
    const SavedGame game{next_++, name};
    later(Op::Open, [this, game, answer] {
      open_.insert(game.id);
      answer(game, "");
    });
  }
  void readSavedGame(const SavedGame& game, ReadAnswer answer) override {
    calls.push_back("read " + std::to_string(game.id));
    if (failing.count(Op::Read)) return later(Op::Read, [game, answer] { answer(game, "", "network down"); });
    later(Op::Read, [this, game, answer] {
      auto it = saved.find(game.name);
      // A name that was never saved reads as empty content without an error.
      answer(game, it == saved.end() ? std::string() : it->second, "");
    });
  }
  void writeSavedGame(const SavedGame& game, const std::string& bytes, WriteAnswer answer) override {
    calls.push_back("write " + std::to_string(game.id));
    if (failing.count(Op::Write)) return later(Op::Write, [game, answer] { answer(game, "disk full"); });
    later(Op::Write, [this, game, bytes, answer] {
      saved[game.name] = bytes;
      answer(game, "");
    });
  }
  // Takes effect at once and has no answer. A write still queued for the same game puts its
  // content back when it is delivered.
  void deleteSavedGame(const SavedGame& game) override {
    calls.push_back("delete " + std::to_string(game.id));
    saved.erase(game.name);
    open_.erase(game.id);
  }
  void showSavedGamePicker(const SavedGamePicker& picker, OpenAnswer answer) override {
    calls.push_back("picker " + picker.title);
  }
  bool isOpen(const SavedGame& game) const override { return signedIn && open_.count(game.id); }

  void update(double seconds) override {
    clock_ += seconds;
    // The small tolerance absorbs rounding in the summed frame times, so 30 updates of 1/60 s do
    // reach an answer due at 0.5.
    while (!queue_.empty() && queue_.front().at <= clock_ + 1e-9) {
      // Moved out and popped before it runs, because the callback may ask for something new and so
      // insert into this queue.
      auto f = std::move(queue_.front().deliver);
      queue_.pop_front();
      f();
    }
  }

  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  struct Answer {
    double at;
    std::function<void()> deliver;
  };
  void later(Op op, std::function<void()> f) {
    // With `delay` 0.5 and delays[Read] = 2, a read asked at time 0 is due at 2, so an open asked
    // just after it is answered first, at 0.5.
    const double d = delays.count(op) ? delays[op] : delay;
    Answer a{clock_ + d, std::move(f)};
    // In order of their time; equal times keep the order asked.
    auto it = queue_.begin();
    while (it != queue_.end() && it->at <= a.at) ++it;
    queue_.insert(it, std::move(a));
  }
  std::deque<Answer> queue_;
  std::set<std::uint64_t> open_;
  std::uint64_t next_ = 1;
  double clock_ = 0;
};

}  // namespace tv::test
