// The request decoder: every op and nested record decodes to the typed request, and every
// class of malformed line (JSON, members, types, widths, nesting, framing) is refused.
#include "protocol/request_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qf {
namespace {

// Pairs a request line with the typed Request it must decode to; the test compares whole values,
// so every field of the expected value counts, empty optionals included.
struct DecodeCase {
  std::string line;
  Request expected;
};

// Numeric cases sit on type bounds: 18446744073709551615 is 2^64-1 (id, topology_generation),
// 4294967295 is 2^32-1 (protocol, node_ref, pid, max_nodes), -2147483648 and 2147483647 bound
// int32 (display, region), and -32768 and 32767 bound int16 (scroll deltas). Each matching refusal
// case goes one past the bound. An id of -0 is accepted as 0, unlike -1. An x of -0.0 compares
// equal to 0.0.
std::vector<DecodeCase> decode_cases() {
  return {
      {R"({"op":"hello","id":1,"protocol":1})", Hello{1, 1}},
      // The tag may stand anywhere; JSON whitespace around the value is fine.
      {" \t{\"id\":1,\"protocol\":1,\"op\":\"hello\"} \t\r\n", Hello{1, 1}},
      {R"({"op":"hello","id":18446744073709551615,"protocol":4294967295})",
       Hello{18446744073709551615u, 4294967295u}},
      // Escapes are decoded before names and values are compared.
      {R"({"\u006fp":"h\u0065llo","\u0069d":3,"protocol":1})", Hello{3, 1}},
      {R"({"op":"open","id":-0})", Open{0}},
      {R"({"op":"a11y_probe","id":2})", A11yProbe{2}},
      {R"({"op":"capture_begin","id":3})", CaptureBegin{3}},
      {R"({"op":"frame_bind","id":4,"capture_token":"capture_0123","binding_id":"b-1",)"
       R"("image":{"width":2880,"height":1800},)"
       R"("display":{"height":900,"width":1440,"y":-2147483648,"x":2147483647},)"
       R"("topology_generation":18446744073709551615})",
       FrameBind{4, "capture_0123", "b-1", {2880, 1800}, {2147483647, -2147483648, 1440, 900},
                 18446744073709551615u}},
      {R"({"op":"act","id":5,"binding_id":"b","topology_generation":0,"x":0.25,"y":1,)"
       R"("action":{"button":"right","kind":"click"}})",
       Act{5, "b", 0, 0.25, 1.0, Click{MouseButton::right}}},
      {R"({"op":"act","id":5,"binding_id":"","topology_generation":7,"x":-0.0,"y":1e-1,)"
       R"("action":{"kind":"scroll","delta_x":-32768,"delta_y":32767}})",
       Act{5, "", 7, 0.0, 0.1, Scroll{-32768, 32767}}},
      {R"({"op":"act","id":5,"binding_id":"b","topology_generation":0,"x":-3,"y":2E0,)"
       R"("action":{"kind":"click","button":"middle"}})",
       Act{5, "b", 0, -3.0, 2.0, Click{MouseButton::middle}}},
      {R"({"op":"cancel","id":6})", Cancel{6}},
      {R"({"op":"pause","id":7})", Pause{7}},
      {R"({"op":"close","id":8})", Close{8}},
      {R"({"op":"a11y_snapshot","id":9})", A11ySnapshot{9, {}, {}, {}, {}}},
      {R"({"op":"a11y_snapshot","id":9,"expect_window_id":null,"max_nodes":null,)"
       R"("max_depth":null,"include_static":null})",
       A11ySnapshot{9, {}, {}, {}, {}}},
      {R"({"op":"a11y_snapshot","id":9,"expect_window_id":"window_00","max_nodes":4294967295,)"
       R"("max_depth":0,"include_static":false})",
       A11ySnapshot{9, "window_00", 4294967295u, 0u, false}},
      {R"({"op":"a11y_act","id":10,"tree_token":"a11y_1","node_ref":3,"action":{"kind":"press"}})",
       A11yAct{10, "a11y_1", 3, a11y::Press{}}},
      // Kinds without members ignore the others, whatever they hold, repeats included.
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":0,)"
       R"("action":{"value":"x","kind":"focus","value":[1.5,{"a":null,"a":{}}],"kind2":-1}})",
       A11yAct{10, "t", 0, a11y::Focus{}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":0,"action":{"kind":"increment"}})",
       A11yAct{10, "t", 0, a11y::Increment{}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":0,"action":{"kind":"decrement"}})",
       A11yAct{10, "t", 0, a11y::Decrement{}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":0,"action":{"kind":"show_menu"}})",
       A11yAct{10, "t", 0, a11y::ShowMenu{}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":0,)"
       R"("action":{"kind":"scroll_to_visible","delta_x":"no"}})",
       A11yAct{10, "t", 0, a11y::ScrollToVisible{}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":4294967295,)"
       R"("action":{"kind":"set_value","value":"line\n\u00e9\ud83d\ude00"}})",
       A11yAct{10, "t", 4294967295u, a11y::SetValue{"line\n\xC3\xA9\xF0\x9F\x98\x80"}}},
      // Element scroll deltas default to 0; the range check comes later.
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":1,"action":{"kind":"scroll"}})",
       A11yAct{10, "t", 1, a11y::Scroll{0, 0}}},
      {R"({"op":"a11y_act","id":10,"tree_token":"t","node_ref":1,)"
       R"("action":{"delta_y":-2,"kind":"scroll"}})",
       A11yAct{10, "t", 1, a11y::Scroll{0, -2}}},
      {R"({"op":"a11y_key","id":11,"tree_token":"t","key":"return"})",
       A11yKey{11, "t", "return", {}}},
      {R"({"op":"a11y_key","id":11,"tree_token":"t","key":"a",)"
       R"("modifiers":["cmd","shift","alt","ctrl","cmd"]})",
       A11yKey{11, "t", "a",
               {Modifier::cmd, Modifier::shift, Modifier::alt, Modifier::ctrl, Modifier::cmd}}},
      {R"({"op":"a11y_key","id":11,"tree_token":"t","key":"","modifiers":[]})",
       A11yKey{11, "t", "", {}}},
      {R"({"op":"a11y_type","id":12,"tree_token":"t","text":"hello \"world\""})",
       A11yType{12, "t", "hello \"world\""}},
      {R"({"op":"a11y_menu","id":13,"tree_token":"t","path":["File","Save As\u2026"]})",
       A11yMenu{13, "t", {"File", "Save As\xE2\x80\xA6"}}},
      {R"({"op":"a11y_menu","id":13,"tree_token":"t","path":[]})", A11yMenu{13, "t", {}}},
      {R"({"op":"a11y_activate","id":14})", A11yActivate{14, {}, {}, {}, {}}},
      {R"({"op":"a11y_activate","id":14,"window_id":"window_1","unique":true,"pid":4294967295,)"
       R"("title":"Inbox"})",
       A11yActivate{14, "window_1", true, 4294967295u, "Inbox"}},
      {R"({"op":"a11y_activate","id":14,"window_id":null,"unique":null,"pid":null,"title":null})",
       A11yActivate{14, {}, {}, {}, {}}},
      {R"({"op":"a11y_list_windows","id":15,"pid":42,"title":"","include_minimized":true})",
       A11yListWindows{15, 42u, "", true}},
      {R"({"op":"a11y_list_windows","id":15,"pid":null})", A11yListWindows{15, {}, {}, {}}},
      {R"({"op":"a11y_read","id":16,"tree_token":"t","node_ref":2})",
       A11yRead{16, "t", 2, {}}},
      {R"({"op":"a11y_read","id":16,"tree_token":"t","node_ref":2,"max_bytes":0})",
       A11yRead{16, "t", 2, 0u}},
      {R"({"op":"capture_window","id":17,"tree_token":"t"})", CaptureWindow{17, "t", {}, {}}},
      {R"({"op":"capture_window","id":17,"tree_token":"t",)"
       R"("region":[-2147483648,0,10,2147483647],"max_edge":1024})",
       CaptureWindow{17, "t", std::array<int32_t, 4>{-2147483648, 0, 10, 2147483647}, 1024u}},
      {R"({"op":"capture_window","id":17,"tree_token":"t","region":null,"max_edge":null})",
       CaptureWindow{17, "t", {}, {}}},
  };
}

// Each case must decode, hold the same alternative as the expected value, equal it, and report the
// same id.
TEST(RequestDecoder, DecodesEveryOpAndRecord) {
  for (const DecodeCase& c : decode_cases()) {
    // All cases share one test, so the trace attaches the failing line to any message raised in
    // this iteration.
    SCOPED_TRACE(c.line);
    std::optional<Request> decoded = decode_request(c.line);
    // ASSERT returns from the whole test on the first undecodable line, because the dereferences
    // below would be undefined on an empty optional.
    ASSERT_TRUE(decoded.has_value());
    // The alternative index is checked on its own so that a wrong op is reported separately from a
    // wrong payload.
    EXPECT_EQ(decoded->index(), c.expected.index());
    EXPECT_TRUE(*decoded == c.expected);
    // request_id reads the id from whichever alternative is held; both sides must agree.
    EXPECT_EQ(request_id(*decoded), request_id(c.expected));
  }
}

// why labels the failure message; line is a std::string so that cases can carry embedded NUL
// bytes.
struct RefusalCase {
  const char* why;
  std::string line;
};

std::vector<RefusalCase> refusal_cases() {
  // Each prefix stops just before the action value, so each case supplies the action and then one
  // more brace to close the request. For example, act_prefix + {"button":"left"}} closes the
  // action and then the request.
  const std::string act_prefix =
      R"({"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0,"y":0,"action":)";
  const std::string a11y_act_prefix =
      R"({"op":"a11y_act","id":1,"tree_token":"t","node_ref":0,"action":)";
  // The prefix ends with a comma, leaving image, display and the closing brace to each case, so a
  // missing display can be tested by leaving it out.
  const std::string frame_bind_prefix =
      R"({"op":"frame_bind","id":1,"capture_token":"c","binding_id":"b","topology_generation":0,)";
  // The NUL cases use the (pointer, length) constructor because a literal stops at its first NUL:
  // {"op":"open","id":1} is 20 characters, plus the NUL gives 21, and "{x" after it gives 23.
  // Integer members refuse 1.0 and 1e2 even though x and y accept 1 and 2E0. Refusals include
  // members ignored by kinds without members: they must still be valid JSON. An element-only kind
  // such as press is refused inside a pointer action.
  return {
      // Malformed JSON and framing.
      {"empty line", ""},
      {"only whitespace", "  "},
      {"not JSON", "hello"},
      {"unterminated", R"({"op":"open","id":1)"},
      {"trailing comma", R"({"op":"open","id":1,})"},
      {"trailing characters", R"({"op":"open","id":1} x)"},
      {"second value", R"({"op":"open","id":1}{})"},
      {"form feed is not JSON whitespace", "{\"op\":\"open\",\"id\":1}\f"},
      {"NUL after the value", std::string("{\"op\":\"open\",\"id\":1}\0", 21)},
      {"NUL and more after the value", std::string("{\"op\":\"open\",\"id\":1}\0{x", 23)},
      {"byte order mark", "\xEF\xBB\xBF{\"op\":\"open\",\"id\":1}"},
      {"comment", R"({"op":"open",/*c*/"id":1})"},
      {"invalid UTF-8 in a string", "{\"op\":\"a11y_type\",\"id\":1,\"tree_token\":\"t\",\"text\":\"\xC3\"}"},
      {"overlong UTF-8", "{\"op\":\"a11y_type\",\"id\":1,\"tree_token\":\"t\",\"text\":\"\xC0\xAF\"}"},
      {"raw control character", "{\"op\":\"a11y_type\",\"id\":1,\"tree_token\":\"t\",\"text\":\"a\tb\"}"},
      {"bad escape", R"({"op":"a11y_type","id":1,"tree_token":"t","text":"\x41"})"},
      {"lone surrogate escape", R"({"op":"a11y_type","id":1,"tree_token":"t","text":"\ud800"})"},
      // The value and the tag.
      {"not an object", "[]"},
      {"positional request", R"(["open",1])"},
      {"string value", R"("open")"},
      {"no op", R"({"id":1})"},
      {"no op and an id", R"({"op":null,"id":7})"},
      {"repeated op", R"({"op":"open","id":1,"op":"open"})"},
      {"op not a string", R"({"op":1,"id":1})"},
      {"op case", R"({"op":"Open","id":1})"},
      {"unknown op", R"({"op":"reboot","id":7})"},
      {"op with a trailing space", R"({"op":"open ","id":1})"},
      // Members.
      {"missing id", R"({"op":"open"})"},
      {"repeated member", R"({"op":"open","id":1,"id":2})"},
      {"unknown member", R"({"op":"hello","id":1,"protocol":1,"extra":0})"},
      {"member of another op", R"({"op":"open","id":1,"protocol":1})"},
      {"member name case", R"({"op":"open","ID":1})"},
      {"missing protocol", R"({"op":"hello","id":1})"},
      {"required null", R"({"op":"hello","id":1,"protocol":null})"},
      // Integer types and widths.
      {"id float", R"({"op":"open","id":1.0})"},
      {"id exponent", R"({"op":"open","id":1e2})"},
      {"id negative", R"({"op":"open","id":-1})"},
      {"id string", R"({"op":"open","id":"1"})"},
      {"id beyond 64 bits", R"({"op":"open","id":18446744073709551616})"},
      {"id bool", R"({"op":"open","id":true})"},
      {"protocol beyond 32 bits", R"({"op":"hello","id":1,"protocol":4294967296})"},
      {"node_ref beyond 32 bits",
       R"({"op":"a11y_read","id":1,"tree_token":"t","node_ref":4294967296})"},
      {"max_bytes negative", R"({"op":"a11y_read","id":1,"tree_token":"t","node_ref":1,"max_bytes":-5})"},
      {"pid beyond 32 bits", R"({"op":"a11y_list_windows","id":1,"pid":4294967296})"},
      {"pid float", R"({"op":"a11y_list_windows","id":1,"pid":42.0})"},
      {"topology_generation negative", act_prefix.substr(0, 0) +
           R"({"op":"act","id":1,"binding_id":"b","topology_generation":-1,"x":0,"y":0,"action":{"kind":"click","button":"left"}})"},
      // Other member types.
      {"x as string", R"({"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":"0","y":0,"action":{"kind":"click","button":"left"}})"},
      {"y null", R"({"op":"act","id":1,"binding_id":"b","topology_generation":0,"x":0,"y":null,"action":{"kind":"click","button":"left"}})"},
      {"binding_id number", R"({"op":"act","id":1,"binding_id":1,"topology_generation":0,"x":0,"y":0,"action":{"kind":"click","button":"left"}})"},
      {"include_static as number", R"({"op":"a11y_snapshot","id":1,"include_static":1})"},
      {"unique as string", R"({"op":"a11y_activate","id":1,"unique":"true"})"},
      {"title as number", R"({"op":"a11y_activate","id":1,"title":5})"},
      // Arrays.
      {"modifiers null", R"({"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":null})"},
      {"modifiers unknown name", R"({"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":["meta"]})"},
      {"modifiers name case", R"({"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":["Cmd"]})"},
      {"modifier as object", R"({"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":[{"cmd":null}]})"},
      {"modifiers not an array", R"({"op":"a11y_key","id":1,"tree_token":"t","key":"a","modifiers":"cmd"})"},
      {"path element not a string", R"({"op":"a11y_menu","id":1,"tree_token":"t","path":["File",1]})"},
      {"path null element", R"({"op":"a11y_menu","id":1,"tree_token":"t","path":[null]})"},
      {"path missing", R"({"op":"a11y_menu","id":1,"tree_token":"t"})"},
      {"region of 3", R"({"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10]})"},
      {"region of 5", R"({"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10,10,10]})"},
      {"region beyond 32 bits", R"({"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10,2147483648]})"},
      {"region below 32 bits", R"({"op":"capture_window","id":1,"tree_token":"t","region":[-2147483649,0,10,10]})"},
      {"region float", R"({"op":"capture_window","id":1,"tree_token":"t","region":[0,0,10,1.5]})"},
      {"max_edge beyond 32 bits", R"({"op":"capture_window","id":1,"tree_token":"t","max_edge":4294967296})"},
      // Nested records.
      {"image missing height", frame_bind_prefix + R"("image":{"width":1},"display":{"x":0,"y":0,"width":1,"height":1}})"},
      {"image extra member", frame_bind_prefix + R"("image":{"width":1,"height":1,"depth":1},"display":{"x":0,"y":0,"width":1,"height":1}})"},
      {"image repeated member", frame_bind_prefix + R"("image":{"width":1,"height":1,"width":1},"display":{"x":0,"y":0,"width":1,"height":1}})"},
      {"image as array", frame_bind_prefix + R"("image":[1,1],"display":{"x":0,"y":0,"width":1,"height":1}})"},
      {"display width negative", frame_bind_prefix + R"("image":{"width":1,"height":1},"display":{"x":0,"y":0,"width":-1,"height":1}})"},
      {"display x beyond 32 bits", frame_bind_prefix + R"("image":{"width":1,"height":1},"display":{"x":2147483648,"y":0,"width":1,"height":1}})"},
      {"display x float", frame_bind_prefix + R"("image":{"width":1,"height":1},"display":{"x":0.5,"y":0,"width":1,"height":1}})"},
      {"display missing", frame_bind_prefix + R"("image":{"width":1,"height":1}})"},
      // Pointer actions.
      {"action missing kind", act_prefix + R"({"button":"left"}})"},
      {"action repeated kind", act_prefix + R"({"kind":"click","kind":"click","button":"left"}})"},
      {"action unknown kind", act_prefix + R"({"kind":"drag","button":"left"}})"},
      {"action numeric kind", act_prefix + R"({"kind":0,"button":"left"}})"},
      {"action positional", act_prefix + R"(["click","left"]})"},
      {"action kind case", act_prefix + R"({"kind":"Click","button":"left"}})"},
      {"click missing button", act_prefix + R"({"kind":"click"}})"},
      {"click unknown button", act_prefix + R"({"kind":"click","button":"back"}})"},
      {"click button as object", act_prefix + R"({"kind":"click","button":{"left":null}})"},
      {"click extra member", act_prefix + R"({"kind":"click","button":"left","count":2}})"},
      {"scroll missing delta_y", act_prefix + R"({"kind":"scroll","delta_x":3}})"},
      {"scroll delta beyond 16 bits", act_prefix + R"({"kind":"scroll","delta_x":32768,"delta_y":0}})"},
      {"scroll delta below 16 bits", act_prefix + R"({"kind":"scroll","delta_x":0,"delta_y":-32769}})"},
      {"scroll delta float", act_prefix + R"({"kind":"scroll","delta_x":1.0,"delta_y":0}})"},
      {"act element kind", act_prefix + R"({"kind":"press"}})"},
      // Element actions.
      {"element action missing kind", a11y_act_prefix + R"({}})"},
      {"element action repeated kind", a11y_act_prefix + R"({"kind":"press","kind":"press"}})"},
      {"element action unknown kind", a11y_act_prefix + R"({"kind":"click","button":"left"}})"},
      {"element action numeric kind", a11y_act_prefix + R"({"kind":0}})"},
      {"element action kind null", a11y_act_prefix + R"({"kind":null}})"},
      {"element action positional", a11y_act_prefix + R"(["press"]})"},
      {"element action as string", a11y_act_prefix + R"("press"})"},
      {"set_value missing value", a11y_act_prefix + R"({"kind":"set_value"}})"},
      {"set_value value null", a11y_act_prefix + R"({"kind":"set_value","value":null}})"},
      {"set_value extra member", a11y_act_prefix + R"({"kind":"set_value","value":"x","x":1}})"},
      {"set_value repeated value", a11y_act_prefix + R"({"kind":"set_value","value":"x","value":"y"}})"},
      {"element scroll delta null", a11y_act_prefix + R"({"kind":"scroll","delta_x":null}})"},
      {"element scroll extra member", a11y_act_prefix + R"({"kind":"scroll","delta_z":1}})"},
      {"element scroll delta beyond 16 bits", a11y_act_prefix + R"({"kind":"scroll","delta_x":40000}})"},
      {"ignored member still JSON", a11y_act_prefix + R"({"kind":"press","x":[1,]}})"},
  };
}

