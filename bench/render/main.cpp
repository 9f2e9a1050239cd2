// The renderer with 1,000 and 3,000 pieces on the table: frames per second,
// the main thread's CPU time per frame outside the physics step (building the
// instances, drawing, the HUD, the swap), and draw calls per frame. The pieces
// lie where they were put and the physics does not run, so the figures are
// the front end's alone; the pile bench measures the physics.
//
//   render [--pieces N]... [--seconds S] [--window WxH] [--samples N] [--vsync]
//          [--no-hud] [--no-scene] [--no-farm] [--no-antialias]   (to see what each part costs)
//          [--screenshot PATH]       (the last frame of each run, PATH-<pieces>.png)
//          [--clock "YYYY-MM-DD HH:MM:SS"]  (the local day; by default Christmas Day,
//                                    when the farm has its snow and every decoration)
//
// One JSON line per piece count. Mesa's software renderer spreads its work
// over every core: the figures mean little while other heavy jobs run, so the
// load average at the start is printed with them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "app/app.h"
#include "engine/front/imgui_layer.h"
#include "engine/front/png.h"
#include "engine/front/renderer.h"
#include "engine/front/window.h"
#include "presentation/hud_painter.h"
#include "presentation/meshes.h"
#include "world/snowfall.h"

namespace {

using Clock = std::chrono::steady_clock;

double threadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double processCpu() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string one;
  f >> one;
  return one.empty() ? "?" : one;
}

using tv::bench::mean;
using tv::bench::percentile;

// The kinds the table holds in play: mostly plain coins, some special and
// experience coins, and one prize in a hundred pieces, of every kind and tier
// in turn (the rules keep a few prizes on the table, not hundreds).
const char* kindFor(int i) {
  static const char* coins[] = {"Coin",    "Coin", "Coin", "Coin", "Coin",     "Coin", "Coin", "Coin",     "CoinShower",
                                "Coin5xp", "Coin", "Coin", "Coin", "CoinWall", "Coin", "Coin", "Coin10xp", "Coin"};
  static const char* prizes[] = {"Trattore1", "Car2", "Imballatrice3", "Mietitrebbia1", "Fienile2", "Aratro3"};
  if (i % 100 == 99) return prizes[(i / 100) % 6];
  return coins[i % 18];
}

void fill(tv::Engine& e, int pieces) {
  // Layers over the whole table, behind the harvester as well.
  int n = 0;
  for (int layer = 0; n < pieces; ++layer)
    for (float x = -17.0f; x <= 2.4f && n < pieces; x += 1.05f)
      for (float z = -4.9f; z <= 4.9f && n < pieces; z += 1.05f, ++n) {
        const float off = (layer % 2) * 0.5f;
        e.instantiate(std::string("Prefabs/") + kindFor(n), tv::Vec3(x + off, 0.07f + 0.13f * float(layer), z + off),
                      tv::Vec3(0.0f, float((n * 37) % 360), 0.0f));
      }
}

struct Parts {
  bool scene = true;
  bool hud = true;
  std::string screenshot;  // path stem, empty for none
  // The local day: by default one with the farm's snow and all its
  // decorations, the most the farm ever draws.
  std::string clock = "2026-12-25 12:00:00";
  bool farm = true;
  bool antialias = true;  // the game's smoothing pass, on as in the game when the window has no multisampling
  bool gles = false;      // an OpenGL ES 3.0 context
};

// The farm round the table, hidden for --no-farm but for its field, which
// the table stood on before there was a farm.
void hideFarm(tv::Engine& e) {
  for (const char* name : {"Farm", "Mulino", "Car", "Snow1", "Snow2", "Inverno", "Natale"})
    if (tv::GameObject* o = e.find(name)) o->setActive(false);
}

// The snowfalls' flakes as many as they keep in the air: a few seconds of
// emission, all born now, so they stay put while the bench draws. Just born,
// they are still faded out, but each costs its full share of the drawing.
void fillSnow(tv::Engine& e) {
  e.particles().setLive(true);
  for (const auto& o : e.objects())
    if (o->activeInHierarchy())
      if (auto* s = o->get<tv::Snowfall>())
        for (int i = 0; i < int(s->FlakeLife * 60.0f); ++i) s->onFrame(1.0f / 60.0f);
}

