// The two desktop services every AX call relies on: re-reading the desktop file before the
// call, and the test hook after an action or a write. They belong to the desktop core; until
// its header lands, they are declared here with the signatures the core provides.
#pragma once

#if __has_include("standin/hooks.h")
#include "standin/hooks.h"
#else
#include <string>

#include "standin/desktop.h"

namespace standin {
void refresh_desktop_from_file();
void run_action_hook(const ElementPtr& element, const std::string& name);
}  // namespace standin
#endif
