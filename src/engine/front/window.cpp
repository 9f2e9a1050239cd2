/*
 * Opens the game's SDL window with an OpenGL context, and turns SDL's events into the program's
 * own InputEvent records. Opening starts the video subsystem, tries a multisampled window and then
 * a plain one, and leaves the context current, which the renderer queries rely on. After that,
 * poll() drains SDL's queue while swap() presents the finished frame. Synthetic touches and
 * application events are pushed into that same queue, so they take the same path through poll() as
 * real ones. Sizes come in two units, window points for input and drawable pixels for rendering,
 * and are asked of SDL on each call.
 */
#include "engine/front/window.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/front/gl.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Clang answers through the feature test above, GCC through this macro. With neither,
// TV_LEAK_CHECKED stays undefined, which the #if below reads as 0.
#define TV_LEAK_CHECKED 1
#endif
#if TV_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace tv {

namespace {

// The display's libraries keep what they allocate when they connect for the
// life of the process, and unload themselves before a leak check could name
// them: in a sanitizer build their set-up and tear-down are not leak-checked.
struct DriverAllocations {
#if TV_LEAK_CHECKED
  DriverAllocations() {
    // Leak checking is off for this thread from here to the matching enable. Tying the pair to an
    // object's scope keeps them balanced on every early return.
    __lsan_disable();
  }
  ~DriverAllocations() {
    __lsan_enable();
  }
#endif
};

// Returns at once when video is already running. Otherwise it checks the environment, sets the
// hints, starts SDL and then rejects a driver that nobody could see. On false, why holds the
// reason.
bool initVideo(std::string& why) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v;
  };
  // Nothing to connect to: asking SDL would only have its back ends print
  // their own complaints first.
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    why = "no display (DISPLAY and WAYLAND_DISPLAY unset)";
    return false;
  }
  // By default SDL asks an X11 compositor to step aside for its windows; 0 stops it asking.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Touch arrives as touch events only; the mouse stays the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // With either translation on, poll() would get one press twice, once as a finger and once as a
  // mouse button.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    why = std::string("no display (") + SDL_GetError() + ")";
    return false;
  }
  // With no display SDL may settle for a window that nobody sees; that is
  // only wanted when asked for by name (SDL_VIDEODRIVER=offscreen).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // For example, DISPLAY names a server that does not answer and SDL falls back to "offscreen":
  // with SDL_VIDEODRIVER unset this is refused, with SDL_VIDEODRIVER=offscreen it is accepted.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    why = "no display (DISPLAY and WAYLAND_DISPLAY unset or unreachable)";
    // Left running, the invisible driver would pass the SDL_WasInit test on the next call, which
    // would then report success.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  return true;
}

// The attributes have to be set before the window exists, because SDL picks the window's pixel
// format from them. That is why a change of sample count needs a new window and not just a new
// context. Returns null when SDL cannot make the window.
SDL_Window* create(const WindowOptions& o, int samples) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w =
      SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (w) SDL_SetWindowMinimumSize(w, kMinWindowWidth, kMinWindowHeight);
  return w;
}

