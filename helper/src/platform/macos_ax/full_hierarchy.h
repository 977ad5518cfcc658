// SwitchLedger on the Mac (the switches ledger of platform/accessibility.h): asks
// applications to expose their full accessibility hierarchy, and remembers what it owes them
// to put it back.
//
// Some applications build their hierarchy only once an assistive client says it is there
// (AXManualAccessibility, AXEnhancedUserInterface). Web content of some of them is built
// asynchronously after a switch goes on, and torn down when the switches go off again: a
// switch turned off after every snapshot would make each one start cold. So a switch, once
// turned on, stays on for as long as the ledger lives (the open session). While a switch is on
// the application also behaves differently (window animations change, accessibility work
// grows), and would keep that behaviour for as long as it runs: put_back writes every switch
// it turned on back to false, the value it had (a switch listed without a readable value
// counts as off). The writes are requests: their results are not looked at, and nothing
// waits after them. Putting back is owed whatever the request's budget says.
//
// The ledger keeps pids, not element handles, so nothing stays retained between requests.
#pragma once

#include <map>

#include "platform/accessibility.h"
#include "platform/frameworks.h"

namespace qf {

// A switch as read from the application.
struct AccessibilitySwitch {
  bool listed = false;
  bool on = false;
};

class SwitchLedger {
 public:
  // Turns on each listed switch of `application` that did not read on, and records it.
  // True when a switch was written on just now: the application may still be building what
  // it exposes.
  bool expose(AXUIElementRef application, AccessibilitySwitch manual_accessibility,
              AccessibilitySwitch enhanced_user_interface);
  // Writes every recorded switch back to false, the last turned on first, and forgets them.
  void put_back();
  bool empty() const { return turned_on_.empty(); }

 private:
  struct TurnedOn {
    bool manual_accessibility = false;
    bool enhanced_user_interface = false;
  };
  std::map<pid_t, TurnedOn> turned_on_;
};

// Puts the ledger back when it goes out of scope, for a snapshot taken outside a session.
class PutBackOnExit {
 public:
  explicit PutBackOnExit(SwitchLedger& ledger) : ledger_(ledger) {}
  ~PutBackOnExit() { ledger_.put_back(); }
  PutBackOnExit(const PutBackOnExit&) = delete;
  PutBackOnExit& operator=(const PutBackOnExit&) = delete;

 private:
  SwitchLedger& ledger_;
};

}  // namespace qf
