// load_desktop_json: the whole desktop file into a new Desktop, which replaces the current
// one only once every member has been read and checked. Left out, `pointer` keeps the
// current location; everything else left out takes its default. Ids that name one thing
// (display ids, process pids, window numbers, application pids) must not repeat.
#include <set>

#include "standin/desktop.h"
#include "standin/element_loader.h"
#include "standin/json_members.h"

namespace standin {
namespace {

using namespace json_members;
using nlohmann::json;

// std::set::insert puts false in .second when the key is already there. The entry is then refused
// at its own path; a second display with id 1, for example, gives "repeats display id 1". The
// refusal ends the whole read, so the current desktop stays.
template <typename Key>
void require_unique(std::set<Key>& seen, Key key, const std::string& path, const char* what) {
  if (!seen.insert(key).second) refuse(path, std::string("repeats ") + what + " " + std::to_string(key));
}

// Each element of an array member, read by `read_one(value, path)`.
template <typename ReadOne>
void for_each_entry(Members& members, const char* name, ReadOne read_one) {
  // Absent, the member leaves its vector empty, the Desktop default. Present, it must be an array,
  // and each entry is read under its own indexed path, so a refusal names the entry that failed.
  const json* value = members.take(name);
  if (value == nullptr) return;
  const std::string path = members.path_of(name);
  const json& array = read_array(*value, path);
  for (size_t i = 0; i < array.size(); ++i) read_one(array[i], index_path(path, i));
}

// Booleans stay booleans, and numbers keep their JSON form, since the session dictionary may hold
// either. "locked": 1 gives int64_t 1, "locked": 1.0 gives double 1.0, and "locked": "yes" reaches
// the refusal at the end.
FlagValue read_flag(const json& value, const std::string& path) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_number_integer()) {
    return read_integer(value, path, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max());
  }
  refuse(path, "expected true, false or a number");
}

// Leaving "session" out and writing {} both give a dictionary without either key; only null
// removes the dictionary altogether.
std::optional<SessionState> read_session(const json& value, const std::string& path) {
  if (value.is_null()) return std::nullopt;
  Members members(value, path);
  SessionState session;
  if (auto* v = members.take("locked")) session.locked = read_flag(*v, members.path_of("locked"));
  if (auto* v = members.take("on_console")) {
    session.on_console = read_flag(*v, members.path_of("on_console"));
  }
  members.finish();
  return session;
}

// Reads x, y, width and height, all required.
void read_bounds(Members& members, double& x, double& y, double& width, double& height) {
  // The table lets one loop take all four. A missing one is refused under its own name before any
  // later one is read.
  const std::pair<const char*, double*> fields[] = {{"x", &x}, {"y", &y}, {"width", &width},
                                                    {"height", &height}};
  for (const auto& [name, out] : fields) {
    const json* v = members.take(name);
    if (v == nullptr) refuse(members.path_of(name), "missing");
    *out = read_double(*v, members.path_of(name));
  }
}

// The reference points into the description, so the caller uses it while that JSON is alive. A
// missing member is refused and never reaches the dereference.
const json& required(Members& members, const char* name) {
  const json* v = members.take(name);
  if (v == nullptr) refuse(members.path_of(name), "missing");
  return *v;
}

// The id and all four bounds must be given; read_desktop checks the id for repeats.
Display read_display(const json& value, const std::string& path) {
  Members members(value, path);
  Display display;
  display.id = read_uint32(required(members, "id"), members.path_of("id"));
  read_bounds(members, display.x, display.y, display.width, display.height);
  members.finish();
  return display;
}

// pid, ppid and start_us must be given; other_user defaults to false.
Process read_process(const json& value, const std::string& path) {
  Members members(value, path);
  Process process;
  process.pid = read_int32(required(members, "pid"), members.path_of("pid"));
  process.ppid = read_int32(required(members, "ppid"), members.path_of("ppid"));
  process.start_us = read_unsigned(required(members, "start_us"), members.path_of("start_us"));
  if (auto* v = members.take("other_user")) {
    process.other_user = read_bool(*v, members.path_of("other_user"));
  }
  members.finish();
  return process;
}

