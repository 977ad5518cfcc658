#include "platform/x11/properties.h"

namespace qf::x11 {

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::vector<unsigned long> long_property(Display* display, Window window, const char* name,
                                         Atom type) {
  std::vector<unsigned long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom(display, name), 0, 65536, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32 && actual == type) {
    // Xlib hands format-32 data over as longs, whatever their width.
    const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

std::optional<unsigned long> first_long(Display* display, Window window, const char* name,
                                        Atom type) {
  std::vector<unsigned long> values = long_property(display, window, name, type);
  if (values.empty()) return std::nullopt;
  return values[0];
}

bool has_property(Display* display, Window window, const char* name) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool present = XGetWindowProperty(display, window, atom(display, name), 0, 0, False,
                                          AnyPropertyType, &actual, &format, &count, &after,
                                          &data) == Success &&
                       actual != None;
  if (data) XFree(data);
  return present;
}

}  // namespace qf::x11
