#pragma once
// The console: one command per line, to drive a run from a script or stdin.
//
//   step N | wait SECONDS | tap X Z | spawn NAME X Y Z [RX RY RZ]
//   set COMPONENT.FIELD VALUE | get COMPONENT.FIELD | call COMPONENT.OP [ARG...]
//   dump | quit        (the game adds its own commands, e.g. collect, lose)
//
// Answers (get, call results, dump) go to `out`, one line each; errors are one
// line on `err` and the run goes on. Commands that need game time (step,
// wait) do not run the loop themselves: they return the ticks the loop must
// run before the next command, so a window can run them in real time.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/reflect.h"

namespace tv {

class Engine;
class GameObject;

class Console {
 public:
  using Handler = std::function<void(const std::vector<std::string>& args)>;

  Console(Engine& engine, std::ostream& out, std::ostream& err);

  void addCommand(std::string name, Handler handler);
  void setDumpProvider(std::function<std::string()> provider) { dump_ = std::move(provider); }
  // The object whose presses are taps; `tap X Z` presses it above world point
  // X, Z. The press lands at the end of the next physics step, as a click does.
  void setTapSurface(GameObject* surface) { tapSurface_ = surface; }
  // Asked before `spawn` creates anything: may move the position, or refuse
  // with the reason (an empty reason lets the spawn go ahead).
  using SpawnCheck = std::function<std::string(const std::string& templateName, Vec3& position)>;
  void setSpawnCheck(SpawnCheck check) { spawnCheck_ = std::move(check); }

  // Runs one line; returns the ticks the loop must run before the next line.
  std::uint64_t execute(const std::string& line);
  bool quitRequested() const { return quit_; }

  std::ostream& out() { return out_; }
  void error(const std::string& message);

 private:
  void set(const std::vector<std::string>& w);
  void get(const std::vector<std::string>& w);
  // The field COMPONENT.FIELD of a line of `words` words, read into `r`; null
  // once the error is said.
  const Reflector::Field* namedField(const std::vector<std::string>& w, std::size_t words, const char* usage,
                                     Reflector& r);
  void call(const std::vector<std::string>& w);
  void spawn(const std::vector<std::string>& w);
  void tap(const std::vector<std::string>& w);

  Engine& engine_;
  std::ostream& out_;
  std::ostream& err_;
  std::unordered_map<std::string, Handler> commands_;
  std::function<std::string()> dump_;
  ObjectRef tapSurface_;
  SpawnCheck spawnCheck_;
  bool quit_ = false;
};

std::vector<std::string> splitWords(const std::string& line);

}  // namespace tv
