// Compiled by a test, not built: clang must refuse a null element where the SDK declares the
// parameter non-null, as it does on a Mac. The test expects that diagnostic.
#include "platform/frameworks.h"

void read_role(CFStringRef attribute) {
  CFTypeRef value = nullptr;
  (void)AXUIElementCopyAttributeValue(nullptr, attribute, &value);
}
