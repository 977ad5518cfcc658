#include "platform/macos/cf_values.h"

#include <cstdlib>
#include <vector>

namespace qf {

CFRef<CFStringRef> make_cf_string(std::string_view utf8) {
  CFStringRef string = CFStringCreateWithBytes(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(utf8.data()),
      static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
  if (string == nullptr) std::abort();
  return CFRef<CFStringRef>::adopt(string);
}

std::string string_of(CFStringRef string) {
  const CFIndex length = CFStringGetLength(string);
  const CFRange all = CFRangeMake(0, length);
  CFIndex needed = 0;
  CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  std::string out(static_cast<std::size_t>(needed), '\0');
  CFIndex used = 0;
  CFStringGetBytes(string, all, kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), needed, &used);
  out.resize(static_cast<std::size_t>(used));
  return out;
}

bool is_cf_type(CFTypeRef value, CFTypeID type_id) {
  return value != nullptr && CFGetTypeID(value) == type_id;
}

std::optional<int64_t> exact_int64_of(CFTypeRef value) {
  if (!is_cf_type(value, CFNumberGetTypeID())) return std::nullopt;
  int64_t out = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &out)) {
    return std::nullopt;
  }
  return out;
}

std::optional<int64_t> int64_of(CFTypeRef value) {
  if (!is_cf_type(value, CFNumberGetTypeID())) return std::nullopt;
  int64_t out = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &out);
  return out;
}

}  // namespace qf
