// FullHierarchyScope: asks an application to expose its full accessibility hierarchy for as
// long as the scope lasts, and puts its switches back as they were however the scope ends.
//
// Some applications build their hierarchy only once an assistive client says it is there
// (AXManualAccessibility, AXEnhancedUserInterface), and behave differently while a switch is
// on: window animations change, accessibility work grows. Left on, the application would keep
// that behaviour for as long as it runs. Each switch the application lists is turned on when
// it did not read true, and on the way out written back to false, the value it had (a switch
// listed without a readable value counts as off). The writes are requests: their results are
// not looked at, and nothing waits after them.
#pragma once

#include "platform/macos_ax/access.h"

namespace qf {

// A switch as read from the application before the scope.
struct AccessibilitySwitch {
  bool listed = false;
  bool on = false;
};

class FullHierarchyScope {
 public:
  FullHierarchyScope(AXUIElementRef application, AccessibilitySwitch manual_accessibility,
                     AccessibilitySwitch enhanced_user_interface);
  ~FullHierarchyScope();
  FullHierarchyScope(const FullHierarchyScope&) = delete;
  FullHierarchyScope& operator=(const FullHierarchyScope&) = delete;

 private:
  AXElement application_;
  bool manual_turned_on_ = false;
  bool enhanced_turned_on_ = false;
};

}  // namespace qf
