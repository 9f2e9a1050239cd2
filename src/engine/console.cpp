/*
 * Turns one line of text into one action on the engine: `execute` splits it into words, tries the
 * built-in commands and then those the game registered. Commands on fields and operations look up
 * a live component and let it describe itself to a fresh Reflector, so nothing is cached between
 * lines. Commands that take game time only return a tick count for the caller to run.
 */
#include "engine/console.h"

#include <cmath>
#include <ostream>

#include "engine/engine.h"
#include "engine/reflect.h"

namespace tv {

// Quotes are dropped and only switch off splitting, so `spawn "Big Coin" 1 2 3` gives five words.
// An empty pair of quotes yields no word, an unclosed quote runs to the end of the line, and no
// returned word is empty.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string cur;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

Console::Console(Engine& engine, std::ostream& out, std::ostream& err) : engine_(engine), out_(out), err_(err) {}

// Registering a name again replaces its handler. Built-in names are matched first in `execute`, so
// a handler under one of those is not reached.
void Console::addCommand(std::string name, Handler handler) {
  commands_[std::move(name)] = std::move(handler);
}

void Console::error(const std::string& message) {
  err_ << "console: " << message << '\n' << std::flush;
}

namespace {
// Splits at the first dot, so `A.b.c` gives `A` and `b.c`. A word without a dot, or with nothing
// before or after it, is refused.
bool splitTarget(const std::string& word, std::string& comp, std::string& member) {
  const auto dot = word.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == word.size()) return false;
  comp = word.substr(0, dot);
  member = word.substr(dot + 1);
  return true;
}
}  // namespace

std::uint64_t Console::execute(const std::string& line) {
  const auto w = splitWords(line);
  if (w.empty() || w[0][0] == '#') return 0;
  const std::string& cmd = w[0];
  if (cmd == "step") {
    auto n = w.size() == 2 ? parseInt(w[1]) : std::nullopt;
    if (!n || *n < 0) {
      error("step needs a count of physics steps: " + line);
      return 0;
    }
    // Zero has to leave here, as the count minus one below would wrap around as unsigned.
    if (*n == 0) return 0;
    // The first step may be less than a full interval away: at tick 14, `step 3` returns 4 + 2 * 6
    // = 16, which ends on tick 30 with the third step.
    return engine_.ticksUntilNextStep() + std::uint64_t(*n - 1) * Time::kTicksPerStep;
  }
  if (cmd == "wait") {
    auto s = w.size() == 2 ? parseNumber(w[1]) : std::nullopt;
    if (!s || *s < 0) {
      error("wait needs game seconds: " + line);
      return 0;
    }
    return static_cast<std::uint64_t>(std::llround(*s * Time::kTicksPerSecond));
  }
  if (cmd == "quit") {
    quit_ = true;
    return 0;
  }
  if (cmd == "dump") {
    if (dump_)
      out_ << dump_() << '\n' << std::flush;
    else
      error("nothing to dump");
    return 0;
  }
  if (cmd == "set")
    set(w);
  else if (cmd == "get")
    get(w);
  else if (cmd == "call")
    call(w);
  else if (cmd == "spawn")
    spawn(w);
  else if (cmd == "tap")
    tap(w);
  else if (auto it = commands_.find(cmd); it != commands_.end())
    it->second(std::vector<std::string>(w.begin() + 1, w.end()));
  else
    error("unknown command: " + cmd);
  return 0;
}

// The caller supplies the Reflector and must keep it alive while using the returned field. The
// first component of that type name in creation order is taken, so further ones can't be
// addressed.
const Reflector::Field* Console::namedField(const std::vector<std::string>& w, std::size_t words, const char* usage,
                                            Reflector& r) {
  std::string comp, member;
  if (w.size() != words || !splitTarget(w[1], comp, member)) {
    error(usage);
    return nullptr;
  }
  Component* c = engine_.findComponent(comp);
  if (!c) {
    error("unknown component: " + comp);
    return nullptr;
  }
  c->reflect(r);
  const auto* f = r.findField(member);
  if (!f) error("unknown field: " + w[1]);
  return f;
}

