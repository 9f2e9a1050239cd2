#include "presentation/text_manager.h"

namespace tv {
TextManager* TextManager::tm = nullptr;
}