// EXPECT keeps the loop going, so one run reports every line that was wrongly accepted, each with
// its label and text.
TEST(RequestDecoder, RefusesEveryMalformedLine) {
  for (const RefusalCase& c : refusal_cases()) {
    EXPECT_FALSE(decode_request(c.line).has_value()) << c.why << ": " << c.line;
  }
}

// A press action whose ignored member holds `arrays` nested arrays: the request object is
// level 1 and the action level 2, so 125 arrays reach level 127.
std::string nested_line(int arrays) {
  // The arrays are empty and balanced, so only the depth changes between calls. x is ignored by a
  // press action, yet it must still be parsed, which is where the depth limit applies.
  return R"({"op":"a11y_act","id":1,"tree_token":"t","node_ref":0,"action":{"kind":"press","x":)" +
         std::string(arrays, '[') + std::string(arrays, ']') + "}}";
}

// With the request at level 1 and the action at level 2, 125 arrays reach 127 and are accepted,
// while 126 reach 128 and are refused. A line of 100000 levels must come back refused as well.
TEST(RequestDecoder, NestingStopsAt127Levels) {
  EXPECT_TRUE(decode_request(nested_line(125)).has_value());
  EXPECT_FALSE(decode_request(nested_line(126)).has_value());
  EXPECT_FALSE(decode_request(nested_line(100000)).has_value());
  // Objects count like arrays.
  std::string objects = R"({"op":"a11y_act","id":1,"tree_token":"t","node_ref":0,"action":{"kind":"press","x":)";
  // 124 wrappers of {"a": plus the innermost {} make 125 objects inside the action, reaching level
  // 127, the same depth as 125 arrays.
  for (int i = 0; i < 124; ++i) objects += R"({"a":)";
  // The 124 closers end the wrappers, then the last two braces close the action and the request.
  objects += "{}" + std::string(124, '}') + "}}";
  EXPECT_TRUE(decode_request(objects).has_value());
  // The first "{}" in the line is the innermost object, since the prefix contains none. One more
  // wrapper there and one more closing brace give 126 objects, level 128, which must be refused.
  objects.insert(objects.find("{}"), R"({"a":)");
  objects += "}";
  EXPECT_FALSE(decode_request(objects).has_value());
}

}  // namespace
}  // namespace qf
