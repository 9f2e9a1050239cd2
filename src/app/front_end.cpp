#include "app/front_end.h"

#include <iostream>

#include "persistence/save_inspector.h"

namespace tv {

int runApplication(const AppOptions& options) {
  AppOptions o = options;
  if (!o.headless) {
    std::cerr << "tillvane: the game window is not built yet; running headless\n";
    o.headless = true;
  }
  App app(o, std::cout, std::cerr);
  return app.runHeadless();
}

int runSaveCommandEntry(const std::vector<std::string>& args) {
  return runSaveCommand(args, std::cout, std::cerr);
}

}  // namespace tv
