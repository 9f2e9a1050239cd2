#pragma once
// What the game asks of the device's scheduler of local notifications: a new
// id, one notification to fire some seconds from now (even once the game has
// ended), and cancelling every pending one of this game.
#include <string>

namespace tv {

struct Notification {
  int id = 0;
  int delaySeconds = 0;
  std::string title;
  std::string message;
  std::string ticker;
  bool multiLine = true;
};

class NotificationScheduler {
 public:
  virtual ~NotificationScheduler() = default;
  // False where the device cannot schedule: then nothing is asked of it.
  virtual bool available() = 0;
  virtual int newId() = 0;
  virtual void schedule(const Notification& n) = 0;
  virtual void cancelAll() = 0;
};

}  // namespace tv
