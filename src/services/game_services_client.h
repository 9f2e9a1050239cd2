#pragma once
// What the game asks of a game-services client: the player's sign-in state,
// achievements and leaderboards with the client's own screens for them, and
// saved games in the player's cloud storage.
//
// Every answer comes later, never from inside the call that asked: the client
// queues it and hands it over from update(), which the game calls once a frame
// on its own thread. Nothing here blocks the caller on a file or the network.
#include <cstdint>
#include <functional>
#include <string>

namespace tv {

// A saved game as the client hands it out. id 0: no saved game.
struct SavedGame {
  std::uint64_t id = 0;
  std::string name;
};

// How the client's own saved-game picker is shown.
struct SavedGamePicker {
  std::string title;
  int maxShown = 1;
  bool allowCreate = false;
  bool allowDelete = true;
};

class GameServicesClient {
 public:
  // An empty error text means success.
  using OpenAnswer = std::function<void(const SavedGame&, const std::string& error)>;
  using ReadAnswer = std::function<void(const SavedGame&, const std::string& bytes, const std::string& error)>;
  using WriteAnswer = std::function<void(const SavedGame&, const std::string& error)>;

  virtual ~GameServicesClient() = default;

  // True once the player is signed in.
  virtual bool isInitialized() const = 0;
  // Starts sign-in.
  virtual void initialize() = 0;

  // By the names the client's configuration knows; unknown names are ignored.
  virtual void unlockAchievement(const std::string& name) = 0;
  virtual void reportScore(const std::string& leaderboard, std::int64_t score) = 0;
  virtual void showAchievements() = 0;
  virtual void showLeaderboards() = 0;

  // Opens (creating when missing) with automatic conflict resolution.
  virtual void openSavedGame(const std::string& name, OpenAnswer answer) = 0;
  // The whole content; empty when nothing was ever written.
  virtual void readSavedGame(const SavedGame& game, ReadAnswer answer) = 0;
  virtual void writeSavedGame(const SavedGame& game, const std::string& bytes, WriteAnswer answer) = 0;
  virtual void deleteSavedGame(const SavedGame& game) = 0;
  virtual void showSavedGamePicker(const SavedGamePicker& picker, OpenAnswer answer) = 0;
  virtual bool isOpen(const SavedGame& game) const = 0;
  virtual std::string savedGameName(const SavedGame& game) const { return game.name; }

  // Game seconds since the last call; hands over the answers that are due.
  virtual void update(double seconds) = 0;
};

}  // namespace tv
