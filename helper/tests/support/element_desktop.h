// Small stand-in desktops for the element tests: the host (pid 500), one of its children
// (pid 501), and the application "Notes" (pid 600) whose window 41 is in front and holds
// whatever elements a test gives it. Also the host identity and target window those tests
// pass to the platform operations directly, locators for hand-made trees, and a compact
// text form of posted key events for tables of expected events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/a11y_tree.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"

namespace qf::test {

inline constexpr int32_t kNotesPid = 600;
inline constexpr uint32_t kNotesWindow = 41;
inline constexpr int32_t kHostChildPid = 501;

HostIdentity element_host();  // pid 500 with its start time in the desktop below
WindowKey notes_window();     // {600, 41}

// The desktop: one 1440x900 display; processes 500, 501 (child of 500) and 600; window 41 of Notes at
// (100, 80, 800, 600) in front, a host window at the back; Notes' window element holds
// `children`, its menu bar holds `menu_items`.
nlohmann::json element_desktop(nlohmann::json children,
                               nlohmann::json menu_items = nlohmann::json::array());

// A locator that follows `path` from the window element to an element of that role and
// title.
NodeLocator locator(std::vector<uint32_t> path, std::string role,
                    std::optional<std::string> title = std::nullopt, uint32_t ref = 0);

// Key events posted since `first`, one entry each: "down 12 'q'", "up 121 flags 0x20000".
// Events that are no key events, or that go anywhere but Notes, appear as they are in the
// event log so a test sees them.
std::vector<std::string> key_events_since(std::size_t first = 0);

}  // namespace qf::test
