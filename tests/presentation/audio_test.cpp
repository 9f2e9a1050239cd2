/*
 * Drives the sound component through HudFixture and reads the outcome from a recording audio
 * device: which clips were shot, with what gain and position, and whether music runs. A one-shot
 * sound reaches the device during the PlaySound call, while a music switch or a new music volume
 * is checked only after an engine step has carried it over. The synthesizer tests use no fixture;
 * they render clips by name and measure the samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "hud_fixture.h"
#include "presentation/sound_synth.h"

namespace tv {
namespace {

using test::HudFixture;

TEST(SoundTable, EveryNamePlaysItsClipAndNothingElsePlays) {
  struct Case {
    const char* sound;
    const char* clip;  // empty: nothing plays
  };
  const Case cases[] = {
      {"coindrop", "coindrop"},
      {"coingiant", "bigcoin"},
      {"coinshower", "coinshower"},
      {"collect", "collect"},
      {"destroy", "destroy"},
      {"harvesting", "harvesting"},
      {"levelup", "levelup"},
      {"prizecollect", "prizecollect"},
      {"prizedrop", "prizedrop"},
      {"sostituzionecoin", "sostituzioneCoin"},
      {"wallup", "wallup"},
      {"walldown", "walldown"},
      {"megacoinshower", "megacoinshower"},
      {"prizelost", "prizelost"},
      {"fulmine", "thunder"},
      {"tornado", "tornado"},
      {"adfinished", "adfinished"},
      // Exact, case-sensitive names only; the clip field's own name is not a sound name.
      {"Collect", ""},
      {"sostituzioneCoin", ""},
      {"thunder", ""},
      {"bigcoin", ""},
      {"", ""},
      {"coindrop ", ""},
  };
  for (const auto& c : cases) {
    // A new fixture for each name starts with an empty shot list, so shots[0] belongs to this case
    // and an empty list proves silence.
    HudFixture f;
    f.sound->PlaySound(c.sound);
    if (*c.clip) {
      ASSERT_EQ(f.device.shots.size(), 1u) << c.sound;
      EXPECT_EQ(f.device.shots[0].clip, c.clip);
      EXPECT_FLOAT_EQ(f.device.shots[0].gain, 1.0f);
    } else {
      EXPECT_TRUE(f.device.shots.empty()) << c.sound;
    }
    // An unknown name has to be ignored quietly: the log stays empty for it just as for a known
    // one.
    EXPECT_EQ(f.engine.log().recent(), "");
  }
}

// EffectsVolume turns a volume into a position, not a gain. It keeps the camera's x and z and
// lowers y by 9 * (1 - volume): with the camera at y 17, volume 0.5 gives 17 - 4.5 = 12.5 and
// volume 0 gives 8.
TEST(SoundPlacement, EffectsPlayBelowTheCameraByTheirVolume) {
  HudFixture f;
  f.engine.camera().position = Vec3(-24, 17, 3);
  struct Case {
    float v, y;
  };
  for (const Case& c : {Case{1.0f, 17.0f}, Case{0.5f, 12.5f}, Case{0.0f, 8.0f}, Case{0.25f, 10.25f}}) {
    const Vec3 p = f.sound->EffectsVolume(c.v);
    EXPECT_FLOAT_EQ(p.x, -24.0f);
    EXPECT_FLOAT_EQ(p.y, c.y) << c.v;
    EXPECT_FLOAT_EQ(p.z, 3.0f);
  }
  // PlaySound has to place its shot by the same rule: 17 - 9 * 0.75 = 10.25.
  f.sound->effectsVolume = 0.25f;
  f.sound->PlaySound("wallup");
  ASSERT_EQ(f.device.shots.size(), 1u);
  EXPECT_FLOAT_EQ(f.device.shots[0].at.y, 10.25f);
  // The listener follows the camera.
  f.steps(1);
  f.engine.runTicks(5);
  EXPECT_EQ(f.device.listener, Vec3(-24, 17, 3));
}

TEST(SoundSwitches, NothingPlaysWithEffectsOffOrAtZeroVolume) {
  HudFixture f;
  // Two separate causes of silence: first volume 0 with the switch on, then the switch off at
  // volumes that would be heard.
  f.sound->effectsVolume = 0.0f;
  f.sound->PlaySound("coindrop");
  f.sound->effectsVolume = 0.5f;
  f.sound->effectsActive = false;
  for (float v : {0.1f, 0.5f, 1.0f}) {
    f.sound->effectsVolume = v;
    f.sound->PlaySound("coindrop");
  }
  EXPECT_TRUE(f.device.shots.empty());
  // A collect while off starts no limit: the first one after switching on plays.
  f.sound->PlaySound("collect");
  // Still true, so the call made while off was turned away before it could start the limit.
  EXPECT_TRUE(f.sound->CollectCanPlay);
  // Argument 1 flips the effects, 0 flips the music.
  f.sound->SetOnOff(1);
  f.sound->PlaySound("collect");
  EXPECT_EQ(f.device.count("collect"), 1u);
}

TEST(SoundLimits, CollectAndLevelUpAreRateLimited) {
  HudFixture f;
  f.sound->PlaySound("collect");
  f.seconds(0.1);
  f.sound->PlaySound("collect");  // dropped, not queued
  EXPECT_EQ(f.device.count("collect"), 1u);
  // If the dropped call had restarted the limit, only 0.25 s would count here instead of 0.35 s.
  f.seconds(0.25);  // 0.35 s after the first
  f.sound->PlaySound("collect");
  EXPECT_EQ(f.device.count("collect"), 2u);
  // Other sounds are never limited.
  for (int i = 0; i < 3; ++i) f.sound->PlaySound("coindrop");
  EXPECT_EQ(f.device.count("coindrop"), 3u);

  // The level-up limit is much longer: a repeat after 2 s is dropped, one after 5.05 s plays.
  f.sound->PlaySound("levelup");
  f.seconds(2.0);
  f.sound->PlaySound("levelup");
  EXPECT_EQ(f.device.count("levelup"), 1u);
  f.seconds(3.05);
  f.sound->PlaySound("levelup");
  EXPECT_EQ(f.device.count("levelup"), 2u);
}

TEST(Music, ButtonRequestsAreServedOnTheNextStepOnce) {
  HudFixture f;
  f.sound->FirstStart();
  EXPECT_TRUE(f.device.musicPlaying);
  EXPECT_TRUE(f.device.musicLooping);
  // Pressed twice before a step: one switch.
  f.sound->SetOnOff(0);
  f.sound->SetOnOff(0);
  // The presses only record a request, so the device still plays until the step serves it.
  EXPECT_TRUE(f.device.musicPlaying);
  f.steps(1);
  EXPECT_FALSE(f.device.musicPlaying);
  EXPECT_FALSE(f.sound->backgroundActive);
  // Further steps without a press must change nothing; a request left standing would start the
  // music again here.
  f.steps(3);
  EXPECT_FALSE(f.device.musicPlaying);
  f.sound->SetOnOff(0);
  f.steps(1);
  EXPECT_TRUE(f.device.musicPlaying);
  // The whole call list shows that two presses gave one stop and that idle steps sent no further
  // start or stop.
  EXPECT_EQ(f.device.musicCalls, (std::vector<std::string>{"start music", "stop", "start music"}));
  // The slider at 0 leaves the music on, silent.
  f.sound->bgVolume = 0.0f;
  f.steps(1);
  EXPECT_TRUE(f.device.musicPlaying);
  EXPECT_FLOAT_EQ(f.device.musicVolume, 0.0f);
}

TEST(Music, StoredSettingsStartTheMusicOnlyWhenOn) {
  {
    HudFixture f;
    // The first number is the music's volume, the second the effects'.
    f.sound->SetAudio(0.2f, 0.9f, false, false);
    EXPECT_FALSE(f.device.musicPlaying);
    // toggleBG is the pending music request. Loading settings must leave none behind, or the next
    // step would flip the music.
    EXPECT_FALSE(f.sound->toggleBG);
    EXPECT_FALSE(f.sound->effectsActive);
    f.steps(1);
    EXPECT_FLOAT_EQ(f.device.musicVolume, 0.2f);
  }
  {
    HudFixture f;
    f.sound->SetAudio(0.6f, 0.1f, true, true);
    EXPECT_TRUE(f.device.musicPlaying);
    EXPECT_FLOAT_EQ(f.sound->effectsVolume, 0.1f);
  }
}

TEST(Music, AMusicStartedBeforeTheDeviceCarriesOverToIt) {
  HudFixture f;
  f.sound->setBackend(nullptr);
  // With no device attached the start can only be remembered, for setBackend to pass on.
  f.sound->FirstStart();
  test::RecordingAudio later;
  f.sound->setBackend(&later);
  EXPECT_TRUE(later.musicPlaying);
  // Locals are destroyed in reverse order, so later goes before the fixture, whose destructor
  // would detach it too late.
  f.sound->setBackend(nullptr);
}

TEST(SoundSynth, EveryClipIsAudibleAndWithinRange) {
  // The clips from the sound table above, plus the music.
  const char* names[] = {"coindrop",       "bigcoin",      "coinshower", "collect",          "destroy",    "harvesting",
                         "levelup",        "prizecollect", "prizedrop",  "sostituzioneCoin", "wallup",     "walldown",
                         "megacoinshower", "prizelost",    "thunder",    "tornado",          "adfinished", "music"};
  for (const char* n : names) {
    EXPECT_TRUE(knownSound(n)) << n;
    AudioClip c(n);
    synthesizeClip(c);
    EXPECT_EQ(c.name, n);
    EXPECT_EQ(c.channels, std::string(n) == "music" ? 2 : 1) << n;
    EXPECT_GT(c.seconds(), 0.2) << n;
    EXPECT_LT(c.seconds(), 20.0) << n;
    double sum = 0;
    int peak = 0;
    for (std::int16_t s : c.samples) {
      // Summed as doubles, since three full-scale squares of about 1.07e9 already overflow a
      // 32-bit int.
      sum += double(s) * s;
      // Widened to int before abs, so a sample of -32768 counts as 32768 and fails the upper bound
      // below.
      peak = std::max(peak, std::abs(int(s)));
    }
    const double rms = std::sqrt(sum / double(c.samples.size()));
    EXPECT_GT(rms, 300.0) << n;  // audible
    EXPECT_LE(peak, 32767) << n;
    EXPECT_GT(peak, 20000) << n;  // mastered, not left quiet
  }
  // An unknown name still yields a clip of some length, although knownSound denies it.
  AudioClip unknown("nosuchsound");
  synthesizeClip(unknown);
  EXPECT_FALSE(knownSound("nosuchsound"));
  EXPECT_GT(unknown.seconds(), 0.0);
}

TEST(SoundSynth, TheMusicLoopsWithoutASeam) {
  AudioClip m("music");
  synthesizeClip(m);
  // The last frame leads into the first as any two neighbours do.
  const std::size_t n = m.samples.size() / 2;
  int worstStep = 0;
  // Samples are interleaved two to a frame, so 2 * i and 2 * i - 2 are the same channel in
  // neighbouring frames. The largest such step is the yardstick for the jump from the last frame
  // back to the first.
  for (std::size_t i = 1; i < n; ++i)
    worstStep = std::max(worstStep, std::abs(m.samples[2 * i] - m.samples[2 * i - 2]));
  const int seam = std::abs(m.samples[0] - m.samples[2 * (n - 1)]);
  EXPECT_LE(seam, worstStep);
  EXPECT_NEAR(m.seconds(), 16.0, 0.01);
}

}  // namespace
}  // namespace tv