// glGetString answers only for a current context, so this makes the given one current and leaves
// it so. A missing name counts as hardware.
bool softwareRenderer(void* context, SDL_Window* window) {
  SDL_GL_MakeCurrent(window, context);
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = r ? r : "";
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("swrast") != std::string::npos;
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& why) {
  // Declared first, so it is destroyed last and covers everything the function does, failed
  // attempts included.
  [[maybe_unused]] const DriverAllocations driver;
  if (!initVideo(why)) return nullptr;
  std::unique_ptr<Window> w(new Window());
  // Multisampling where it is offered: fall back to none rather than to no window.
  for (int samples : {options.samples, 0}) {
    // With 4 samples asked for on llvmpipe, the first pass gets a context, drops it and destroys
    // the window. The second pass asks for 0, which skips the software test, and keeps its
    // context.
    w->window_ = create(options, samples);
    if (!w->window_) continue;
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_ && samples > 0 && !options.multisampleInSoftware && softwareRenderer(w->context_, w->window_)) {
      // A software rasteriser offers multisampling at three times the cost of
      // a frame: the game is better off with the frame rate.
      SDL_GL_DeleteContext(w->context_);
      w->context_ = nullptr;
    }
    if (w->context_) break;
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
  }
  if (!w->window_ || !w->context_) {
    why = std::string(options.gles ? "no OpenGL ES 3.0 context (" : "no OpenGL 3.3 core context (") + SDL_GetError() +
          ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  int buffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  // What the driver granted may differ from what was asked, so the count is read back; 0 means no
  // multisampling.
  w->samples_ = buffers ? samples : 0;
  if (options.vsync) {
    // Adaptive where the driver has it, plain otherwise.
    w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  return w;
}

// The context goes before the window it was made for, and the video subsystem last.
Window::~Window() {
  [[maybe_unused]] const DriverAllocations driver;
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Appends to events without clearing it. Inside the switch, break leads to the push_back at the
// bottom, while continue drops the event and fetches the next, so whatever has no InputEvent kind
// never reaches the caller.
void Window::poll(std::vector<InputEvent>& events) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT: ev.kind = InputEvent::Kind::Quit; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          ev.kind = InputEvent::Kind::Resized;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          ev.kind = InputEvent::Kind::FocusLost;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          ev.kind = InputEvent::Kind::FocusGained;
        else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
          ev.kind = InputEvent::Kind::Minimized;
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
          ev.kind = InputEvent::Kind::Restored;
        else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          ev.kind = InputEvent::Kind::Quit;
        else
          continue;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) continue;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp;
        // SDL gives mouse positions in window points, not drawable pixels.
        ev.point = Vec2(float(e.button.x), float(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        ev.kind = InputEvent::Kind::PointerMove;
        ev.point = Vec2(float(e.motion.x), float(e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        ev.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                  : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                           : InputEvent::Kind::PointerMove;
        // SDL gives a finger 0 to 1 across the window: points, like the mouse.
        ev.point = screen().fromTouch(Vec2(e.tfinger.x, e.tfinger.y));
        // Tells simultaneous fingers apart; mouse events leave pointer at its default.
        ev.pointer = static_cast<long long>(e.tfinger.fingerId);
        break;
      case SDL_APP_WILLENTERBACKGROUND: ev.kind = InputEvent::Kind::WillEnterBackground; break;
      case SDL_APP_DIDENTERFOREGROUND: ev.kind = InputEvent::Kind::DidEnterForeground; break;
      case SDL_APP_LOWMEMORY: ev.kind = InputEvent::Kind::LowMemory; break;
      case SDL_KEYDOWN:
        // A held key counts once, so holding F11 does not flip full screen back and forth.
        if (e.key.repeat) continue;
        ev.kind = InputEvent::Kind::Key;
        switch (e.key.keysym.sym) {
          // A phone's back key is the desktop's Esc.
          case SDLK_ESCAPE:
          case SDLK_AC_BACK: ev.key = InputEvent::Key::Escape; break;
          case SDLK_p: ev.key = InputEvent::Key::Pause; break;
          case SDLK_F11: ev.key = InputEvent::Key::FullScreen; break;
          case SDLK_F12: ev.key = InputEvent::Key::Screenshot; break;
          default: continue;
        }
        break;
      default: continue;
    }
    events.push_back(ev);
  }
}

// The position is 0 to 1 across the window, as SDL reports real fingers; poll() later scales it to
// points. A kind other than PointerDown or PointerUp is sent as motion.
void Window::pushFinger(InputEvent::Kind kind, long long finger, Vec2 normalised) {
  SDL_Event e{};
  e.type = kind == InputEvent::Kind::PointerDown ? SDL_FINGERDOWN
           : kind == InputEvent::Kind::PointerUp ? SDL_FINGERUP
                                                 : SDL_FINGERMOTION;
  e.tfinger.timestamp = SDL_GetTicks();
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = static_cast<SDL_FingerID>(finger);
  e.tfinger.x = normalised.x;
  e.tfinger.y = normalised.y;
  e.tfinger.pressure = kind == InputEvent::Kind::PointerUp ? 0.0f : 1.0f;
  e.tfinger.windowID = SDL_GetWindowID(window_);
  SDL_PushEvent(&e);
}

// Expects one of the three application kinds; anything but the two background and foreground ones
// is sent as low memory.
void Window::pushApplicationEvent(InputEvent::Kind kind) {
  SDL_Event e{};
  e.type = kind == InputEvent::Kind::WillEnterBackground  ? SDL_APP_WILLENTERBACKGROUND
           : kind == InputEvent::Kind::DidEnterForeground ? SDL_APP_DIDENTERFOREGROUND
                                                          : SDL_APP_LOWMEMORY;
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

void Window::swap() {
  SDL_GL_SwapWindow(window_);
}

void Window::toggleFullscreen() {
  // SDL's desktop flag contains the plain full-screen bit, so either mode counts as on and goes
  // back to a window.
  const bool on = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int Window::width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}
int Window::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}
// In pixels, which on a high-density display can exceed width(), as the window is created with
// high DPI allowed.
int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}
int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

// Pairs both sizes so that positions can be converted between touch fractions, points and pixels.
ScreenMap Window::screen() const {
  ScreenMap m;
  SDL_GetWindowSize(window_, &m.windowWidth, &m.windowHeight);
  SDL_GL_GetDrawableSize(window_, &m.drawableWidth, &m.drawableHeight);
  return m;
}

// 0 means unknown: either a query failed or SDL itself has no rate for the mode.
int Window::refreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// Needs the context to be current. A missing string shows as "?".
std::string Window::renderer() const {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // An ES context's version names itself ("OpenGL ES 3.2 ..."); a desktop one does not.
  const std::string version = v ? v : "?";
  // rfind from position 0 is a starts-with test: "OpenGL ES 3.2" is appended after a plain comma,
  // while "4.6" becomes ", OpenGL 4.6".
  return std::string(r ? r : "?") + (version.rfind("OpenGL", 0) == 0 ? ", " : ", OpenGL ") + version;
}

}  // namespace tv