int run(int pieces, double seconds, int width, int height, bool vsync, int samples, Parts parts) {
  tv::AppOptions o;
  o.dataDir = (std::filesystem::temp_directory_path() / "tillvane-render-bench").string();
  o.quietLog = true;
  o.clock = parts.clock;
  std::ostringstream out, err;
  tv::App app(o, out, err);
  tv::Engine& e = app.engine();
  e.log().setStderr(false);
  tv::WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.vsync = vsync;
  wo.samples = samples;
  wo.multisampleInSoftware = true;
  wo.gles = parts.gles;
  std::string why;
  auto window = tv::Window::open(wo, why);
  if (!window) {
    std::fprintf(stderr, "render: %s (run it under xvfb-run)\n", why.c_str());
    return 1;
  }
  tv::MeshLibrary meshes(tv::TableShape{});
  tv::Renderer renderer;
  tv::ImGuiLayer ui;
  if (!renderer.init(meshes, e.log(), why) || !ui.init(e.log(), why)) {
    std::fprintf(stderr, "render: %s\n", why.c_str());
    return 1;
  }
  renderer.setAntialias(parts.antialias && window->samples() == 0);
  tv::Scene& s = app.scene();
  tv::HudPainter hud(tv::HudPainter::Refs{s.tm, s.sceff, s.gm, s.sound, s.ads, s.dq, s.services, s.pi, &e.camera()});
  e.runStartHandlers();
  e.runSteps(2);
  fill(e, pieces);
  e.runStartHandlers();
  if (!parts.farm) hideFarm(e);
  fillSnow(e);
  e.camera().viewportWidth = window->width();
  e.camera().viewportHeight = window->height();

  std::vector<double> cpu, wall, drawCpu;
  int drawCalls = 0, instances = 0, particles = 0;
  long triangles = 0;
  const auto start = Clock::now();
  auto last = start;
  const double cpuStart = processCpu();
  int frame = 0;
  bool shot = false;
  double measuredSince = -1, processAtMeasure = 0;
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds + 1.0) {
    const double t0 = threadCpu();
    std::vector<tv::InputEvent> events;
    window->poll(events);
    // The bodies are drawn part of the way between their last two steps.
    if (parts.scene) renderer.draw(e, float(frame % 6) / 6.0f, window->drawableWidth(), window->drawableHeight());
    ui.beginFrame(window->width(), window->height(), window->drawableWidth(), window->drawableHeight(), 1.0f / 60.0f);
    if (parts.hud) hud.paint(ui, double(frame) / 60.0, false);
    ui.endFrame();
    // On a frame drawn at a fixed fraction of the step, so that runs compare.
    if (!shot && !parts.screenshot.empty() && frame % 6 == 3 &&
        std::chrono::duration<double>(Clock::now() - start).count() >= seconds + 0.5) {
      shot = true;
      const std::string path = parts.screenshot + "-" + std::to_string(pieces) + ".png";
      if (!tv::writePng(path, tv::readBackBuffer(window->drawableWidth(), window->drawableHeight()), why))
        std::fprintf(stderr, "render: %s\n", why.c_str());
    }
    window->swap();
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // The first second warms the caches and the driver up and is not counted.
    if (elapsed >= 1.0) {
      if (measuredSince < 0) {
        measuredSince = elapsed;
        processAtMeasure = processCpu();
      }
      cpu.push_back(threadCpu() - t0);
      drawCpu.push_back(renderer.stats().cpuSeconds);
      wall.push_back(std::chrono::duration<double>(now - last).count());
      drawCalls = renderer.stats().drawCalls;
      instances = renderer.stats().instances;
      triangles = renderer.stats().triangles;
      particles = renderer.stats().particles;
    }
    last = now;
    ++frame;
  }
  (void)cpuStart;
  const double span = std::chrono::duration<double>(last - start).count() - measuredSince;
  (void)span;
  const double fps = 1.0 / std::max(1e-9, mean(wall));
  const double allThreads = (processCpu() - processAtMeasure) / double(wall.size());
  std::printf(
      "{\"pieces\":%d,\"window\":\"%dx%d\",\"renderer\":\"%s\",\"samples\":%d,\"antialias\":%s,\"fps\":%.1f,"
      "\"frame_ms_mean\":%.2f,\"frame_ms_p99\":%.2f,\"main_cpu_ms_mean\":%.2f,\"main_cpu_ms_p99\":%.2f,"
      "\"scene_cpu_ms_mean\":%.2f,\"all_threads_cpu_ms\":%.2f,\"draw_calls\":%d,\"instances\":%d,\"triangles\":%ld,"
      "\"particles\":%d,\"load\":\"%s\"}\n",
      pieces, window->width(), window->height(), window->renderer().c_str(), window->samples(),
      renderer.antialias() ? "true" : "false", fps, mean(wall) * 1e3, percentile(wall, 0.99) * 1e3, mean(cpu) * 1e3,
      percentile(cpu, 0.99) * 1e3, mean(drawCpu) * 1e3, allThreads * 1e3, drawCalls, instances, triangles, particles,
      loadAverage().c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> pieces;
  double seconds = 5;
  int width = 540, height = 960;
  bool vsync = false;
  int samples = 0;
  Parts parts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pieces" && i + 1 < argc) {
      pieces.push_back(std::atoi(argv[++i]));
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--window" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
    } else if (a == "--samples" && i + 1 < argc) {
      samples = std::atoi(argv[++i]);
    } else if (a == "--no-hud") {
      parts.hud = false;
    } else if (a == "--no-scene") {
      parts.scene = false;
    } else if (a == "--screenshot" && i + 1 < argc) {
      parts.screenshot = argv[++i];
    } else if (a == "--gles") {
      parts.gles = true;
    } else if (a == "--vsync") {
      vsync = true;
    } else if (a == "--no-antialias") {
      parts.antialias = false;
    } else if (a == "--no-farm") {
      parts.farm = false;
    } else if (a == "--clock" && i + 1 < argc) {
      parts.clock = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: render [--pieces N]... [--seconds S] [--window WxH] [--samples N] [--vsync] [--gles] [--no-hud] "
          "[--no-scene] [--no-farm] [--no-antialias] [--screenshot PATH] [--clock \"YYYY-MM-DD HH:MM:SS\"]\n");
      return 2;
    }
  }
  if (pieces.empty()) pieces = {1000, 3000};
  for (int n : pieces)
    if (int code = run(n, seconds, width, height, vsync, samples, parts)) return code;
  return 0;
}
