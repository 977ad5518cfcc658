// The desktop file format read into the model: every top-level member, every element member
// with the attributes it becomes, refusals with a message naming the place, and the embedded
// demo desktop having what a demo of each request needs.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "standin/desktop.h"

namespace {

using namespace standin;
using nlohmann::json;

// Every test starts from reset_desktop() because load_desktop_json and desktop() work on one
// shared model.
class StandinDesktopLoader : public ::testing::Test {
 protected:
  void SetUp() override { reset_desktop(); }

  // Looks up an attribute by name and records a failure if it is absent. In that case it returns a
  // static Unreadable, so a later std::get on the wrong type throws inside the test instead of
  // reading past the map's end.
  static const AttributeValue& attribute(const ElementPtr& element, const std::string& name) {
    static const AttributeValue missing = Unreadable{};
    auto it = element->attributes.find(name);
    EXPECT_NE(it, element->attributes.end()) << name;
    return it == element->attributes.end() ? missing : it->second;
  }
};

TEST_F(StandinDesktopLoader, TopLevelMembers) {
  // Gives every top-level member, so each can be checked against the field it fills.
  load_desktop_json(json::parse(R"({
    "trusted": false,
    "session": {"locked": 1, "on_console": true},
    "clock_advance_ms": 2500,
    "pointer": {"x": 10.5, "y": 20},
    "pointer_lag_reads": 3,
    "displays": [{"id": 2, "x": -1440, "y": 0, "width": 1440.5, "height": 900},
                 {"id": 1, "x": 0, "y": 0, "width": 1512, "height": 982}],
    "processes": [{"pid": 500, "ppid": 1, "start_us": 1700000000000001},
                  {"pid": 501, "ppid": 500, "start_us": 1, "other_user": true}],
    "windows": [{"number": 41, "pid": 600, "x": 1, "y": 2, "width": 3, "height": 4},
                {"number": 42, "pid": 600, "layer": 3, "x": 0, "y": 0, "width": 9, "height": 9,
                 "on_screen": false}],
    "apps": [{"pid": 600, "title": "Notes", "focused_window": 41, "timeout": true,
              "unreachable": true, "round_trip_us": 50, "frontmost": false,
              "manual_accessibility": false, "enhanced_user_interface": true,
              "menu_bar": {"role": "AXMenuBar"},
              "windows": [{"number": 41, "element": {"role": "AXWindow"}}]},
             {"pid": 700, "focused_window": null}],
    "faults": {"event_source": true, "event": true, "window_list": true, "display_list": true,
               "display_count_zero": true, "system_wide": true, "session_copy": true,
               "process_sysctl": true}
  })"));
  const Desktop& d = desktop();
  EXPECT_FALSE(d.trusted);
  ASSERT_TRUE(d.session.has_value());
  // A numeric `locked` stays an int64_t inside FlagValue rather than being folded into a boolean.
  EXPECT_EQ(d.session->locked, FlagValue(int64_t{1}));
  EXPECT_EQ(d.session->on_console, FlagValue(true));
  EXPECT_EQ(d.clock_advance_ms, 2500u);
  // Fractional coordinates are kept as doubles: 10.5 here, and 1440.5 for a width below.
  EXPECT_EQ(d.pointer.x, 10.5);
  EXPECT_EQ(d.pointer_lag_reads, 3u);
  ASSERT_EQ(d.displays.size(), 2u);
  // Displays keep the order of the file, not sorted by id: id 2 comes first.
  EXPECT_EQ(d.displays[0].id, 2u);
  EXPECT_EQ(d.displays[0].x, -1440);
  EXPECT_EQ(d.displays[0].width, 1440.5);
  ASSERT_EQ(d.processes.size(), 2u);
  // The start time is kept as an unsigned microsecond count. `other_user` defaults to false when
  // left out.
  EXPECT_EQ(d.processes[0].start_us, 1700000000000001u);
  EXPECT_FALSE(d.processes[0].other_user);
  EXPECT_TRUE(d.processes[1].other_user);
  ASSERT_EQ(d.windows.size(), 2u);
  // A window without `layer` gets layer 0, and one without `on_screen` counts as on screen.
  EXPECT_EQ(d.windows[0].layer, 0);
  EXPECT_TRUE(d.windows[0].on_screen);
  EXPECT_EQ(d.windows[1].layer, 3);
  EXPECT_FALSE(d.windows[1].on_screen);

  ASSERT_EQ(d.apps.size(), 2u);
  const App& notes = d.apps[0];
  // The app's `title` becomes AXTitle, and its role is set to AXApplication without any `role`
  // member.
  EXPECT_EQ(std::get<std::string>(attribute(notes.element, "AXTitle")), "Notes");
  EXPECT_EQ(std::get<std::string>(attribute(notes.element, "AXRole")), "AXApplication");
  EXPECT_EQ(notes.element->pid, 600);
  EXPECT_EQ(notes.focused_window, 41u);
  EXPECT_TRUE(notes.timeout);
  EXPECT_TRUE(notes.unreachable);
  EXPECT_EQ(notes.round_trip_us, 50u);
  // An app without `round_trip_us` gets 0.
  EXPECT_EQ(d.apps[1].round_trip_us, 0u);
  EXPECT_FALSE(std::get<bool>(attribute(notes.element, "AXFrontmost")));
  EXPECT_FALSE(std::get<bool>(attribute(notes.element, "AXManualAccessibility")));
  EXPECT_TRUE(std::get<bool>(attribute(notes.element, "AXEnhancedUserInterface")));
  // The app element's settable set is exactly the two accessibility switches. AXFrontmost is
  // readable here but not settable.
  EXPECT_EQ(notes.element->settable,
            (std::set<std::string>{"AXManualAccessibility", "AXEnhancedUserInterface"}));
  ASSERT_NE(notes.menu_bar, nullptr);
  // The menu bar and window elements hold a weak pointer back to the app element, which lock()
  // turns into the same shared pointer.
  EXPECT_EQ(notes.menu_bar->parent.lock(), notes.element);
  ASSERT_EQ(notes.windows.size(), 1u);
  EXPECT_EQ(notes.windows[0].number, 41u);
  // Only the element given for a window entry carries that entry's window number.
  EXPECT_EQ(notes.windows[0].element->window_number, 41u);
  EXPECT_EQ(notes.windows[0].element->parent.lock(), notes.element);
  EXPECT_EQ(notes.windows[0].element->pid, 600);
  const App& mail = d.apps[1];
  // Optional members left out of an app add no attribute at all, rather than an empty or false
  // one.
  for (const char* name : {"AXTitle", "AXFrontmost", "AXManualAccessibility",
                           "AXEnhancedUserInterface"}) {
    EXPECT_EQ(mail.element->attributes.count(name), 0u) << name;
  }
  EXPECT_EQ(mail.menu_bar, nullptr);
  // An explicit null focused_window leaves the optional empty.
  EXPECT_FALSE(mail.focused_window.has_value());
  EXPECT_TRUE(d.faults.event_source && d.faults.event && d.faults.window_list &&
              d.faults.display_list && d.faults.display_count_zero && d.faults.system_wide &&
              d.faults.session_copy && d.faults.process_sysctl);

  // A second load replaces every member it names or leaves out with the default. The pointer is
  // the one exception and keeps its previous value.
  load_desktop_json(json::parse(R"({"session": null})"));
  EXPECT_FALSE(desktop().session.has_value());
  EXPECT_TRUE(desktop().trusted) << "left out: the default";
  EXPECT_TRUE(desktop().displays.empty());
  EXPECT_EQ(desktop().pointer.x, 10.5) << "left out: the pointer stays where it was";
}

TEST_F(StandinDesktopLoader, ElementMembersBecomeAttributes) {
  // Children take their pid from the app and their parent from the enclosing element. Each
  // `frame_as` choice controls which geometry attributes appear.
  load_desktop_json(json::parse(R"({"apps": [{"pid": 600, "windows": [{"number": 41, "element": {
    "role": "AXWindow", "title": "Notes", "frame": [100, 80, 800, 600], "minimized": false,
    "children": [
      {"role": "AXTextField", "subrole": "AXSearchField", "value": "text",
       "description": "Search", "placeholder": "Find", "focused": true, "enabled": true,
       "selected": false, "frame": [1, 2, 3, 4], "frame_as": "position_size"},
      {"role": "AXStaticText", "value": 3, "frame": [0, 0, 1, 1], "frame_as": "none",
       "settable": []},
      {"role": "AXSlider", "value": 2.5, "settable": ["AXValue", "AXDescription"]},
      {"role": "AXCheckBox", "value": true, "actions": ["AXPress", "AXShowMenu"],
       "errors": {"AXPress": -25204, "AXValue": -25212},
       "on_press": {"toggle_mark": true, "remove": true, "raise_window": 51}},
      {"role": "AXTextArea", "value": {"attributed": "rich"},
       "attributes": {"AXNumberOfCharacters": 4, "AXHelp": "help", "AXEdited": true}},
      {"role": "AXMenuItem", "title": "Bold", "mark": null},
      {"role": "AXMenuItem", "title": "Italic", "mark": "✓", "frontmost": true,
       "null_attributes": ["AXEnabled", "AXSubrole"]}
    ]}}]}]})"));
  const ElementPtr window = desktop().apps[0].windows[0].element;
  // By default a four-number frame yields all three of AXFrame, AXPosition and AXSize. Here that
  // is x 100, y 80, width 800 and height 600.
  const CGRect frame = std::get<CGRect>(attribute(window, "AXFrame"));
  EXPECT_EQ(frame.size.width, 800);
  EXPECT_EQ(std::get<CGPoint>(attribute(window, "AXPosition")).y, 80);
  EXPECT_EQ(std::get<CGSize>(attribute(window, "AXSize")).height, 600);
  // Without a `settable` list, this window's default settable set holds only AXMinimized.
  EXPECT_EQ(window->settable, (std::set<std::string>{"AXMinimized"}));
  ASSERT_EQ(window->children.size(), 7u);
  for (const ElementPtr& child : window->children) {
    EXPECT_EQ(child->parent.lock(), window);
    EXPECT_EQ(child->pid, 600);
    // Children of a window element get no window number of their own.
    EXPECT_FALSE(child->window_number.has_value());
  }

  const ElementPtr field = window->children[0];
  EXPECT_EQ(std::get<std::string>(attribute(field, "AXSubrole")), "AXSearchField");
  EXPECT_EQ(std::get<std::string>(attribute(field, "AXValue")), "text");
  EXPECT_EQ(std::get<std::string>(attribute(field, "AXDescription")), "Search");
  EXPECT_EQ(std::get<std::string>(attribute(field, "AXPlaceholderValue")), "Find");
  EXPECT_TRUE(std::get<bool>(attribute(field, "AXFocused")));
  EXPECT_TRUE(std::get<bool>(attribute(field, "AXEnabled")));
  EXPECT_FALSE(std::get<bool>(attribute(field, "AXSelected")));
  // For this child, "position_size" keeps AXPosition and AXSize but not AXFrame.
  EXPECT_EQ(field->attributes.count("AXFrame"), 0u) << "position_size lists no AXFrame";
  EXPECT_EQ(std::get<CGPoint>(attribute(field, "AXPosition")).x, 1);
  // The text field's default settable set, with no list given, is AXFocused and AXValue.
  EXPECT_EQ(field->settable, (std::set<std::string>{"AXFocused", "AXValue"}));

  const ElementPtr label = window->children[1];
  EXPECT_EQ(std::get<int64_t>(attribute(label, "AXValue")), 3);
  EXPECT_EQ(label->attributes.count("AXPosition"), 0u) << "frame_as none";
  EXPECT_EQ(label->attributes.count("AXEnabled"), 0u) << "listed only when given";
  EXPECT_TRUE(label->settable.empty()) << "an explicit settable list replaces the default";

  EXPECT_EQ(std::get<double>(attribute(window->children[2], "AXValue")), 2.5);
  // An explicit list becomes a set, so the order of the file does not matter.
  EXPECT_EQ(window->children[2]->settable, (std::set<std::string>{"AXDescription", "AXValue"}));

  const ElementPtr box = window->children[3];
  EXPECT_TRUE(std::get<bool>(attribute(box, "AXValue")));
  EXPECT_EQ(box->actions, (std::vector<std::string>{"AXPress", "AXShowMenu"}));
  // Numeric codes in `errors` become AXError values: -25204 matches kAXErrorCannotComplete, and
  // -25212 must match kAXErrorNoValue.
  EXPECT_EQ(box->errors.at("AXPress"), kAXErrorCannotComplete);
  EXPECT_EQ(box->errors.at("AXValue"), kAXErrorNoValue);
  EXPECT_TRUE(box->on_press.toggle_mark);
  EXPECT_TRUE(box->on_press.remove);
  EXPECT_EQ(box->on_press.raise_window, 51u);

  const ElementPtr area = window->children[4];
  // A value given as {"attributed": ...} becomes AttributedText rather than a plain string.
  EXPECT_EQ(std::get<AttributedText>(attribute(area, "AXValue")).text, "rich");
  // Entries in `attributes` are stored under their own names and keep their JSON types.
  EXPECT_EQ(std::get<int64_t>(attribute(area, "AXNumberOfCharacters")), 4);
  EXPECT_EQ(std::get<std::string>(attribute(area, "AXHelp")), "help");
  EXPECT_TRUE(std::get<bool>(attribute(area, "AXEdited")));

  // "mark": null gives an Unreadable AXMenuItemMarkChar, while a string mark gives that string.
  EXPECT_TRUE(std::holds_alternative<Unreadable>(attribute(window->children[5], "AXMenuItemMarkChar")));
  EXPECT_EQ(std::get<std::string>(attribute(window->children[6], "AXMenuItemMarkChar")), "✓");
  // Giving `frontmost` on this element makes AXFrontmost its only settable attribute.
  EXPECT_EQ(window->children[6]->settable, (std::set<std::string>{"AXFrontmost"}));
  EXPECT_EQ(window->children[6]->null_attributes, (std::set<std::string>{"AXEnabled", "AXSubrole"}));
  // Names in null_attributes go to a separate set and are removed from the attribute map.
  EXPECT_EQ(window->children[6]->attributes.count("AXEnabled"), 0u);

  // find_element_titled searches the loaded tree by AXTitle and returns null when no element has
  // the title.
  EXPECT_EQ(find_element_titled("Italic"), window->children[6]);
  EXPECT_EQ(find_element_titled("Nothing"), nullptr);
}

