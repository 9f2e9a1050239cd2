#pragma once
// Chooses between the window and the headless run.
#include <string>
#include <vector>

#include "app/app.h"

namespace tv {

int runApplication(const AppOptions& options);
int runSaveCommandEntry(const std::vector<std::string>& args);

}  // namespace tv
