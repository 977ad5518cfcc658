// CFRef: the one owner of a CoreFoundation reference. Take ownership of what a Create or Copy
// call returns (adopt), retain what a Get call returns (retain); the reference is released
// exactly once, when the owner goes. out() hands the owner to a Copy call's out-parameter:
//   CFRef<CFTypeRef> value;
//   AXUIElementCopyAttributeValue(element, name.get(), value.out());
// Nothing else in quillfern calls CFRelease.
#pragma once

#include <utility>

#include "platform/frameworks.h"

namespace qf {

template <typename T>
class CFRef {
 public:
  CFRef() = default;
  static CFRef adopt(T ref) { return CFRef(ref); }
  static CFRef retain(T ref) {
    if (ref != nullptr) CFRetain(ref);
    return CFRef(ref);
  }

  CFRef(const CFRef&) = delete;
  CFRef& operator=(const CFRef&) = delete;
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ref_, nullptr));
    return *this;
  }
  ~CFRef() { reset(); }

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

  // Releases what is held (if anything) and takes over `ref` without retaining it.
  void reset(T ref = nullptr) {
    T old = std::exchange(ref_, ref);
    if (old != nullptr) CFRelease(old);
  }

  // For Copy calls with an out-parameter: whatever was held is released first.
  T* out() {
    reset();
    return &ref_;
  }

 private:
  explicit CFRef(T ref) : ref_(ref) {}
  T ref_ = nullptr;
};

}  // namespace qf
