// Sending lines to the host and reading its input, over connected socket pairs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "shim_read.h"
#include "shim_send.h"
#include "support/host_socket.h"

namespace perchlet {
namespace {

using testing::LineReader;
using testing::SocketPair;

class PerchletSocketIo : public ::testing::Test {
 protected:
  // Like the shells, the tests see a closed peer as a failed write, not a signal.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(PerchletSocketIo, SendWritesEveryByteEvenPastTheSocketBuffer) {
  SocketPair link;
  ASSERT_GE(link.shim, 0);
  const std::string message(1 << 20, 'm');  // far more than one socket buffer holds
  std::thread sender([&] {
    ShimSend(link.shim, message);
    ShimSend(link.shim, "activate");
    close(link.shim);
    link.shim = -1;
  });
  LineReader lines(link.host);
  const std::optional<std::string> big = lines.next();
  const std::optional<std::string> small = lines.next();
  const std::string rest = lines.rest();
  sender.join();
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), message.size());
  EXPECT_EQ(small, "activate");
  EXPECT_EQ(rest, "");
}

TEST_F(PerchletSocketIo, SendToNoSocketOrAClosedPeerEndsQuietly) {
  ShimSend(-1, "close");
  SocketPair link;
  close(link.host);
  link.host = -1;
  ShimSend(link.shim, "close");  // EPIPE: returns without a signal or a retry
  EXPECT_FALSE(write_all(link.shim, "x"));
}

TEST_F(PerchletSocketIo, ReadsInputUntilTheHostClosesItsEnd) {
  SocketPair link;
  ShimReceiveBuffer buffer;
  ASSERT_TRUE(write_all(link.host, "badge 12\nbad"));
  HostInput input = read_host_input(link.shim, buffer);
  EXPECT_EQ(input.badge_labels, std::vector<std::string>{"12"});
  EXPECT_EQ(input.end, ShimEnd::kNone);
  close(link.host);
  link.host = -1;
  input = read_host_input(link.shim, buffer);
  EXPECT_TRUE(input.badge_labels.empty());
  EXPECT_EQ(input.end, ShimEnd::kHostClosed);
}

TEST_F(PerchletSocketIo, AReadErrorEndsTheRunAndWouldBlockDoesNot) {
  ShimReceiveBuffer buffer;
  SocketPair link;
  const int nonblocking = dup(link.shim);
  ASSERT_GE(nonblocking, 0);
  ASSERT_EQ(fcntl(nonblocking, F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(read_host_input(nonblocking, buffer).end, ShimEnd::kNone);
  close(nonblocking);
  EXPECT_EQ(read_host_input(nonblocking, buffer).end, ShimEnd::kReadFailed);  // now EBADF
}

}  // namespace
}  // namespace perchlet
