#pragma once
// Timed sequences: coroutines that wait for game time or the next frame and are
// resumed by the engine's scheduler after each frame's handlers.
//
//   Sequence idle() { for (;;) { ...; co_await waitSeconds(1.0f); } }
//   engine().startSequence(*this, idle());
//
// A sequence runs its first pass at once, inside startSequence. It ends when
// its body returns, or when its owning object is destroyed.
#include <coroutine>
#include <exception>
#include <utility>

namespace tv {

class Sequence {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Frame };
    Wait wait = Wait::None;
    double seconds = 0.0;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Sequences run inside the game loop: an escaping exception would end the
    // game, so it is a programming error caught in tests.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = Sequence::promise_type::Wait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = Sequence::promise_type::Wait::Frame; }
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(double s) {
  return WaitSeconds{s};
}
inline NextFrame nextFrame() {
  return NextFrame{};
}

}  // namespace tv
