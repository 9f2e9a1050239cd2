/*
 * Exercises the engine with no window: each engine test builds its own Engine, sets up objects,
 * components or the console, advances game time by ticks, steps or seconds, and checks what the
 * handlers, sequences and searches left behind. Time moves only when a test asks for it, so the
 * expected counts are exact. The numbers fit 300 ticks a second, with 6 to a physics step and 5 to
 * a frame. The rest checks plain functions for rotations, random draws, clock text and drawing
 * radii.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "engine/console.h"
#include "engine/engine.h"
#include "engine/reflect.h"
#include "engine/ui.h"

namespace tv {
namespace {

// A component that records what the engine called, in order.
struct Probe : Component {
  // Borrowed from the test and null by default, in which case say() records nothing; the console
  // test uses the probe that way.
  std::vector<std::string>* trail = nullptr;
  std::string label;
  int steps = 0;
  int frames = 0;
  int value = 7;
  float ratio = 0.5f;
  const char* typeName() const override { return "Probe"; }
  void onCreate() override { say("create"); }
  void onStart() override { say("start"); }
  void onStep(float) override {
    // The count goes up on every step, but only the step that finds it at zero is logged, so the
    // trail stays short however long the engine runs.
    if (!steps++) say("first step");
  }
  void onFrame(float) override { ++frames; }
  void say(const std::string& what) {
    if (trail) trail->push_back(label + ":" + what);
  }
  // These names are what the console reaches as Probe.value or Probe.Add. The three operations
  // cover two typed arguments, a string, and a call with no result, which prints nothing.
  void reflect(Reflector& r) override {
    r.field("value", value);
    r.field("ratio", ratio);
    r.op("Add", [](int a, int b) { return a + b; });
    r.op("Echo", [](std::string s) { return s; });
    r.op("Bump", [this] { ++value; });
  }
};

TEST(Euler, RoundTripsAndUsesYXZOrder) {
  struct Case {
    Vec3 in;
  };
  const Case cases[] = {{{0, 0, 0}},     {{0, 90, 0}},     {{180, 0, 35}}, {{10, 20, 30}},
                        {{350, 5, 270}}, {{45, 300, 120}}, {{180, 0, 49}}, {{-30, -60, -90}}};
  for (const auto& c : cases) {
    // The rotation is compared rather than the angles, because different angle triples can
    // describe the same turn and -30 has to come back as a value in 0 to 360.
    const Quat q = eulerToQuat(c.in);
    const Vec3 back = quatToEuler(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    const Quat q2 = eulerToQuat(back);
    // The absolute value is needed because q and -q are the same rotation, with dot products of 1
    // and -1.
    EXPECT_NEAR(std::abs(glm::dot(q, q2)), 1.0f, 1e-5f) << c.in.x << "," << c.in.y << "," << c.in.z;
  }
  // A plain yaw reads back as itself.
  const Vec3 yaw = quatToEuler(eulerToQuat({0, 90, 0}));
  // A reading of 359.9999 would be nearly the same angle but fail here, so tiny negative results
  // must not wrap round to just under 360.
  EXPECT_NEAR(yaw.x, 0, 1e-3);
  EXPECT_NEAR(yaw.y, 90, 1e-3);
  EXPECT_NEAR(yaw.z, 0, 1e-3);
  // z is applied first, then x, then y: (0, 90, 90) takes +x to +y (reversed order would give -z).
  const Vec3 v = eulerToQuat({0, 90, 90}) * Vec3(1, 0, 0);
  EXPECT_NEAR(v.y, 1.0f, 1e-5f);
  // With x applied first, +z turns to -y and the yaw leaves it there. With the yaw first, +z would
  // go to +x, the x turn would not move it, and y would be 0.
  const Vec3 w = eulerToQuat({90, 90, 0}) * Vec3(0, 0, 1);
  EXPECT_NEAR(w.y, -1.0f, 1e-5f);
}

TEST(Random, DrawFormsStayInTheirRangesAndRepeat) {
  // Both generators share a seed, so they agree only as long as they make the same calls in the
  // same order.
  Random a(42), b(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    // Both ends are included here, which the two flags confirm by seeing 30 and 49 among the
    // draws.
    const int r = a.range(30, 49);
    EXPECT_EQ(r, b.range(30, 49));
    ASSERT_GE(r, 30);
    ASSERT_LE(r, 49);
    sawLow |= r == 30;
    sawHigh |= r == 49;
    const int h = a.rangeHalfOpen(0, 3);
    // The result is dropped on purpose: the draw keeps b level with a, or the comparison at the
    // top of the next round would fail.
    b.rangeHalfOpen(0, 3);
    ASSERT_GE(h, 0);
    ASSERT_LT(h, 3);
    const float f = a.rangeFloat(-3.36f, 3.48f);
    b.rangeFloat(-3.36f, 3.48f);
    ASSERT_GE(f, -3.36f);
    ASSERT_LE(f, 3.48f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(a.range(5, 5), 5);
  // An empty half-open range gives its lower bound instead of failing.
  EXPECT_EQ(a.rangeHalfOpen(5, 5), 5);
}

TEST(Tags, FoundInCreationOrderOnlyWhileActiveAndAlive) {
  Engine e;
  GameObject& a = e.create("a");
  GameObject& b = e.create("b");
  GameObject& c = e.create("c");
  // Tagged in the order c, a, b, so a search that followed tagging order would return them
  // differently from the a, b, c expected below.
  c.setTag("Coin");
  a.setTag("Coin");
  b.setTag("Coin");
  auto found = e.findWithTag("Coin");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], &a);
  EXPECT_EQ(found[1], &b);
  EXPECT_EQ(found[2], &c);

  b.setActive(false);
  EXPECT_EQ(e.countWithTag("Coin"), 2u);
  b.setActive(true);

  // An inactive parent hides its children.
  GameObject& pile = e.create("pile");
  GameObject& d = e.create("d", &pile);
  d.setTag("Coin");
  pile.setActive(false);
  // Only d drops out, by way of its parent; a, b and c remain.
  EXPECT_EQ(e.countWithTag("Coin"), 3u);
  pile.setActive(true);
  EXPECT_EQ(e.countWithTag("Coin"), 4u);

  // Destruction is deferred, but the object leaves every search at once.
  e.destroy(a);
  EXPECT_TRUE(a.destroyed());
  EXPECT_EQ(e.countWithTag("Coin"), 3u);
  EXPECT_EQ(e.find("a"), nullptr);
  // Changing a tag moves the object from one search to the other at once: b and d are left under
  // Coin, c alone under Other.
  c.setTag("Other");
  EXPECT_EQ(e.countWithTag("Coin"), 2u);
  EXPECT_EQ(e.countWithTag("Other"), 1u);
  e.destroy(pile);  // takes its child along
  e.runSteps(1);
  EXPECT_EQ(e.countWithTag("Coin"), 1u);
  // The step removes a, pile and d for good, leaving b and c of the five objects created.
  EXPECT_EQ(e.objects().size(), 2u);
}

TEST(Templates, CreateByNameAndRefuseUnknownNames) {
  Engine e;
  e.log().setStderr(false);
  // Must be on before the refused instantiate below, whose message is read back from the recent
  // log.
  e.log().keepRecent(true);
  e.registerTemplate("Prefabs/Coin5xp", [](GameObject& root) { root.setTag("5xp"); });
  GameObject* o = e.instantiate("Prefabs/Coin5xp", Vec3(1.5f, 0.2f, -3), Vec3(0, 90, 0));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->tag(), "5xp");
  // The object is named after the last part of the template path.
  EXPECT_EQ(o->name(), "Coin5xp");
  EXPECT_NEAR(o->position().x, 1.5f, 1e-6);
  EXPECT_NEAR(o->eulerAngles().y, 90.0f, 1e-3);

  const auto before = e.objects().size();
  EXPECT_EQ(e.instantiate("Prefabs/Nope", Vec3(0), Vec3(0)), nullptr);
  // A refused name must not leave a half-made object behind.
  EXPECT_EQ(e.objects().size(), before);
  EXPECT_NE(e.log().recent().find("Prefabs/Nope"), std::string::npos);
}

TEST(Handlers, CreateThenStartBeforeTheFirstStepInCreationOrder) {
  Engine e;
  std::vector<std::string> trail;
  auto& p1 = e.create("one").add<Probe>();
  // Set after add() has returned, yet "1:create" is still expected in the trail, so the create
  // handler must not run inside add().
  p1.trail = &trail;
  p1.label = "1";
  auto& p2 = e.create("two").add<Probe>();
  p2.trail = &trail;
  p2.label = "2";
  GameObject& hidden = e.create("hidden");
  auto& p3 = hidden.add<Probe>();
  p3.trail = &trail;
  p3.label = "3";
  // Switched off before creation finishes: the object still gets its create call, but start and
  // steps wait until it is active.
  hidden.setActive(false);
  e.finishCreation();
  e.runSteps(2);
  const std::vector<std::string> expected{"1:create", "2:create",     "3:create",    "1:start",
                                          "2:start",  "1:first step", "2:first step"};
  EXPECT_EQ(std::vector<std::string>(trail.begin(), trail.begin() + 7), expected);
  EXPECT_EQ(p3.steps, 0);  // inactive: no start, no step
  hidden.setActive(true);
  e.runSteps(1);
  EXPECT_EQ(p3.steps, 1);
  EXPECT_EQ(p1.steps, 3);
  // 3 steps of 1/50 s: frames at 1/60 s keep their own pace.
  EXPECT_EQ(e.time().steps, 3u);
  EXPECT_EQ(e.time().frames, 3u);  // ticks 18: frames at 5, 10, 15
}

// Never returns by itself, so it ends only with its owner. It keeps a reference to the counter,
// which must outlive the sequence.
Sequence countEverySecond(int& counter) {
  for (;;) {
    ++counter;
    co_await waitSeconds(1.0);
  }
}

// Counts once on each side of a frame wait and then returns, which lets the test see a finished
// sequence removed.
Sequence frameThenEnd(int& counter) {
  ++counter;
  co_await nextFrame();
  ++counter;
}

TEST(Sequences, WaitForGameTimeAndEndWithTheirOwner) {
  Engine e;
  GameObject& owner = e.create("owner");
  int ticks = 0;
  e.startSequence(owner, countEverySecond(ticks));
  EXPECT_EQ(ticks, 1);  // the first pass runs at once
  // 0.99 s is 297 ticks, short of the 300 due; the next 0.02 s reaches 303. Three more seconds end
  // at 1203, past 600, 900 and 1200, which makes five with the first pass.
  e.runSeconds(0.99);
  EXPECT_EQ(ticks, 1);
  e.runSeconds(0.02);
  EXPECT_EQ(ticks, 2);
  e.runSeconds(3.0);
  EXPECT_EQ(ticks, 5);

  int frames = 0;
  e.startSequence(owner, frameThenEnd(frames));
  EXPECT_EQ(frames, 1);
  // The run starts at tick 1203, partway through a frame, but any stretch of one frame's ticks
  // crosses exactly one frame boundary.
  e.runTicks(Time::kTicksPerFrame);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(e.sequenceCount(), 1u);  // the finished one is gone

  // Sequences of a destroyed owner are dropped as time next runs, and the two further seconds show
  // that the counter no longer moves.
  e.destroy(owner);
  e.runSeconds(0.1);
  EXPECT_EQ(e.sequenceCount(), 0u);
  e.runSeconds(2.0);
  EXPECT_EQ(ticks, 5);
}

TEST(Console, ReadsWritesCallsAndReportsErrorsOnOneLine) {
  Engine e;
  e.create("probe").add<Probe>();
  e.finishCreation();
  std::ostringstream out, err;
  Console c(e, out, err);
  c.setDumpProvider([] { return std::string("{\"x\":1}"); });

  struct Case {
    const char* line;
    const char* out;  // expected stdout, exactly
    bool error;       // one line on stderr
  };
  // The lines run in order on one probe, so later rows depend on earlier ones: value goes from 7
  // to 12 by set and to 13 by Bump, and the refused "twelve" must not print anything.
  const Case cases[] = {
      {"get Probe.value", "7\n", false},
      {"set Probe.value 12", "", false},
      {"get Probe.value", "12\n", false},
      {"set Probe.ratio 0.1", "", false},
      {"get Probe.ratio", "0.1\n", false},
      {"call Probe.Add 2 3", "5\n", false},
      {"call Probe.Echo \"two words\"", "\"two words\"\n", false},
      {"call Probe.Bump", "", false},
      {"get Probe.value", "13\n", false},
      {"dump", "{\"x\":1}\n", false},
      {"get Nobody.value", "", true},
      {"get Probe.nothing", "", true},
      {"set Probe.value twelve", "", true},
      {"call Probe.Add 2", "", true},
      {"call Probe.Add 2 x", "", true},
      {"frobnicate", "", true},
      {"spawn Prefabs/None 0 0 0", "", true},
      {"", "", false},
      {"# a comment", "", false},
  };
  for (const auto& k : cases) {
    // Both streams are emptied before each line, so the output compared belongs to that line
    // alone.
    out.str("");
    err.str("");
    // Zero means the command asks for no game time to pass.
    EXPECT_EQ(c.execute(k.line), 0u) << k.line;
    EXPECT_EQ(out.str(), k.out) << k.line;
    const std::string e2 = err.str();
    if (k.error) {
      EXPECT_EQ(std::count(e2.begin(), e2.end(), '\n'), 1) << k.line << " -> " << e2;
    } else {
      EXPECT_TRUE(e2.empty()) << k.line << " -> " << e2;
    }
  }
}

TEST(Console, StepAndWaitAskForTicks) {
  Engine e;
  std::ostringstream out, err;
  Console c(e, out, err);
  // execute() only returns the ticks wanted and leaves running them to the caller, so the next
  // line still starts from tick 0 and gets the full 3 x 6 = 18.
  EXPECT_EQ(c.execute("step 1"), 6u);
  EXPECT_EQ(c.execute("step 3"), 18u);
  e.runTicks(2);
  EXPECT_EQ(c.execute("step 1"), 4u);  // to the next step boundary
  // A wait is a plain length of time, 1.5 x 300 ticks, and is not cut to a step boundary although
  // the engine stands at tick 2.
  EXPECT_EQ(c.execute("wait 1.5"), 450u);
  EXPECT_EQ(c.execute("wait -1"), 0u);
  EXPECT_FALSE(err.str().empty());
  c.execute("quit");
  EXPECT_TRUE(c.quitRequested());
}

TEST(Platform, TicksCountFromYearOne) {
  LocalTime t;
  t.year = 1970;
  t.month = 1;
  t.day = 1;
  EXPECT_EQ(ticksFromLocalTime(t), kUnixEpochTicks);
  LocalTime y1;
  // A default LocalTime is the first moment of year one, where the count starts.
  EXPECT_EQ(ticksFromLocalTime(y1), 0);
  LocalTime d{2021, 3, 7, 13, 45, 30, 0};
  const LocalTime back = localTimeFromTicks(ticksFromLocalTime(d));
  EXPECT_EQ(back.year, 2021);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 7);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 30);
  EXPECT_EQ(back.dayOfWeek, 0);  // a Sunday
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

TEST(Platform, ParsesPinnedClockTimes) {
  // Space and T both separate date from time. 29 February passes in 2024 but not in 2023, hour 24
  // is refused, and so are a missing time and trailing text.
  const std::pair<const char*, bool> cases[] = {
      {"2026-12-23 10:00:00", true},  {"2026-12-23T10:00:00", true},   {"2024-02-29 00:00:00", true},
      {"2023-02-29 00:00:00", false}, {"2026-13-01 00:00:00", false},  {"2026-12-23 24:00:00", false},
      {"2026-12-23", false},          {"2026-12-23 10:00:00x", false}, {"", false}};
  for (auto [text, ok] : cases) EXPECT_EQ(parseLocalTime(text).has_value(), ok) << text;
  const auto t = parseLocalTime("2021-03-07 13:45:30");
  ASSERT_TRUE(t);
  EXPECT_EQ(localTimeFromTicks(*t).minute, 45);
}

TEST(Platform, APinnedClockMovesWithGameTime) {
  Engine e;
  // The second argument makes the pinned clock advance with game time, so the difference below is
  // exactly ten seconds however long the test takes to run.
  e.platform().setClock(*parseLocalTime("2026-12-23 10:00:00"), true);
  const auto start = e.platform().nowTicks();
  e.runSeconds(10.0);
  EXPECT_EQ(e.platform().nowTicks() - start, 10 * kTicksPerSecond);
}

// Stands still until the test changes ticks, so readings can be compared exactly.
struct FixedClock : Clock {
  std::int64_t ticks = 0;
  std::int64_t localTicks() const override { return ticks; }
};

TEST(Platform, TheDeviceClockIsReadUnlessTheClockIsPinned) {
  Engine e;
  FixedClock device;
  device.ticks = *parseLocalTime("2031-02-03 04:05:06");
  // The platform reads through this pointer on each call, as the changed ticks below show, so the
  // clock must stay alive while it is in use.
  e.platform().setDeviceClock(&device);
  EXPECT_EQ(e.platform().nowTicks(), device.ticks);
  device.ticks += kTicksPerSecond;
  EXPECT_EQ(e.platform().nowTicks(), device.ticks);
  e.platform().setClock(*parseLocalTime("2026-12-23 10:00:00"));
  EXPECT_EQ(e.platform().nowTicks(), *parseLocalTime("2026-12-23 10:00:00"));
  Engine other;
  other.platform().setDeviceClock(nullptr);  // back to the system's
  // Relies on the machine's own clock being past the start of 2026.
  EXPECT_GT(other.platform().nowTicks(), *parseLocalTime("2026-01-01 00:00:00"));
}

TEST(ObjectRefs, ReadNullOnceTheObjectIsDestroyedEvenWhenItsSlotIsReused) {
  Engine e;
  GameObject& a = e.create("A");
  const ObjectRef ref(a), copy = ref;
  EXPECT_EQ(ref.get(), &a);
  EXPECT_TRUE(ref == copy);
  EXPECT_FALSE(ObjectRef());
  e.destroy(a);
  EXPECT_EQ(ref.get(), nullptr) << "destroyed, not yet gone";
  e.runSteps(1);
  EXPECT_EQ(ref.get(), nullptr) << "gone";
  // The next object takes the freed slot in a new generation.
  GameObject& b = e.create("B");
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_FALSE(ref == ObjectRef(b));
  EXPECT_EQ(ObjectRef(b)->name(), "B");
}

// Records the presses it gets where the test can still read them once the
// probe's object is destroyed.
struct PressProbe : Component {
  // Owned by the test and set before any press can land, since onPress uses it without a check.
  std::vector<PressEvent>* got = nullptr;
  const char* typeName() const override { return "PressProbe"; }
  void onPress(const PressEvent& p) override { got->push_back(p); }
};

TEST(Presses, LandAtTheEndOfTheNextStepWithTheirHitUnlessTheTargetIsGone) {
  struct Case {
    const char* what;
    bool destroyFirst;
    std::size_t delivered;
  };
  for (const Case& c : {Case{"delivered with its hit", false, 1}, Case{"target destroyed before the step", true, 0}}) {
    Engine e;
    GameObject& pad = e.create("Pad");
    pad.setPosition(Vec3(0, 1, 0));
    BodyDef d;
    d.type = BodyType::Static;
    d.trigger = true;
    ShapeDef box;
    // These are half sizes: the pad is centred at y = 1, so its top lies at 1.05, the height
    // expected of the hit.
    box.size = Vec3(5, 0.05f, 5);
    d.shapes = {box};
    e.physics().createBody(pad, d);
    std::vector<PressEvent> got;
    pad.add<PressProbe>().got = &got;
    // The small z offset keeps the view from being exactly vertical, where a look-at with y as up
    // has no sideways direction.
    e.camera().lookAt(Vec3(0, 20, 0.01f), Vec3(0, 0, 0));
    e.finishCreation();
    e.runStartHandlers();
    // Aimed at y = 1 but stopped by the top at 1.05, the ray lands slightly short, near x = 0.997
    // and z = -1.995, hence the wider tolerance on those two.
    const Vec3 screen = e.camera().worldToScreen(Vec3(1, 1, -2));
    ASSERT_TRUE(e.press(Vec2(screen.x, screen.y))) << c.what;
    EXPECT_TRUE(got.empty()) << c.what << ": nothing before the step";
    if (c.destroyFirst) e.destroy(pad);
    e.runSteps(1);
    // Stops the test on a wrong count, so got[0] is read only when a press was delivered.
    ASSERT_EQ(got.size(), c.delivered) << c.what;
    if (c.delivered) {
      EXPECT_NEAR(got[0].point.x, 1.0f, 0.05f) << c.what;
      EXPECT_NEAR(got[0].point.y, 1.05f, 1e-3f) << c.what;
      EXPECT_NEAR(got[0].point.z, -2.0f, 0.05f) << c.what;
    }
  }
}

}  // namespace
}  // namespace tv

namespace tv {
namespace {

// Corner radii and circle radii in pixels as the window draws them: a HUD
// scaled down to a window of 64 or 1 pixels high must never hand the drawing
// library a radius that rounds to no segments.
TEST(UiDrawing, RoundingShrinksToWhatARectangleOfThatSizeCanTake) {
  struct Case {
    float width, height, rounding, expect;
  };
  const float at64 = 64.0f / 960.0f, at1 = 1.0f / 960.0f;  // the HUD's scale at those heights
  // The limit is half the shorter side less a pixel, and anything under a pixel becomes 0. At 64
  // pixels high the bar is 1.2 high, leaving nothing; a 3 by 3 square leaves 0.5, also 0. Negative
  // and NaN requests give 0 too.
  const Case cases[] = {
      {400, 60, 12, 12},                      // full size: as asked
      {400, 10, 12, 4},                       // a thin bar: half its height less a pixel
      {136 * at64, 18 * at64, 12 * at64, 0},  // 64 pixels high: under a pixel, square corners
      {136 * at1, 18 * at1, 12 * at1, 0},     // 1 pixel high
      {-30, 30, 8, 8},                        // drawn from its far corner
      {3, 3, 8, 0},
      {400, 60, -2, 0},
      {400, 60, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(drawableRounding(c.width, c.height, c.rounding), c.expect) << c.width << "x" << c.height;
  // Circles are held at a minimum of 1 instead of dropping to 0 as corners do: 12 x 64 / 960 is
  // 0.8 and is raised to 1.
  EXPECT_FLOAT_EQ(drawableRadius(12 * at64), 1.0f);
  EXPECT_FLOAT_EQ(drawableRadius(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(drawableRadius(7.5f), 7.5f);
}

}  // namespace
}  // namespace tv
