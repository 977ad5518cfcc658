// The details that the checks of quillfern attach to their refusals, built from the values
// the checks compared: which display changed and how, the foreground before and after, the
// window found under a point, the ancestry that made a window the host's, a token's expiry.
// Numbers only (refusal.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "diagnostics/refusal.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"

namespace qf {

// What differs between two readings of the desktop: the union's size, the generation, the
// displays (their count and the first one that differs, by index, before and after), the
// foreground window; only the members that differ are present.
RefusalDetail desktop_difference(const DesktopState& before, const DesktopState& after);
// The same, and where the foreground window lay before and after when the same window moved
// or was resized.
RefusalDetail desktop_difference(const PointerDesktopState& before,
                                 const PointerDesktopState& after);
// The foreground window recorded and found.
RefusalDetail foreground_difference(const std::optional<WindowKey>& before,
                                    const std::optional<WindowKey>& after);
// The window under the point and the foreground; the host's pid, and for a window of the
// host, its owner's ancestry (the owner first) or the host window number it matched.
RefusalDetail target_difference(const HostIdentity& host, const WindowKey& pointer_window,
                                const std::optional<WindowKey>& foreground,
                                const std::vector<uint64_t>& host_windows);
// A token used at or after its expiry, both in milliseconds of the session clock.
RefusalDetail token_expiry(uint64_t expires_ms, uint64_t now_ms);
// A token of an earlier interaction.
RefusalDetail token_epoch(uint64_t token_epoch, uint64_t session_epoch);
// The point (global, in points) and the window expected and found under it.
// The pointer sent to the desktop offset (x, y) was read back elsewhere, at a global point.
RefusalDetail pointer_short_of(double x, double y, double location_x, double location_y);
RefusalDetail window_under_point(double x, double y, uint64_t expected_window,
                                 const std::optional<WindowKey>& found);

}  // namespace qf
