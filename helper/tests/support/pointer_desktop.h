// A small desktop for pointer and system-state tests, in the desktop-file JSON form: one
// 1440x900 display; the host (pid 500) with a child (501) and a grandchild (502); "Notes"
// (pid 600) in front with window 41 at 100,80 800x600; "Mail" (pid 700) with window 51 at
// 420,200 900x620 behind it; the host's window 40 at 1020,40 400x160 at the back; a menu bar
// strip (pid 90, layer 24). Every pid is in the process table, down to pid 1, so no walk
// reaches the live system's processes.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "standin/desktop.h"

namespace qf::test {

inline constexpr uint64_t kHostStartUs = 1700000000000000;

nlohmann::json pointer_desktop();

// Moves the loaded desktop's window `number` to the front of the window list.
void bring_to_front(uint32_t number);
// The loaded desktop's window `number`; a test that names a window it has not loaded is wrong.
standin::Window& window(uint32_t number);

}  // namespace qf::test