TEST_F(StandinDesktopLoader, RefusalsNameThePlaceAndKeepTheDesktop) {
  // The pointer and a window are set first, so the checks after the loop can show that no refused
  // load touched the model.
  desktop().pointer = CGPointMake(5, 6);
  desktop().windows.push_back({99, 1, 0, 0, 0, 10, 10, true});
  // The prefix opens an app, a window and its element. Each case supplies the element and closes
  // the remaining braces.
  const std::string element_at = R"({"apps": [{"pid": 1, "windows": [{"number": 2, "element": )";
  struct Case {
    std::string text;
    std::string message;
  };
  // Each expected message is matched as a substring of the error text. The short element messages
  // therefore need not repeat the full path before them.
  const std::vector<Case> cases = {
      {R"({"trusted": true, "extra": 1})", "desktop: top level: unknown member \"extra\""},
      {R"([])", "desktop: top level: expected an object"},
      {R"({"trusted": "yes"})", "desktop: trusted: expected true or false"},
      {R"({"clock_advance_ms": -1})", "desktop: clock_advance_ms: expected a non-negative integer"},
      {R"({"pointer": {"x": 1}})", "desktop: pointer.y: missing"},
      {R"({"pointer_lag_reads": -1})", "desktop: pointer_lag_reads: expected an integer from 0 to 4294967295"},
      {R"({"session": {"locked": "no"}})", "desktop: session.locked: expected true, false or a number"},
      {R"({"displays": [{"id": 1, "x": 0, "y": 0, "width": 10}]})", "desktop: displays[0].height: missing"},
      {R"({"displays": [{"id": 1, "x": 0, "y": 0, "width": 1, "height": 1},
                        {"id": 1, "x": 0, "y": 0, "width": 1, "height": 1}]})",
       "desktop: displays[1]: repeats display id 1"},
      {R"({"windows": [{"number": 41.0, "pid": 1, "x": 0, "y": 0, "width": 1, "height": 1}]})",
       "desktop: windows[0].number: expected an integer from 0 to 4294967295"},
      {R"({"windows": [{"number": 4294967296, "pid": 1, "x": 0, "y": 0, "width": 1, "height": 1}]})",
       "desktop: windows[0].number: expected an integer from 0 to 4294967295"},
      {R"({"processes": [{"pid": 2147483648, "ppid": 1, "start_us": 0}]})",
       "desktop: processes[0].pid: expected an integer from -2147483648 to 2147483647"},
      {R"({"apps": [{"pid": 1}, {"pid": 1}]})", "desktop: apps[1]: repeats application pid 1"},
      {R"({"apps": [{"pid": 1, "window": []}]})", "desktop: apps[0]: unknown member \"window\""},
      {R"({"apps": [{"pid": 1, "frontmost": 1}]})", "desktop: apps[0].frontmost: expected true or false"},
      {R"({"processes": [{"pid": 2, "ppid": 1, "start_us": 0, "other_user": null}]})",
       "desktop: processes[0].other_user: expected true or false"},
      {R"({"faults": {"clock": true}})", "desktop: faults: unknown member \"clock\""},
      {element_at + R"({"role": "AXWindow", "children": [{"titel": "x"}]}}]}]})",
       "desktop: apps[0].windows[0].element.children[0]: unknown member \"titel\""},
      {element_at + R"({"value": null}}]}]})",
       "desktop: apps[0].windows[0].element.value: expected a string, a number, a boolean or "
       "{\"attributed\": \"text\"}"},
      {element_at + R"({"value": {"attributed": "a", "b": 1}}}]}]})", "element.value: expected"},
      {element_at + R"({"frame": [1, 2, 3]}}]}]})", "element.frame: expected [x, y, width, height]"},
      {element_at + R"({"frame": [1, 2, 3, 4], "frame_as": "rect"}}]}]})",
       "element.frame_as: expected \"frame\", \"position_size\" or \"none\""},
      {element_at + R"({"frame_as": "none"}}]}]})", "element.frame_as: given without a frame"},
      {element_at + R"({"role": "AXButton", "attributes": {"AXRole": "AXLink"}}}]}]})",
       "element.attributes.AXRole: given twice"},
      {element_at + R"({"attributes": {"AXChildren": 1}}}]}]})",
       "element.attributes.AXChildren: comes from \"children\""},
      {element_at + R"({"errors": {"AXPress": 0}}}]}]})",
       "element.errors.AXPress: expected a non-zero AX error code"},
      {element_at + R"({"on_press": {"open": true}}}]}]})", "element.on_press: unknown member \"open\""},
      {element_at + R"({"actions": ["AXPress", 1]}}]}]})", "element.actions[1]: expected a string"},
      {element_at + R"({"mark": 1}}]}]})", "element.mark: expected a string"},
      {element_at + R"({"title": "x", "null_attributes": ["AXTitle"]}}]}]})",
       "element.null_attributes: AXTitle also has a value"},
      {element_at + R"({"errors": {"AXHelp": -25212}, "null_attributes": ["AXHelp"]}}]}]})",
       "element.null_attributes: AXHelp also has an error"},
      {element_at + R"({"null_attributes": ["AXParent"]}}]}]})",
       "element.null_attributes: AXParent comes from \"children\""},
  };
  for (const Case& c : cases) {
    try {
      load_desktop_json(json::parse(c.text));
      // Reaching this line means the text was accepted without an exception.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::invalid_argument& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos)
          << "message: " << refusal.what() << "\nexpected to contain: " << c.message;
    }
  }
  ASSERT_EQ(desktop().windows.size(), 1u) << "a refused file changes nothing";
  EXPECT_EQ(desktop().windows[0].number, 99u);
  EXPECT_EQ(desktop().pointer.x, 5);
}

