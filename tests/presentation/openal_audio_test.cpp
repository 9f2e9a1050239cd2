// What the sound device makes of the game's effects, rendered through an
// OpenAL loopback device: where a sound is heard, and how loud.
#include <gtest/gtest.h>

#include <cmath>

#if TILLVANE_HAS_FRONT
#include "engine/front/openal_audio.h"
#include "presentation/sound_synth.h"

namespace tv {
namespace {

struct Levels {
  double left = 0, right = 0;
};

Levels rms(const std::vector<std::int16_t>& frames) {
  Levels l;
  const std::size_t n = frames.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    l.left += double(frames[2 * i]) * frames[2 * i];
    l.right += double(frames[2 * i + 1]) * frames[2 * i + 1];
  }
  l.left = std::sqrt(l.left / double(n));
  l.right = std::sqrt(l.right / double(n));
  return l;
}

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    device = OpenALAudio::openLoopback(44100, why);
    if (!device) GTEST_SKIP() << why;
    synthesizeClip(clip);
    // The game's camera: behind the harvester looking along +x, so +z is to its right.
    device->setListener(camera, Vec3(1, 0, 0), Vec3(0, 1, 0));
  }
  Levels play(const Vec3& at) {
    device->playOneShot(clip, at, 1.0f);
    std::vector<std::int16_t> out;
    device->render(out, 22050);
    return rms(out);
  }
  std::unique_ptr<OpenALAudio> device;
  AudioClip clip{"collect"};
  Vec3 camera{-26, 23, 0};
};

TEST_F(Loopback, EffectsAreHeardFromWhereTheyPlay) {
  const Levels right = play(camera + Vec3(0, 0, 3));
  const Levels left = play(camera + Vec3(0, 0, -3));
  EXPECT_GT(right.right, 1.5 * right.left);
  EXPECT_GT(left.left, 1.5 * left.right);
}

TEST_F(Loopback, TheEffectsVolumeIsTheDistanceBelowTheCamera) {
  // Effects volume 1 plays at the camera, 0.5 four and a half units below it.
  const Levels near = play(camera + Vec3(0, -0.5f, 0));
  const Levels far = play(camera + Vec3(0, -4.5f, 0));
  EXPECT_GT(near.left, 2.0 * far.left);
  EXPECT_GT(far.left, 100.0);  // quieter, still heard
  EXPECT_NEAR(far.left, far.right, 0.1 * far.left);
}

TEST_F(Loopback, MusicLoopsAtTheListenerWhereverTheCameraGoes) {
  AudioClip music("music");
  synthesizeClip(music);
  device->startMusic(music, true, 0.4f);
  device->setListener(Vec3(100, 50, -70), Vec3(0, 0, -1), Vec3(0, 1, 0));
  std::vector<std::int16_t> out;
  device->render(out, 44100 * 17);  // past the end of the sixteen-second loop
  std::vector<std::int16_t> tail(out.end() - 44100 * 2, out.end());
  const Levels l = rms(tail);
  EXPECT_GT(l.left, 300.0);
  EXPECT_GT(l.right, 300.0);
  device->stopMusic();
  device->render(out, 4410);
  device->render(out, 4410);
  EXPECT_LT(rms(out).left, 1.0);
}

}  // namespace
}  // namespace tv
#endif
