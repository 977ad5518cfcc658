// Quartz Window Services over the desktop's window list (front to back). Each window becomes
// the dictionary a Mac gives: number, owner pid and layer as CFNumbers, bounds as the
// {X, Y, Width, Height} dictionary, and the on-screen flag.
#include <limits>

#include "standin/cf_checked.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"
#include "standin/hooks.h"

using namespace standin;

namespace {

CFStringRef constant_string(const char* text) {
  // Never destroyed, like the framework's own constants.
  return static_cast<CFStringRef>(ref_of(new CFStringObject(utf16_of(text), true)));
}

// Windows at the desktop's own levels (the desktop picture and its icons) are what
// kCGWindowListExcludeDesktopElements leaves out.
constexpr int32_t kDesktopIconWindowLevel = std::numeric_limits<int32_t>::min() + 45;

// These four keys are the ones CGRectMakeWithDictionaryRepresentation reads back.
CFDictionaryRef bounds_dictionary(const Window& w) {
  return make_dictionary_adopting({{make_string("X"), make_number(w.x)},
                                   {make_string("Y"), make_number(w.y)},
                                   {make_string("Width"), make_number(w.width)},
                                   {make_string("Height"), make_number(w.height)}});
}

// The dictionary takes over one reference to each key and value, so the shared constant keys are
// retained first while freshly made values are handed over as they are.
CFDictionaryRef window_dictionary(const Window& w) {
  return make_dictionary_adopting({
      {CFRetain(kCGWindowNumber), make_number(int64_t{w.number})},
      {CFRetain(kCGWindowOwnerPID), make_number(int64_t{w.pid})},
      {CFRetain(kCGWindowLayer), make_number(int64_t{w.layer})},
      {CFRetain(kCGWindowBounds), bounds_dictionary(w)},
      {CFRetain(kCGWindowIsOnscreen), boolean_of(w.on_screen)},
  });
}

// The windows an option selects, front to back.
std::vector<const Window*> selected(CGWindowListOption option, CGWindowID relative_to) {
  const auto& windows = desktop().windows;
  // Above and below also imply on-screen only; the relative options count only with a nonzero
  // window id, otherwise every window passes this stage.
  const bool above = option & kCGWindowListOptionOnScreenAboveWindow;
  const bool below = option & kCGWindowListOptionOnScreenBelowWindow;
  const bool including = option & kCGWindowListOptionIncludingWindow;
  const bool on_screen_only = (option & kCGWindowListOptionOnScreenOnly) || above || below;
  const bool relative = (above || below || including) && relative_to != kCGNullWindowID;

  // anchor stays at windows.size() when the id is not listed: above then keeps every window, while
  // below and including keep none. With numbers [7, 41, 9] and id 41, anchor is 1, so above gives
  // 7, below 9 and including 41.
  size_t anchor = windows.size();
  for (size_t i = 0; i < windows.size() && relative; ++i) {
    if (windows[i].number == relative_to) anchor = i;
  }
  std::vector<const Window*> out;
  for (size_t i = 0; i < windows.size(); ++i) {
    const Window& w = windows[i];
    if (relative) {
      const bool wanted = (above && i < anchor) || (below && anchor < windows.size() && i > anchor) ||
                          (including && i == anchor);
      if (!wanted) continue;
    }
    if (on_screen_only && !w.on_screen) continue;
    // Layers at or under the icon level count as desktop elements.
    if ((option & kCGWindowListExcludeDesktopElements) && w.layer <= kDesktopIconWindowLevel) {
      continue;
    }
    out.push_back(&w);
  }
  return out;
}

// The temporary key is released right after the lookup; a missing or non-number value fails, and a
// number is read as a 64-bit double.
bool read_double(CFDictionaryRef dict, const char* key, CGFloat& out) {
  CFStringRef name = make_string(key);
  const void* value = CFDictionaryGetValue(dict, name);
  CFRelease(name);
  if (value == nullptr || object_of(value)->kind != CFKind::number) return false;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat64Type, &out);
  return true;
}

}  // namespace

extern "C" {

// Built during static initialization and never released.
const CFStringRef kCGWindowNumber = constant_string("kCGWindowNumber");
const CFStringRef kCGWindowOwnerPID = constant_string("kCGWindowOwnerPID");
const CFStringRef kCGWindowLayer = constant_string("kCGWindowLayer");
const CFStringRef kCGWindowBounds = constant_string("kCGWindowBounds");
const CFStringRef kCGWindowIsOnscreen = constant_string("kCGWindowIsOnscreen");

// Each call is counted even when the window_list fault returns NULL; the array adopts each row
// dictionary.
CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
  refresh_desktop_from_file();
  ++call_counts().window_list;
  if (desktop().faults.window_list) return nullptr;
  std::vector<CFTypeRef> rows;
  for (const Window* w : selected(option, relativeToWindow)) rows.push_back(window_dictionary(*w));
  return make_array_adopting(std::move(rows));
}

// All four keys must be present numbers; rect is written only on success and left untouched
// otherwise.
bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dict, CGRect* rect) {
  if (dict == nullptr || rect == nullptr || object_of(dict)->kind != CFKind::dictionary) {
    return false;
  }
  CGRect r{};
  if (!read_double(dict, "X", r.origin.x) || !read_double(dict, "Y", r.origin.y) ||
      !read_double(dict, "Width", r.size.width) || !read_double(dict, "Height", r.size.height)) {
    return false;
  }
  *rect = r;
  return true;
}

}  // extern "C"
