// Shared by the stand-in accessibility API (accessibility_*.cpp) and nothing else: how one AX
// call starts, how an AXUIElementRef handle resolves to the simulated element it names, where
// an element hangs in its application's tree, and the window-server effects that writes and
// actions share. Every function here reads or changes the process-wide desktop of desktop.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace standin::ax {

// ---------------------------------------------------------------- one call
// Every AX call starts here: counted in call_counts().ax_calls, and the desktop re-read from
// its file when that changed.
void enter_call();

// An element handle resolved against the current desktop, valid until the desktop changes.
struct Resolved {
  AXElementObject* handle = nullptr;
  App* app = nullptr;  // null only for the system-wide element
  ElementPtr element;  // for an application handle: the application element

  bool system_wide() const { return app == nullptr; }
  bool application() const { return app != nullptr && element == app->element; }
};

// Resolves `ref` for one call that asks the element's application something: one round trip,
// counted in call_counts().ax_round_trips, which costs the application's round_trip_us on
// the stand-in clock. Or answers the code the call fails with instead:
// kAXErrorIllegalArgument for NULL or a non-element, kAXErrorAPIDisabled while the process
// is not trusted, kAXErrorCannotComplete for an application that cannot be messaged (none
// with that pid, unreachable, or timing out: the clock then moves on by the handle's
// messaging timeout), kAXErrorInvalidUIElement for an element that left the desktop.
AXError resolve(AXUIElementRef ref, Resolved& out);

// Waits out the messaging timeout of `handle` on the stand-in clock: its own, else the global
// one, else the system's default.
void wait_out_timeout(const AXElementObject& handle);
// Answering with `count` children of the target costs its application count times the
// element's children_cost_us, waited on the stand-in clock. A cost beyond the handle's
// messaging timeout is not waited for: the caller gives up at the timeout, and the call
// answers kAXErrorCannotComplete.
AXError charge_children(const Resolved& target, std::size_t count);

// The attribute or action name a caller passed; nullopt for NULL or a non-string.
std::optional<std::string> name_of(CFStringRef name);

// A new handle (count 1, owned by the caller) for `element` of `app`, with no messaging
// timeout of its own. The application element gets an application handle, as on a Mac where
// it is the same element whichever way it was reached.
AXUIElementRef new_handle(const App& app, const ElementPtr& element);

// The timeout set on the system-wide element (0: the system default).
float& global_messaging_timeout();

// ---------------------------------------------------------------- the tree
App* find_app(int32_t pid);

// The element that holds `element` as a child: the application element for the windows and
// the menu bar; null for the application element itself and for an element held nowhere.
// Parent links are trusted only when the parent really lists the child, so that a removed
// element is seen as gone even though it still remembers its old parent.
ElementPtr parent_of(const App& app, const ElementPtr& element);
// True when `element` is reachable from the application element.
bool is_attached(const App& app, const ElementPtr& element);
// AXChildren: the element's children; for the application element its windows (AXWindows
// order), its menu bar, then any children of its own.
std::vector<ElementPtr> children_of(const App& app, const ElementPtr& element);
// Takes `element` out of whatever holds it; a no-op for an element held nowhere.
void detach(App& app, const ElementPtr& element);

// The window-server number of a window element (its own number, or the AXWindows entry that
// holds it); nullopt for every other element.
std::optional<uint32_t> window_number_of(const App& app, const ElementPtr& element);
// The number of the window that contains `element` (the element itself included).
std::optional<uint32_t> enclosing_window_number(const App& app, const ElementPtr& element);

// ---------------------------------------------------------------- the window server
// Moves the window in front of every window of its layer and below; higher layers (menu bar,
// panels) stay in front. Unknown numbers are ignored.
void bring_window_to_front(uint32_t number);
void set_window_on_screen(uint32_t number, bool on_screen);
// The application becomes the active one, as on a Mac: all its on-screen windows come in
// front of the other applications' in the stacking order they already have among themselves
// (a window just raised stays on top; AXWindows order plays no part), and the AXFrontmost
// that applications state is true for it alone.
void make_frontmost(App& app);
// Computed AXFrontmost for an application that does not state one: it owns the frontmost
// on-screen window of layer 0.
bool owns_front_window(const App& app);

// ---------------------------------------------------------------- web content
// Follows a write of AXManualAccessibility or AXEnhancedUserInterface on the application
// element: the first one written true starts the build of its web content, both false tear
// it down.
void note_switch_write(App& app);
// Whether `element` is a web area whose content the application has not built yet: its
// AXChildren then reads empty.
bool web_content_missing(const App& app, const Element& element);

// ---------------------------------------------------------------- values
// The CF form of an attribute value, as a new reference in `out`; element values become
// handles of `app`'s elements. Unreadable values and missing elements answer kAXErrorNoValue.
AXError copy_value_out(const App* app, const AttributeValue& value, CFTypeRef* out);

}  // namespace standin::ax
