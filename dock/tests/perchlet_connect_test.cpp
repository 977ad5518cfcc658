// Connecting to the host and the start shared by both shells, against real Unix-domain
// sockets; the waits between attempts go to a fake clock, so nothing here really waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shim_connect.h"
#include "shim_start.h"
#include "support/fake_clock.h"
#include "support/host_socket.h"

namespace perchlet {
namespace {

using testing::FakeShimClock;
using testing::HostListener;
using testing::LineReader;
using testing::TempDirectory;
using testing::path_of_length;

// Compares the whole sockaddr_un with one built by hand, so every byte besides the family and the
// path bytes must be zero.
TEST(PerchletConnect, TheAddressHoldsOnlyTheFamilyAndTheTerminatedPath) {
  const std::string path(kMaxSocketPathBytes, 'p');
  const std::optional<sockaddr_un> address = make_host_address(path);
  ASSERT_TRUE(address.has_value());
  sockaddr_un expected;
  std::memset(&expected, 0, sizeof expected);
  expected.sun_family = AF_UNIX;
  std::memcpy(expected.sun_path, path.data(), path.size());
  EXPECT_EQ(std::memcmp(&*address, &expected, sizeof expected), 0);
  // The terminator still lies inside the 106 bytes passed to connect.
  EXPECT_LT(offsetof(sockaddr_un, sun_path) + path.size(), std::size_t{kSocketAddressLength});
  // Pins the length passed to connect, which together with kMaxSocketPathBytes decides which paths
  // can work.
  EXPECT_EQ(kSocketAddressLength, 106u);

  // One byte over the limit gives no address at all.
  EXPECT_FALSE(make_host_address(std::string(kMaxSocketPathBytes + 1, 'p')).has_value());
}

TEST(PerchletConnect, APathOf103BytesConnectsAtOnce) {
  TempDirectory directory;
  // The longest accepted path connects on the first attempt, so the clock records no wait.
  HostListener host(path_of_length(directory.path(), 103));
  ASSERT_TRUE(host.listening());
  FakeShimClock clock;
  const int fd = connect_to_host(host.path(), clock);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(clock.sleeps().empty());
  close(fd);
}

TEST(PerchletConnect, APathOf104BytesFailsEveryAttemptEvenWithTheHostListening) {
  TempDirectory directory;
  // Where the system's own addresses hold 104 bytes, someone really listens at that path.
  HostListener host(path_of_length(directory.path(), 104));
  FakeShimClock clock;
  EXPECT_EQ(connect_to_host(host.path(), clock), -1);
  // A wait follows every failed attempt, the last one included, so the list holds 50 waits of
  // 100000 microseconds.
  EXPECT_EQ(clock.sleeps(), std::vector<unsigned>(50, 100000));
}

TEST(PerchletConnect, KeepsTryingUntilTheHostStartsListening) {
  TempDirectory directory;
  const std::string path = directory.path() + "/late.sock";
  std::optional<HostListener> host;
  FakeShimClock clock;
  // The host starts listening during the seventh wait, so the eighth attempt connects and exactly
  // seven waits are recorded.
  clock.on_sleep([&](std::size_t sleeps) {
    if (sleeps == 7) host.emplace(path);
  });
  const int fd = connect_to_host(path, clock);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(clock.sleeps().size(), 7u);
  close(fd);
}

TEST(PerchletStart, SaysHelloWithTheHostIdFirst) {
  TempDirectory directory;
  HostListener host(directory.path() + "/host.sock");
  ASSERT_TRUE(host.listening());
  FakeShimClock clock;
  // The fields are socket path, space id, host id and parent pid, so the host id "abc" comes
  // before the space id "7" in the hello.
  const ShimStart start = start_shim({host.path(), "7", "abc", 0}, clock);
  ASSERT_GE(start.fd, 0);
  const int accepted = host.accept_one();
  ASSERT_GE(accepted, 0);
  LineReader lines(accepted);
  EXPECT_EQ(lines.next(), "hello abc 7");
  // Closing the shim's end first ends the stream, so rest() holds only what followed the hello.
  close(start.fd);
  EXPECT_EQ(lines.rest(), "");  // nothing else was sent
  close(accepted);
}

TEST(PerchletStart, FailuresCarryTheirStatusAndLogLine) {
  // One clock serves both starts: the missing-argument case adds no waits, so the 50 counted later
  // all belong to the unreachable path.
  FakeShimClock clock;
  ShimStart start = start_shim({"", "7", "abc", 0}, clock);
  EXPECT_EQ(start.fd, -1);
  EXPECT_EQ(start.exit_status, 2);
  EXPECT_EQ(start.log_message, "[perchlet] missing --socket / --space / --host");
  EXPECT_TRUE(clock.sleeps().empty());

  TempDirectory directory;
  const std::string nowhere = directory.path() + "/nobody.sock";
  start = start_shim({nowhere, "7", "abc", 0}, clock);
  EXPECT_EQ(start.fd, -1);
  EXPECT_EQ(start.exit_status, 3);
  EXPECT_EQ(start.log_message, "[perchlet] cannot reach parent socket " + nowhere);
  EXPECT_EQ(clock.sleeps().size(), 50u);
}

}  // namespace
}  // namespace perchlet