// layer defaults to 0 and on_screen to true. number and pid are required, and the pid is not
// matched against the processes.
Window read_window(const json& value, const std::string& path) {
  Members members(value, path);
  Window window;
  window.number = read_uint32(required(members, "number"), members.path_of("number"));
  window.pid = read_int32(required(members, "pid"), members.path_of("pid"));
  if (auto* v = members.take("layer")) window.layer = read_int32(*v, members.path_of("layer"));
  read_bounds(members, window.x, window.y, window.width, window.height);
  if (auto* v = members.take("on_screen")) window.on_screen = read_bool(*v, members.path_of("on_screen"));
  members.finish();
  return window;
}

// The element's window_number is copied from this entry's number, the value _AXUIElementGetWindow
// reports, so the two agree. read_app sets the element's parent.
AppWindow read_app_window(const json& value, const std::string& path, int32_t pid) {
  Members members(value, path);
  AppWindow window;
  window.number = read_uint32(required(members, "number"), members.path_of("number"));
  window.element = load_element(required(members, "element"), members.path_of("element"), pid);
  window.element->window_number = window.number;
  members.finish();
  return window;
}

// The application element is built here, not read from the file. Its AXRole is always
// AXApplication, and only title, frontmost and the two switches add attributes to it. The menu bar
// and each window element hold it as a weak parent, so they do not keep it alive.
App read_app(const json& value, const std::string& path) {
  Members members(value, path);
  App app;
  app.pid = read_int32(required(members, "pid"), members.path_of("pid"));
  app.element = std::make_shared<Element>();
  app.element->pid = app.pid;
  app.element->attributes["AXRole"] = std::string("AXApplication");
  if (auto* v = members.take("title")) {
    app.element->attributes["AXTitle"] = read_string(*v, members.path_of("title"));
  }
  if (auto* v = members.take("menu_bar"); v != nullptr && !v->is_null()) {
    app.menu_bar = load_element(*v, members.path_of("menu_bar"), app.pid);
    app.menu_bar->parent = app.element;
  }
  // Window numbers need be unique only within this app; this set is separate from the desktop's
  // own window list.
  std::set<uint32_t> numbers;
  for_each_entry(members, "windows", [&](const json& entry, const std::string& at) {
    AppWindow window = read_app_window(entry, at, app.pid);
    require_unique(numbers, window.number, at, "window number");
    window.element->parent = app.element;
    app.windows.push_back(std::move(window));
  });
  // Null or absent leaves focused_window nullopt; the number is taken as given, without matching
  // it to the windows read above.
  if (auto* v = members.take("focused_window"); v != nullptr && !v->is_null()) {
    app.focused_window = read_uint32(*v, members.path_of("focused_window"));
  }
  // Stated application attributes: AXFrontmost then reads this value until some application
  // is made frontmost; the two accessibility switches exist only when given, and accept writes.
  if (auto* v = members.take("frontmost")) {
    app.element->attributes["AXFrontmost"] = read_bool(*v, members.path_of("frontmost"));
  }
  const std::pair<const char*, const char*> switches[] = {
      {"manual_accessibility", "AXManualAccessibility"},
      {"enhanced_user_interface", "AXEnhancedUserInterface"}};
  for (const auto& [member, attribute] : switches) {
    if (auto* v = members.take(member)) {
      app.element->attributes[attribute] = read_bool(*v, members.path_of(member));
      app.element->settable.insert(attribute);
    }
  }
  if (auto* v = members.take("timeout")) app.timeout = read_bool(*v, members.path_of("timeout"));
  if (auto* v = members.take("unreachable")) {
    app.unreachable = read_bool(*v, members.path_of("unreachable"));
  }
  if (auto* v = members.take("round_trip_us")) {
    app.round_trip_us = read_unsigned(*v, members.path_of("round_trip_us"));
  }
  // Absent leaves nullopt, so web content is always there. switched_on_at_ns is never read from
  // the file and starts off.
  if (auto* v = members.take("accessibility_build_ms")) {
    app.accessibility_build_ms = read_unsigned(*v, members.path_of("accessibility_build_ms"));
  }
  members.finish();
  return app;
}

