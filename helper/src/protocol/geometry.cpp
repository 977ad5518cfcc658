/*
 * Pure validation and arithmetic over protocol values, with no system calls or session state.
 * validate_binding checks the binding id, the image size, the aspect ratio against the display,
 * and then the display itself. The compare_* functions order their checks so that a topology
 * change wins over a foreground change. map_to_screen turns unit coordinates into a 16-bit desktop
 * point. choose_activation_window ranks candidate windows by pid, then by ancestor pid, then by
 * title.
 */
#include "protocol/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/unicode_text.h"

namespace qf {
namespace {

constexpr std::size_t kMaxBindingIdBytes = 128;
// The largest 32-bit unsigned value, so a generation that does not fit 32 bits is refused even
// though the field is 64-bit.
constexpr uint64_t kMaxTopologyGeneration = 4294967295u;
constexpr uint32_t kMaxImageSide = 65535;
constexpr std::size_t kMaxSetValueBytes = 4096;
constexpr int kMaxScrollSteps = 10;
constexpr std::size_t kMaxQueryTitleBytes = 256;

// Only ASCII letters, digits, '_' and '-' pass; every byte of a multi-byte UTF-8 sequence fails
// these comparisons.
bool is_binding_id_byte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '_' || c == '-';
}

// Text with nothing but White_Space is no title at all.
std::optional<std::string> trimmed_title(const std::optional<std::string>& title) {
  // Absent and all-whitespace titles both come out as nullopt, so callers treat them alike.
  if (!title) return std::nullopt;
  std::string trimmed = trim(*title);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Covers C0 controls, DEL and the C1 range 0x80..0x9F, tested on decoded code points rather than
// bytes.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Status validate_binding(const FrameBinding& binding) {
  const std::string& id = binding.binding_id;
  // The length limit is in bytes: 1 to 128.
  if (id.empty() || id.size() > kMaxBindingIdBytes) return ErrorCode::binding_invalid;
  if (!std::all_of(id.begin(), id.end(), is_binding_id_byte)) return ErrorCode::binding_invalid;
  if (binding.topology_generation > kMaxTopologyGeneration) return ErrorCode::binding_invalid;
  const ImageDimensions& image = binding.image;
  if (image.width < 1 || image.width > kMaxImageSide || image.height < 1 ||
      image.height > kMaxImageSide) {
    return ErrorCode::binding_invalid;
  }
  if (!binding.desktop_state.foreground) return ErrorCode::binding_invalid;

  // The image must show the display's shape: the cross products may differ by at most the
  // display's longer side, which allows for rounding of the image size.
  const DisplayGeometry& display = binding.display;
  // Example: a 1281x800 image on a 2560x1600 display gives a = 2049600 and b = 2048000, a
  // difference of 1600 <= 2560, which passes; 1282x800 gives 3200 and fails. Widening to 64 bits
  // keeps both products from overflowing.
  const uint64_t a = uint64_t{image.width} * display.height;
  const uint64_t b = uint64_t{image.height} * display.width;
  const uint64_t difference = a > b ? a - b : b - a;
  if (difference > std::max(display.width, display.height)) return ErrorCode::binding_invalid;

  // The display check runs last, so any binding-level fault reports binding_invalid before
  // display_invalid can.
  return validate_display(display, binding.desktop_state);
}

Status validate_display(const DisplayGeometry& display, const DesktopState& state) {
  if (display.width == 0 || display.height == 0) return ErrorCode::display_invalid;
  // A display must sit at a non-negative origin inside the root window; the sums are taken in 64
  // bits so a large width cannot wrap.
  if (display.x < 0 || display.y < 0) return ErrorCode::display_invalid;
  if (int64_t{display.x} + display.width > state.root_width ||
      int64_t{display.y} + display.height > state.root_height) {
    return ErrorCode::display_invalid;
  }
  // The rectangle must equal one monitor exactly; a sub-rectangle or union of monitors is refused.
  const bool is_a_display =
      std::any_of(state.monitors.begin(), state.monitors.end(), [&](const DisplayRect& rect) {
        return rect.x == display.x && rect.y == display.y && rect.width == display.width &&
               rect.height == display.height;
      });
  if (!is_a_display) return ErrorCode::display_invalid;
  return {};
}

// Root size, generation and monitor list are checked before the foreground, so a topology change
// always reports topology_mismatch even when the foreground also changed.
Status compare_desktop_state(const DesktopState& recorded, const DesktopState& fresh) {
  if (recorded.root_width != fresh.root_width || recorded.root_height != fresh.root_height) {
    return ErrorCode::topology_mismatch;
  }
  if (recorded.generation != fresh.generation) return ErrorCode::topology_mismatch;
  if (recorded.monitors != fresh.monitors) return ErrorCode::topology_mismatch;
  if (recorded.foreground != fresh.foreground) return ErrorCode::foreground_changed;
  return {};
}

Status compare_pointer_desktop(const PointerDesktopState& recorded,
                               const PointerDesktopState& fresh) {
  QF_TRY(compare_desktop_state(recorded.state, fresh.state));
  // This runs only after the whole desktop state matches, so a frame difference is reported only
  // when nothing else changed.
  if (recorded.foreground_frame != fresh.foreground_frame) return ErrorCode::foreground_changed;
  return {};
}

Result<ScreenPoint> map_to_screen(const DisplayGeometry& display, double u, double v) {
  if (!std::isfinite(u) || !std::isfinite(v)) return ErrorCode::coordinate_invalid;
  // Both ends are inclusive; NaN and infinities are caught first because every comparison with NaN
  // is false and would slip past the range test.
  if (u < 0 || u > 1 || v < 0 || v > 1) return ErrorCode::coordinate_invalid;
  // u = 0 is the display's left-most column and u = 1 its right-most; halves round away
  // from zero (std::llround). Both products lie within 0..2^32, so nothing overflows.
  const int64_t sx = std::llround(u * (static_cast<double>(display.width) - 1)) + display.x;
  // Example: width 1920 at x = 100 with u = 0.5 gives 0.5 * 1919 = 959.5, which rounds to 960, so
  // sx = 1060.
  const int64_t sy = std::llround(v * (static_cast<double>(display.height) - 1)) + display.y;
  constexpr int64_t kMin = std::numeric_limits<int16_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int16_t>::max();
  // Results outside -32768..32767 are refused rather than clamped.
  if (sx < kMin || sx > kMax || sy < kMin || sy > kMax) return ErrorCode::coordinate_invalid;
  return ScreenPoint{static_cast<int16_t>(sx), static_cast<int16_t>(sy)};
}

Status validate_scroll_steps(int16_t delta_x, int16_t delta_y) {
  // int16 deltas are compared against the int constant after promotion, so the range is -10..10
  // inclusive.
  const auto within = [](int16_t d) { return d >= -kMaxScrollSteps && d <= kMaxScrollSteps; };
  if (!within(delta_x) || !within(delta_y)) return ErrorCode::action_invalid;
  if (delta_x == 0 && delta_y == 0) return ErrorCode::action_invalid;
  return {};
}

Status validate_element_action(const A11yAction& action) {
  if (const auto* set = std::get_if<a11y::SetValue>(&action)) {
    if (set->value.size() > kMaxSetValueBytes) return ErrorCode::action_invalid;
    for (char ch : set->value) {
      const auto byte = static_cast<unsigned char>(ch);
      // Only bytes below 0x20 are refused, except tab and newline; DEL and any byte 0x80 or above
      // pass, and the size limit counts bytes.
      if (byte < 0x20 && byte != '\t' && byte != '\n') return ErrorCode::action_invalid;
    }
    return {};
  }
  if (const auto* scroll = std::get_if<a11y::Scroll>(&action)) {
    return validate_scroll_steps(scroll->delta_x, scroll->delta_y);
  }
  // Kinds without parameters have nothing to check.
  return {};
}

Status validate_window_query(const WindowQuery& query) {
  const std::optional<std::string> title = trimmed_title(query.title);
  // At least one of pid and a non-blank title is required, and pid 0 is refused.
  if (!query.pid && !title) return ErrorCode::invalid_request;
  if (query.pid && *query.pid == 0) return ErrorCode::invalid_request;
  if (!title) return {};
  // The 256-byte limit applies to the trimmed title.
  if (title->size() > kMaxQueryTitleBytes) return ErrorCode::invalid_request;
  const std::u32string chars = decode_utf8(*title);
  if (std::any_of(chars.begin(), chars.end(), is_control)) return ErrorCode::invalid_request;
  if (query.pid) return {};
  // A title-only query needs at least two code points, so "a" fails and "ab" passes; with a pid, a
  // single character is enough.
  if (chars.size() < 2) return ErrorCode::invalid_request;
  return {};
}

std::optional<std::size_t> choose_activation_window(
    const std::vector<ActivationCandidate>& candidates, std::optional<uint32_t> pid,
    const std::vector<uint32_t>& ancestor_pids, const std::optional<std::string>& title,
    bool want_host_owned) {
  std::optional<std::string> query;
  if (std::optional<std::string> trimmed = trimmed_title(title)) {
    query = normalize_for_match(*trimmed);
  }

  const auto eligible = [&](const ActivationCandidate& c) {
    // Stale windows, window numbers 0 and 1, and windows whose host ownership differs from the one
    // requested are never chosen.
    return !c.stale && c.window_number >= 2 && c.host_owned == want_host_owned;
  };
  // The largest area among the eligible candidates that pass `accept`; the earliest on ties.
  const auto best = [&](auto accept) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const ActivationCandidate& c = candidates[i];
      if (!eligible(c) || !accept(c)) continue;
      // The strict comparison keeps the earlier index when areas tie.
      if (!chosen || c.area > candidates[*chosen].area) chosen = i;
    }
    return chosen;
  };

  // Tiers run in order: the pid's own windows, then windows of its ancestor pids, then a title
  // match. A later tier runs only when the earlier ones find nothing.
  if (pid) {
    // Comparing two optionals is true only when both hold the same pid, so candidates without a
    // pid never match here.
    if (auto own = best([&](const ActivationCandidate& c) { return c.pid == pid; })) return own;
    auto ancestor = best([&](const ActivationCandidate& c) {
      return c.pid && std::find(ancestor_pids.begin(), ancestor_pids.end(), *c.pid) !=
                          ancestor_pids.end();
    });
    if (ancestor) return ancestor;
  }
  // With no usable title and no pid match, no window is chosen.
  if (!query) return std::nullopt;
  const auto contains_query = [&](const std::optional<std::string>& text) {
    // The query is normalized once; each candidate's title and app name are normalized before a
    // substring search.
    return text && normalize_for_match(*text).find(*query) != std::string::npos;
  };
  return best([&](const ActivationCandidate& c) {
    return contains_query(c.title) || contains_query(c.app_name);
  });
}

}  // namespace qf
