// The embedded demo desktop of the Linux quillfern binary (QUILLFERN_STANDIN_DESKTOP unset):
// one 1440x900 display; the host (pid 500) with a small window at the back; "Notes" (pid 600)
// in front with a form, a table and a menu bar whose items open, save, copy and toggle a
// mark; "Mail" (pid 700) with one window behind Notes and one minimized; the system menu bar
// strip above everything. Enough to try every request by hand.
#include "standin/desktop.h"

namespace standin {
namespace {

// Windows run front to back: pid 90's strip on layer 24 comes first, then Notes window 41, Mail's
// Inbox 51 partly behind it, and the host's window 40. Drafts 52 comes last; it is on_screen
// false, so only the full window list shows it, and its element is minimized. Each element frame
// reads [x, y, width, height] and repeats its server window: 41 is [100, 80, 800, 600] both times.
// Pids 90 and 500 have no entry under apps, so they own windows but no application element. The
// pointer starts at the display's centre, 1440/2 by 900/2.
constexpr const char* kDemoDesktop = R"json(
{
  "trusted": true,
  "session": {"locked": false, "on_console": true},
  "clock_advance_ms": 0,
  "pointer": {"x": 720, "y": 450},
  "displays": [{"id": 1, "x": 0, "y": 0, "width": 1440, "height": 900}],
  "processes": [
    {"pid": 90, "ppid": 1, "start_us": 1699999990000000},
    {"pid": 500, "ppid": 1, "start_us": 1700000000000000},
    {"pid": 600, "ppid": 1, "start_us": 1700000100000000},
    {"pid": 700, "ppid": 1, "start_us": 1700000200000000}
  ],
  "windows": [
    {"number": 3, "pid": 90, "layer": 24, "x": 0, "y": 0, "width": 1440, "height": 24},
    {"number": 41, "pid": 600, "layer": 0, "x": 100, "y": 80, "width": 800, "height": 600},
    {"number": 51, "pid": 700, "layer": 0, "x": 420, "y": 200, "width": 900, "height": 620},
    {"number": 40, "pid": 500, "layer": 0, "x": 1020, "y": 40, "width": 400, "height": 160},
    {"number": 52, "pid": 700, "layer": 0, "x": 200, "y": 150, "width": 700, "height": 500,
     "on_screen": false}
  ],
  "apps": [
    {
      "pid": 600,
      "title": "Notes",
      "focused_window": 41,
      "menu_bar": {
        "role": "AXMenuBar", "frame": [0, 0, 1440, 24],
        "children": [
          {"role": "AXMenuBarItem", "title": "Apple", "frame": [10, 0, 30, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "About This Mac", "enabled": true, "actions": ["AXPress"]}
           ]}]},
          {"role": "AXMenuBarItem", "title": "Notes", "frame": [40, 0, 50, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "About Notes", "enabled": true, "actions": ["AXPress"]}
           ]}]},
          {"role": "AXMenuBarItem", "title": "File", "frame": [90, 0, 40, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "New Note", "enabled": true, "actions": ["AXPress"]},
             {"role": "AXMenuItem", "title": "Save…", "enabled": true, "actions": ["AXPress"]}
           ]}]},
          {"role": "AXMenuBarItem", "title": "Edit", "frame": [130, 0, 40, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "Undo", "enabled": false, "actions": ["AXPress"]},
             {"role": "AXMenuItem", "title": "Copy", "enabled": true, "actions": ["AXPress"]}
           ]}]},
          {"role": "AXMenuBarItem", "title": "Format", "frame": [170, 0, 60, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "Bold", "enabled": true, "mark": null,
              "actions": ["AXPress"], "on_press": {"toggle_mark": true}}
           ]}]}
        ]
      },
      "windows": [
        {"number": 41, "element": {
          "role": "AXWindow", "subrole": "AXStandardWindow", "title": "Notes",
          "frame": [100, 80, 800, 600], "focused": true, "minimized": false,
          "actions": ["AXRaise"],
          "children": [
            {"role": "AXStaticText", "value": "Title", "frame": [120, 124, 60, 20]},
            {"role": "AXTextField", "title": "Title", "value": "Shopping list",
             "placeholder": "Untitled", "frame": [190, 120, 400, 28], "focused": false,
             "enabled": true, "actions": ["AXConfirm", "AXShowMenu"]},
            {"role": "AXButton", "title": "Save", "frame": [610, 120, 80, 28], "enabled": true,
             "actions": ["AXPress"]},
            {"role": "AXCheckBox", "title": "Pinned", "value": 0, "frame": [710, 120, 100, 28],
             "enabled": true, "actions": ["AXPress"]},
            {"role": "AXStaticText", "value": "2 notes", "frame": [120, 170, 200, 20]},
            {"role": "AXScrollArea", "frame": [120, 200, 760, 460], "children": [
              {"role": "AXTable", "description": "Notes list", "frame": [120, 200, 760, 460],
               "children": [
                {"role": "AXRow", "selected": true, "frame": [120, 200, 760, 24], "children": [
                  {"role": "AXCell", "frame": [120, 200, 380, 24], "children": [
                    {"role": "AXStaticText", "value": "Shopping list"}]},
                  {"role": "AXCell", "frame": [500, 200, 380, 24], "children": [
                    {"role": "AXStaticText", "value": "Today"}]}
                ]},
                {"role": "AXRow", "selected": false, "frame": [120, 224, 760, 24], "children": [
                  {"role": "AXCell", "frame": [120, 224, 380, 24], "children": [
                    {"role": "AXStaticText", "value": "Ideas"}]},
                  {"role": "AXCell", "frame": [500, 224, 380, 24], "children": [
                    {"role": "AXStaticText", "value": "Yesterday"}]}
                ]}
              ]}
            ]}
          ]
        }}
      ]
    },
    {
      "pid": 700,
      "title": "Mail",
      "focused_window": 51,
      "menu_bar": {
        "role": "AXMenuBar", "frame": [0, 0, 1440, 24],
        "children": [
          {"role": "AXMenuBarItem", "title": "Apple", "frame": [10, 0, 30, 24],
           "actions": ["AXPress", "AXCancel"]},
          {"role": "AXMenuBarItem", "title": "Mail", "frame": [40, 0, 45, 24],
           "actions": ["AXPress", "AXCancel"],
           "children": [{"role": "AXMenu", "children": [
             {"role": "AXMenuItem", "title": "Get New Mail", "enabled": true, "actions": ["AXPress"]}
           ]}]}
        ]
      },
      "windows": [
        {"number": 51, "element": {
          "role": "AXWindow", "subrole": "AXStandardWindow", "title": "Inbox",
          "frame": [420, 200, 900, 620], "minimized": false, "actions": ["AXRaise"],
          "children": [
            {"role": "AXButton", "title": "Reply", "frame": [440, 240, 70, 28], "enabled": true,
             "actions": ["AXPress"]},
            {"role": "AXStaticText", "value": "Welcome to Mail", "frame": [440, 290, 400, 20]}
          ]
        }},
        {"number": 52, "element": {
          "role": "AXWindow", "subrole": "AXStandardWindow", "title": "Drafts",
          "frame": [200, 150, 700, 500], "minimized": true, "actions": ["AXRaise"]
        }}
      ]
    }
  ],
  "faults": {}
}
)json";

}  // namespace

// load_initial_desktop uses this when QUILLFERN_STANDIN_DESKTOP is unset or empty. It passes the
// reference to load_desktop_json, which reads it into a new Desktop, so the parsed tree itself is
// never edited and serves every later call as it was.
const nlohmann::json& demo_desktop_json() {
  // The function-local static is parsed on the first call only. If parse throws on malformed text,
  // the static stays uninitialised and the next call parses again. The language also makes that
  // first initialisation hold when two threads reach it together.
  static const nlohmann::json demo = nlohmann::json::parse(kDemoDesktop);
  // A const reference, so no caller copies the parsed tree; it stays valid until the program
  // exits.
  return demo;
}

}  // namespace standin