// Only the eight faults in the table can come from the file. random_bytes has no entry, so here it
// stays false.
Faults read_faults(const json& value, const std::string& path) {
  Members members(value, path);
  Faults faults;
  const std::pair<const char*, bool*> fields[] = {
      {"event_source", &faults.event_source}, {"event", &faults.event},
      {"window_list", &faults.window_list},   {"display_list", &faults.display_list},
      {"display_count_zero", &faults.display_count_zero},
      {"system_wide", &faults.system_wide},   {"session_copy", &faults.session_copy},
      {"process_sysctl", &faults.process_sysctl}};
  for (const auto& [name, out] : fields) {
    if (auto* v = members.take(name)) *out = read_bool(*v, members.path_of(name));
  }
  members.finish();
  return faults;
}

// Both coordinates are required.
CGPoint read_pointer(const json& value, const std::string& path) {
  Members members(value, path);
  CGPoint point{};
  point.x = read_double(required(members, "x"), members.path_of("x"));
  point.y = read_double(required(members, "y"), members.path_of("y"));
  members.finish();
  return point;
}

// The root has an empty path, so top-level members are refused under their bare names. Members are
// taken in a fixed order, and the first refusal stops the read.
Desktop read_desktop(const json& description) {
  Members members(description, "");
  Desktop d;
  if (auto* v = members.take("trusted")) d.trusted = read_bool(*v, "trusted");
  if (auto* v = members.take("session")) d.session = read_session(*v, "session");
  if (auto* v = members.take("clock_advance_ms")) d.clock_advance_ms = read_unsigned(*v, "clock_advance_ms");
  // A given pointer starts fresh: no move pending and no reads left.
  if (auto* v = members.take("pointer")) {
    d.pointer = read_pointer(*v, "pointer");
  } else {
    // The pointer stays where it is, a move on its way included.
    d.pointer = desktop().pointer;
    // For example, a move to (10, 10) that is still two reads away survives a rewrite of the file,
    // and the next two reads still see the old location.
    d.pointer_pending = desktop().pointer_pending;
    d.pointer_reads_left = desktop().pointer_reads_left;
  }
  // pointer_lag_reads is not carried over: left out, it is 0, and later moves land at once.
  if (auto* v = members.take("pointer_lag_reads")) {
    d.pointer_lag_reads = read_uint32(*v, "pointer_lag_reads");
  }
  // pids and app_pids are separate sets, so a pid may appear once under processes and once under
  // apps, and an app's pid need not be among the processes.
  std::set<uint32_t> display_ids, window_numbers;
  std::set<int32_t> pids, app_pids;
  for_each_entry(members, "displays", [&](const json& entry, const std::string& at) {
    // The entry is pushed before the check. On a repeat the whole Desktop d is dropped, so the
    // extra entry never reaches the desktop.
    d.displays.push_back(read_display(entry, at));
    require_unique(display_ids, d.displays.back().id, at, "display id");
  });
  for_each_entry(members, "processes", [&](const json& entry, const std::string& at) {
    d.processes.push_back(read_process(entry, at));
    require_unique(pids, d.processes.back().pid, at, "pid");
  });
  for_each_entry(members, "windows", [&](const json& entry, const std::string& at) {
    d.windows.push_back(read_window(entry, at));
    require_unique(window_numbers, d.windows.back().number, at, "window number");
  });
  for_each_entry(members, "apps", [&](const json& entry, const std::string& at) {
    d.apps.push_back(read_app(entry, at));
    require_unique(app_pids, d.apps.back().pid, at, "application pid");
  });
  // Absent, every fault stays false.
  if (auto* v = members.take("faults")) d.faults = read_faults(*v, "faults");
  members.finish();
  return d;
}

}  // namespace

// The current desktop is replaced only after read_desktop has returned, so any refusal leaves it
// as it was. An element that a test still holds through an ElementPtr stays alive after the swap
// but no longer belongs to the desktop.
void load_desktop_json(const nlohmann::json& description) {
  Desktop next = read_desktop(description);
  desktop() = std::move(next);
}

}  // namespace standin
