// Application windows over EWMH and AT-SPI: the listing joins the window manager's windows with
// accessible frames, minimized ones only when asked for; activation brings a minimized window
// back to the front and confirms it by reading the active window back.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <thread>

#include "platform/atspi/app_windows.h"
#include "support/atspi_target.h"
#include "x11_support/test_desktop.h"

// Xlib last: its macros would break what follows it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;

// Linear search for the candidate with that window number; null when the window is not listed,
// which the minimized checks rely on.
const WindowCandidate* listed(const AppWindowList& list, uint64_t window) {
  for (const WindowCandidate& candidate : list.candidates) {
    if (candidate.window_number == window) return &candidate;
  }
  return nullptr;
}

// Reads _NET_WM_STATE as up to 64 atoms and reports whether _NET_WM_STATE_HIDDEN is among them; a
// missing property or a failed read counts as not minimized.
bool minimized(x11::XDisplay* display, x11::XWindow window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool hidden = false;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 64,
                         False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands format-32 property items back as long-sized values, which is what Atom is.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      hidden = hidden || atoms[i] == XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    }
    // The property data belongs to Xlib and must be released with XFree.
    XFree(data);
  }
  return hidden;
}

TEST(AtspiWindows, ListsBothWindowsAndActivatesTheMinimizedOne) {
  x11::PrivateDesktop* desktop = x11::test_desktop();
  ASSERT_NE(desktop, nullptr);
  std::optional<RunningApp> alpha = start_app(*desktop, {QF_GTK_TARGET, "--title", "Alpha",
                                                         "--at", "100", "100", "--rows", "20"});
  ASSERT_TRUE(alpha);
  std::optional<RunningApp> beta = start_app(*desktop, {QF_GTK_TARGET, "--title", "Beta",
                                                        "--at", "700", "100", "--rows", "20"});
  ASSERT_TRUE(beta);
  auto engine = open_engine();
  ASSERT_TRUE(engine);
  // Both applications must be on the accessibility bus before listing, since the listing joins
  // windows with accessible frames.
  ASSERT_TRUE(wait_registered(*engine, alpha->process->pid()));
  ASSERT_TRUE(wait_registered(*engine, beta->process->pid()));

  Result<AppWindowList> both = qf::atspi::list_app_windows(*engine, false);
  ASSERT_TRUE(both.ok());
  const WindowCandidate* a = listed(*both, alpha->window);
  const WindowCandidate* b = listed(*both, beta->window);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->title, "Alpha");
  EXPECT_EQ(a->app_name, "qf_gtk_target");
  EXPECT_EQ(a->pid, alpha->process->pid());
  EXPECT_TRUE(b->frontmost);  // started last, made active
  EXPECT_FALSE(a->frontmost);
  // Front to back: Beta's application first.
  EXPECT_LT(b - both->candidates.data(), a - both->candidates.data());
  const std::optional<x11::Rectangle> client = x11::client_rectangle(desktop->display(), alpha->window);
  ASSERT_TRUE(client);
  // The listed bounds must reach from at or left of the client area to at or right of its end.
  EXPECT_LE(a->bounds.x, client->x);
  EXPECT_GE(a->bounds.x + static_cast<int>(a->bounds.width), client->x + client->width);

  // XIconifyWindow only asks the window manager; the state changes later, so the loop polls up to
  // 100 times every 10 ms, about a second.
  XIconifyWindow(desktop->display(), alpha->window, DefaultScreen(desktop->display()));
  XFlush(desktop->display());
  for (int i = 0; i < 100 && !minimized(desktop->display(), alpha->window); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(minimized(desktop->display(), alpha->window));
  // Asked without minimized windows (false), the listing leaves Alpha out; asked with them (true),
  // it includes Alpha marked minimized.
  Result<AppWindowList> shown = qf::atspi::list_app_windows(*engine, false);
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(listed(*shown, alpha->window), nullptr);
  Result<AppWindowList> all = qf::atspi::list_app_windows(*engine, true);
  ASSERT_TRUE(all.ok());
  const WindowCandidate* hidden = listed(*all, alpha->window);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->minimized);

  // Activation must bring the window back, make it active and confirm it in under two seconds.
  const auto started = std::chrono::steady_clock::now();
  Result<ActivatedWindow> activated = qf::atspi::activate_candidate(*engine, *hidden);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(activated.ok()) << wire_string(activated.error());
  EXPECT_EQ(activated->window_number, alpha->window);
  EXPECT_EQ(activated->title, "Alpha");
  EXPECT_EQ(x11::active_window(desktop->display()), alpha->window);
  EXPECT_FALSE(minimized(desktop->display(), alpha->window));
  EXPECT_LT(took, 2s);

  // The same candidate once its process is gone: stale, nothing asked of anyone.
  alpha->process->send_signal(SIGKILL);
  alpha->process->wait_exit(2s);
  // hidden still holds the killed process's pid and window, so activating it again must fail as
  // window_stale.
  Result<ActivatedWindow> gone = qf::atspi::activate_candidate(*engine, *hidden);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), ErrorCode::window_stale);
}

}  // namespace
}  // namespace qf::test::atspi