TEST_F(StandinDesktopLoader, DeeplyNestedElementsAreRefused) {
  // Builds 301 nested AXGroup levels: the innermost element plus 300 wrapping parents. This chain
  // is placed as an app's menu bar.
  json element = json::object({{"role", "AXGroup"}});
  for (int i = 0; i < 300; ++i) {
    json parent = json::object({{"role", "AXGroup"}});
    parent["children"] = json::array({element});
    element = std::move(parent);
  }
  json app = json::object({{"pid", 1}});
  app["menu_bar"] = element;
  json description = json::object();
  description["apps"] = json::array({app});
  // A nesting this deep must be refused with invalid_argument like any other malformed desktop.
  EXPECT_THROW(load_desktop_json(description), std::invalid_argument);
}

TEST_F(StandinDesktopLoader, DemoDesktopHasSomethingForEveryRequest) {
  load_desktop_json(demo_desktop_json());
  const Desktop& d = desktop();
  ASSERT_EQ(d.displays.size(), 1u);
  EXPECT_EQ(d.displays[0].width, 1440);
  EXPECT_EQ(d.displays[0].height, 900);

  // The front ordinary window is Notes' 41; the host's 40 is behind it; Mail has 51 on screen
  // and 52 minimized.
  const Window* front = nullptr;
  // Takes the first window in list order that is on layer 0 and on screen as the front one.
  for (const Window& w : d.windows) {
    if (w.layer == 0 && w.on_screen) {
      front = &w;
      break;
    }
  }
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->number, 41u);
  EXPECT_EQ(front->pid, 600);
  EXPECT_EQ(front->width, 800);
  EXPECT_EQ(front->x, 100);
  // Returns a copy of the window with that number. A missing number records a failure and returns
  // a default Window, so the checks that follow still run.
  const auto window = [&](uint32_t number) {
    for (const Window& w : d.windows)
      if (w.number == number) return w;
    ADD_FAILURE() << "no window " << number;
    return Window{};
  };
  EXPECT_EQ(window(40).pid, 500);
  EXPECT_TRUE(window(51).on_screen);
  EXPECT_FALSE(window(52).on_screen);

  // Collecting start times in a set shows that the three processes do not share one: a size of 3
  // means all differ.
  std::set<uint64_t> starts;
  for (int32_t pid : {500, 600, 700}) {
    bool listed = false;
    for (const Process& p : d.processes) {
      if (p.pid != pid) continue;
      listed = true;
      EXPECT_EQ(p.ppid, 1);
      starts.insert(p.start_us);
    }
    EXPECT_TRUE(listed) << pid;
  }
  EXPECT_EQ(starts.size(), 3u) << "distinct start times";

  const ElementPtr title = find_element_titled("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::get<std::string>(title->attributes.at("AXRole")), "AXTextField");
  EXPECT_EQ(title->settable.count("AXValue"), 1u);
  const ElementPtr save = find_element_titled("Save");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->actions, (std::vector<std::string>{"AXPress"}));
  // Builds predicates for find_element that match an exact AXRole string. Elements without AXRole
  // are skipped.
  const auto role_is = [](const char* role) {
    return [role](const Element& e) {
      auto it = e.attributes.find("AXRole");
      return it != e.attributes.end() && std::get<std::string>(it->second) == role;
    };
  };
  EXPECT_NE(find_element(role_is("AXCheckBox")), nullptr);
  EXPECT_NE(find_element(role_is("AXStaticText")), nullptr);
  const ElementPtr table = find_element(role_is("AXTable"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->children.size(), 2u);
  // A table with 2 rows of 2 cells each.
  for (const ElementPtr& row : table->children) EXPECT_EQ(row->children.size(), 2u);

  const App& notes = d.apps.at(0);
  EXPECT_EQ(std::get<std::string>(notes.element->attributes.at("AXTitle")), "Notes");
  EXPECT_EQ(notes.focused_window, 41u);
  std::vector<std::string> menus;
  // The menu bar's children keep the order of the file, which the expected list checks item by
  // item.
  for (const ElementPtr& item : notes.menu_bar->children) {
    menus.push_back(std::get<std::string>(item->attributes.at("AXTitle")));
  }
  EXPECT_EQ(menus, (std::vector<std::string>{"Apple", "Notes", "File", "Edit", "Format"}));
  for (const char* item : {"New Note", "Save…", "Copy"}) EXPECT_NE(find_element_titled(item), nullptr) << item;
  EXPECT_FALSE(std::get<bool>(find_element_titled("Undo")->attributes.at("AXEnabled")));
  const ElementPtr bold = find_element_titled("Bold");
  ASSERT_NE(bold, nullptr);
  // The Bold menu item has no readable mark character but toggles its mark when pressed.
  EXPECT_TRUE(std::holds_alternative<Unreadable>(bold->attributes.at("AXMenuItemMarkChar")));
  EXPECT_TRUE(bold->on_press.toggle_mark);

  const App& mail = d.apps.at(1);
  EXPECT_EQ(mail.pid, 700);
  ASSERT_EQ(mail.windows.size(), 2u);
  // Mail's second window element reports AXMinimized as true, matching window 52 being off screen
  // above.
  EXPECT_TRUE(std::get<bool>(mail.windows[1].element->attributes.at("AXMinimized")));
}

}  // namespace
