// Key events on X11, through XTEST. X delivers keys to whichever window has the focus — there
// is no way to send them to one process (XSendEvent'd keys are ignored by GTK 3) — so the
// keyboard (keyboard.cpp) checks the focus before every key pair.
//
// A character that no key of the keyboard map types (at its plain or shifted level) is typed
// on a spare keycode, one that the map leaves empty, mapped to the character for the time it
// takes. A client translates a key with the map as it is when it reads the key, which may be
// well after the key was sent: a map changed again too soon turns the earlier keys into the
// later character (mapping back at once lost characters in 3 of 3 runs; a busy application
// can lag further). So before the spare key takes another character or is put back, the
// client that reads the keys must have caught up: it answers a ping (client_ping.h), or, if it
// does not take pings, kSpareKeyHold has passed since the key's last event. The KeyboardMap
// puts the key back whenever it goes out of scope, on every way out of a request.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/key_table.h"
#include "platform/x11/windows.h"
#include "platform/x11/xlib.h"
#include "protocol/result.h"

namespace qf::x11 {

inline constexpr std::chrono::milliseconds kSpareKeyHold{30};
// How long a client may take to answer the ping before the hold is all that is left.
inline constexpr std::chrono::milliseconds kReaderPingLimit{500};

struct KeyPlace {
  KeyCode code = 0;
  bool shifted = false;  // the character is the key's shifted level
};

// The keyboard map as one request finds it, and the spare key it borrows.
class KeyboardMap {
 public:
  explicit KeyboardMap(Display* display);
  ~KeyboardMap();  // puts the spare key back, after its hold
  KeyboardMap(const KeyboardMap&) = delete;
  KeyboardMap& operator=(const KeyboardMap&) = delete;

  // Where the map has the symbol (plain level first, then shifted); nullopt when it has not.
  std::optional<KeyPlace> find(KeySymbol symbol) const;
  // find, or the spare key mapped to the symbol; x11_action_failed when the map has no free
  // key to borrow.
  Result<KeyPlace> place(KeySymbol symbol);
  // Tells that an event was just posted on this key (starts the spare's hold).
  void used(KeyCode code);
  // The client window that reads the keys (pinged before the spare key changes).
  void set_reader(Window client) { reader_ = client; }
  // The keycode of a modifier's keysym.
  KeyCode modifier_code(KeySymbol symbol) const;

 private:
  Display* display_;
  int min_code_ = 0;
  int max_code_ = 0;
  int per_code_ = 0;
  std::vector<KeySym> symbols_;  // the map as read, per_code_ per keycode
  std::optional<KeyCode> spare_;
  KeySymbol spare_symbol_ = 0;
  std::chrono::steady_clock::time_point spare_last_used_{};
  bool spare_read_ = true;  // no key was typed on it since the reader last caught up
  Window reader_ = 0;
  void wait_until_read();
  void map_spare(KeySymbol symbol);
};

// The managed window that has the keyboard focus (with its pid, when it tells one); nullopt
// when the focus is on no managed window (the root, nothing).
std::optional<ClientWindow> focused_window(Display* display);
// One key event, flushed; x11_unavailable once the display is gone.
Status post_key(Display* display, KeyCode code, bool down);

}  // namespace qf::x11
