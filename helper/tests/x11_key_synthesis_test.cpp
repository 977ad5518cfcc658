// Key synthesis on X11 at the level of the keyboard map: characters the map has (plain and
// shifted) and characters it has not, typed through the spare key, arrive in our GTK
// application exactly, and the map is the same afterwards as before.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/x11/key_synthesis.h"
#include "platform/x11/connection.h"
#include "protocol/unicode_text.h"
#include "x11_support/desktop_windows.h"
#include "x11_support/test_desktop.h"

namespace qf::test::x11 {
namespace {

using namespace std::chrono_literals;

std::vector<KeySym> whole_map(Display* display) {
  int low = 0;
  int high = 0;
  XDisplayKeycodes(display, &low, &high);
  int per_code = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per_code);
  std::vector<KeySym> symbols(map, map + (high - low + 1) * per_code);
  XFree(map);
  return symbols;
}

TEST(KeySynthesis, CharactersOnAndOffTheKeymapArriveExactlyAndTheMapIsPutBack) {
  PrivateDesktop* desktop = test_desktop();
  ASSERT_NE(desktop, nullptr);
  auto app = desktop->launch({QF_GTK_TARGET});
  ASSERT_TRUE(app->wait_for_line("ready", 10s));
  auto window = wait_for_window_of(desktop->display(), app->pid(), 10s);
  ASSERT_TRUE(window);
  ASSERT_TRUE(wait_until_active(desktop->display(), *window, 5s));

  auto display = qf::x11::connection();
  ASSERT_TRUE(display.ok());
  auto focused = qf::x11::focused_window(*display);
  ASSERT_TRUE(focused);
  ASSERT_EQ(focused->pid, app->pid());
  const std::vector<KeySym> before = whole_map(*display);

  // Plain, shifted, Latin-1 off the US map, and characters far from any keyboard, twice in a
  // row and alternating, so the spare key changes character between keys.
  const std::string text = "aZ!é€€ж€😀q";
  {
    qf::x11::KeyboardMap map(*display);
    map.set_reader(focused->id);
    for (char32_t c : decode_utf8(text)) {
      auto place = map.place(qf::x11::character_symbol(c));
      ASSERT_TRUE(place.ok()) << static_cast<uint32_t>(c);
      const KeyCode shift = map.modifier_code(0xffe1);  // Shift_L
      if (place->shifted) {
        ASSERT_TRUE(qf::x11::post_key(*display, shift, true).ok());
      }
      ASSERT_TRUE(qf::x11::post_key(*display, place->code, true).ok());
      map.used(place->code);
      ASSERT_TRUE(qf::x11::post_key(*display, place->code, false).ok());
      map.used(place->code);
      if (place->shifted) {
        ASSERT_TRUE(qf::x11::post_key(*display, shift, false).ok());
      }
    }
  }
  EXPECT_TRUE(app->wait_for_line("text: " + text, 5s)) << "last lines: " << app->lines().back();
  EXPECT_EQ(whole_map(*display), before);
}

}  // namespace
}  // namespace qf::test::x11
