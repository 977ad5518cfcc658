#include "platform/x11/connection.h"

#include <signal.h>

#include <cstdlib>

namespace qf::x11 {
namespace {

Display* g_display = nullptr;
bool g_lost = false;
unsigned long g_errors = 0;  // X protocol errors seen on the connection

int count_error(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

// Called once the server is gone; Xlib has already stopped using the socket.
void on_connection_lost(Display*, void*) {
  g_lost = true;
  raise(SIGHUP);
}

int on_io_error(Display*) { return 0; }

}  // namespace

Result<Display*> connection() {
  if (g_lost) return ErrorCode::x11_unavailable;
  if (g_display) return g_display;
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return ErrorCode::x11_unavailable;
  XSetErrorHandler(count_error);
  XSetIOErrorHandler(on_io_error);
  g_display = XOpenDisplay(name);
  if (g_display == nullptr) return ErrorCode::x11_unavailable;
  // Without this, Xlib ends the process when the server goes away.
  XSetIOErrorExitHandler(g_display, on_connection_lost, nullptr);
  return g_display;
}

Display* open_connection() { return g_lost ? nullptr : g_display; }

bool connection_lost() { return g_lost; }

ErrorTrap::ErrorTrap(Display* display) : display_(display), errors_before_(g_errors) {}

ErrorTrap::~ErrorTrap() = default;

bool ErrorTrap::failed() {
  if (g_lost) return true;
  XSync(display_, False);
  return g_lost || g_errors != errors_before_;
}

}  // namespace qf::x11
