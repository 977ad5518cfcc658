// The peer-to-peer link to an application: opened only to a local socket, kept only when the
// process at its other end is the application the bus named, and never waited for past the
// timeout when the application has stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/atspi/peer_link.h"
#include "support/atspi_target.h"

namespace qf::test::atspi {
namespace {

using namespace std::chrono_literals;

class AtspiPeerLink : public AppOnBusTest {};

TEST_F(AtspiPeerLink, OnlyLocalSocketAddressesAreOpened) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/at-spi2-socket-42", true},
      {"unix:abstract=/tmp/dbus-abc", true},
      {"tcp:host=203.0.113.9,port=4000", false},
      {"unix:tmpdir=/tmp", false},
      {"autolaunch:", false},
      {"unix:path=/tmp/a;tcp:host=203.0.113.9,port=4000", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qf::atspi::acceptable_peer_address(c.address), c.accepted)
        << (c.address != nullptr ? c.address : "(none)");
  }
}

TEST_F(AtspiPeerLink, KeptOnlyWithTheApplicationAtTheOtherEndAndBoundedWhenItStops) {
  ASSERT_NO_FATAL_FAILURE(bring_up_target());
  const pid_t pid = app_->process->pid();
  const std::optional<std::string> name = engine_->application_of(pid);
  ASSERT_TRUE(name);
  qf::atspi::Variant reply = engine_->bus().call_service(
      name->c_str(), qf::atspi::kRootPath, "org.a11y.atspi.Application",
      "GetApplicationBusAddress", nullptr, "(s)");
  ASSERT_TRUE(reply);
  const gchar* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);

  // The application's own socket, with its pid: a link that answers.
  qf::atspi::Connection link = qf::atspi::open_peer_link(address, pid, 250);
  ASSERT_TRUE(link);
  GError* error = nullptr;
  GVariant* children = g_dbus_connection_call_sync(
      link.get(), nullptr, qf::atspi::kRootPath, "org.a11y.atspi.Accessible", "GetChildren",
      nullptr, G_VARIANT_TYPE("(a(so))"), G_DBUS_CALL_FLAGS_NONE, 250, nullptr, &error);
  EXPECT_NE(children, nullptr);
  if (children != nullptr) g_variant_unref(children);
  if (error != nullptr) g_error_free(error);

  // The same socket said to be another process's: refused.
  EXPECT_FALSE(qf::atspi::open_peer_link(address, getpid(), 250));

  // A stopped application accepts the connection but never answers the handshake.
  app_->process->send_signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(qf::atspi::open_peer_link(address, pid, 250));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
  app_->process->send_signal(SIGCONT);
}

}  // namespace
}  // namespace qf::test::atspi
