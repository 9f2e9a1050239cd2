#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context, or an
// OpenGL ES 3.0 one as a phone has, and its input turned into plain events so
// that the loop above needs no SDL.
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/screen_map.h"

struct SDL_Window;

namespace tv {

// The smallest window the game lets itself be made: below it the HUD's bars
// and buttons no longer fit, however they are scaled.
inline constexpr int kMinWindowWidth = 180;
inline constexpr int kMinWindowHeight = 320;

struct WindowOptions {
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  bool vsync = true;
  int samples = 4;                     // multisampling asked for; fewer are taken if that is what is offered
  bool multisampleInSoftware = false;  // keep it on a software rasteriser too
  bool gles = false;                   // an OpenGL ES 3.0 context instead of OpenGL 3.3 core
  std::string title = "Tillvane";
};

struct InputEvent {
  enum class Kind {
    Quit,
    Resized,
    FocusLost,
    FocusGained,
    Minimized,
    Restored,
    PointerDown,
    PointerMove,
    PointerUp,
    Key,
    // The system's word on the application: a phone sends it to the
    // background and back, and asks it to free memory.
    WillEnterBackground,
    DidEnterForeground,
    LowMemory
  };
  enum class Key { None, Escape, Pause, FullScreen, Screenshot };
  static constexpr long long kMouse = -1;
  Kind kind = Kind::Quit;
  Key key = Key::None;
  Vec2 point{0.0f};            // window points, origin top left
  long long pointer = kMouse;  // the mouse, or the finger's own id
};

class Window {
 public:
  // Null, with the reason, when no window or context can be had (no display,
  // no OpenGL 3.3 or ES 3.0 as asked).
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void poll(std::vector<InputEvent>& events);
  // Puts a touch or an application event on SDL's queue as the system would,
  // for scripts and tests: a finger at `normalised` (0 to 1 across the window).
  void pushFinger(InputEvent::Kind kind, long long finger, Vec2 normalised);
  void pushApplicationEvent(InputEvent::Kind kind);
  void swap();
  void toggleFullscreen();

  int width() const;  // window size in points: pointer positions use it
  int height() const;
  int drawableWidth() const;  // framebuffer pixels
  int drawableHeight() const;
  ScreenMap screen() const;
  bool vsync() const { return vsync_; }
  int samples() const { return samples_; }
  int refreshRate() const;       // the display's, 0 when unknown
  std::string renderer() const;  // what the GL driver calls itself
  SDL_Window* sdl() const { return window_; }
  void* glContext() const { return context_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  int samples_ = 0;
};

}  // namespace tv
