// The command line of quillfern: exactly "--host-pid" followed by a decimal pid of 2 or more.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qf {

// The arguments after the program name. nullopt for anything but "--host-pid" and one value
// that is valid UTF-8, an optional single "+" and ASCII digits (leading zeros allowed) naming
// a number from 2 to 4294967295.
std::optional<uint32_t> parse_host_pid(const std::vector<std::string_view>& arguments);

}  // namespace qf