void Console::set(const std::vector<std::string>& w) {
  Reflector r;
  const auto* f = namedField(w, 3, "usage: set COMPONENT.FIELD VALUE", r);
  if (!f) return;
  // A field without a setter is read-only; one with a setter may still refuse the text by
  // returning false.
  if (!f->set) return error("read-only field: " + w[1]);
  if (!f->set(w[2])) error("bad value for " + w[1] + ": " + w[2]);
}

void Console::get(const std::vector<std::string>& w) {
  Reflector r;
  if (const auto* f = namedField(w, 2, "usage: get COMPONENT.FIELD", r))
    out_ << f->get().toJson() << '\n' << std::flush;
}

void Console::call(const std::vector<std::string>& w) {
  std::string comp, member;
  if (w.size() < 2 || !splitTarget(w[1], comp, member)) {
    error("usage: call COMPONENT.OPERATION [ARG...]");
    return;
  }
  Component* c = engine_.findComponent(comp);
  if (!c) return error("unknown component: " + comp);
  Reflector r;
  c->reflect(r);
  const auto* op = r.findOp(member);
  if (!op) return error("unknown operation: " + w[1]);
  std::optional<Value> result;
  std::string why;
  // The operation fails by returning false with its reason in `why`; success without a result
  // prints nothing.
  if (!op->call(std::vector<std::string>(w.begin() + 2, w.end()), result, why)) return error(w[1] + ": " + why);
  if (result) out_ << result->toJson() << '\n' << std::flush;
}

void Console::spawn(const std::vector<std::string>& w) {
  if (w.size() != 5 && w.size() != 8) {
    error("usage: spawn NAME X Y Z [RX RY RZ]");
    return;
  }
  // Word i goes to v[i - 2], so X is v[0] and RX is v[3]; the five-word form leaves the rotation
  // at zero.
  float v[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t i = 2; i < w.size(); ++i) {
    auto d = parseNumber(w[i]);
    if (!d) return error("bad number: " + w[i]);
    v[i - 2] = static_cast<float>(*d);
  }
  std::string name = w[1];
  // The exact name wins; the prefix is tried only when that is unknown, so `Coin` can stand for
  // `Prefabs/Coin`.
  if (!engine_.hasTemplate(name) && engine_.hasTemplate("Prefabs/" + name)) name = "Prefabs/" + name;
  if (!engine_.hasTemplate(name)) return error("unknown template: " + w[1]);
  Vec3 at(v[0], v[1], v[2]);
  if (spawnCheck_) {
    if (std::string why = spawnCheck_(name, at); !why.empty()) return error("spawn " + w[1] + ": " + why);
  }
  engine_.instantiate(name, at, Vec3(v[3], v[4], v[5]));
}

void Console::tap(const std::vector<std::string>& w) {
  auto x = w.size() == 3 ? parseNumber(w[1]) : std::nullopt;
  auto z = w.size() == 3 ? parseNumber(w[2]) : std::nullopt;
  if (!x || !z) return error("usage: tap X Z");
  if (!tapSurface_) return error("no tap surface in this scene");
  const Vec3 above(float(*x), tapSurface_->position().y, float(*z));
  const Vec3 screen = engine_.camera().worldToScreen(above);
  if (screen.z <= 0) return error("point is behind the camera");
  // A press that would not land on the tap surface drops nothing; say so
  // rather than let a script believe it tapped.
  const Ray ray = engine_.camera().screenPointToRay(Vec2(screen.x, screen.y));
  // Same ray length and last argument as in `Engine::press`, so the collider found here is the one
  // the press will find. Another object in front of the surface is refused too.
  const auto hit = engine_.physics().raycast(ray.origin, ray.direction, engine_.camera().farPlane * 10.0f, true);
  if (!hit || hit->object != tapSurface_.get())
    return error("tap " + w[1] + " " + w[2] + ": off the table, nothing taken");
  engine_.press(Vec2(screen.x, screen.y));
}

}  // namespace tv
