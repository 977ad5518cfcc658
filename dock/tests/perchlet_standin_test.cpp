// The stand-in perchlet as a whole, with the test as its host: a real listening socket, the
// real binary, its stdout lines and exit status. Signals stand for the application events of
// macOS: SIGUSR1 became active, SIGUSR2 reopened, SIGTERM terminated by other means.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shim_send.h"
#include "support/host_socket.h"
#include "support/shim_process.h"

namespace perchlet {
namespace {

using namespace std::chrono_literals;
using testing::HostListener;
using testing::LineReader;
using testing::ShimProcess;
using testing::TempDirectory;
using testing::path_of_length;

class PerchletStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    listener_.emplace(directory_.path() + "/host.sock");
    ASSERT_TRUE(listener_->listening());
  }

  void TearDown() override {
    if (link_ >= 0) close(link_);
  }

  // Starts perchlet for host "abc" and space "7" and waits until it has said hello and is
  // listening to the host.
  void start_connected() {
    shim_ = std::make_unique<ShimProcess>(
        PERCHLET_BINARY, std::vector<std::string>{"--socket", listener_->path(), "--space", "7",
                                                  "--host", "abc", "--parent-pid", "1"});
    ASSERT_TRUE(shim_->started());
    link_ = listener_->accept_one();
    ASSERT_GE(link_, 0);
    from_shim_ = std::make_unique<LineReader>(link_);
    ASSERT_EQ(from_shim_->next(), "hello abc 7");
    ASSERT_EQ(shim_->out().next(), "connected");
  }

  void send(std::string_view bytes) { ASSERT_TRUE(write_all(link_, bytes)); }
  std::optional<std::string> shown() { return shim_->out().next(); }

  // The run ended normally: exit status 0, its last stdout line, nothing on stderr, and
  // everything the shim still sent to the host.
  std::string expect_exit(const std::string& last_line) {
    EXPECT_EQ(shown(), last_line);
    EXPECT_EQ(shim_->wait_exit(), 0);
    EXPECT_EQ(shim_->out().rest(), "");
    EXPECT_EQ(shim_->err().rest(), "");
    return from_shim_->rest();
  }

  TempDirectory directory_;
  std::optional<HostListener> listener_;
  std::unique_ptr<ShimProcess> shim_;
  int link_ = -1;
  std::unique_ptr<LineReader> from_shim_;
};

TEST_F(PerchletStandin, QuitsOnQuitWithSpacesAroundItAndIgnoresQuitInCapitals) {
  start_connected();
  send("QUIT\nbadge 1\n");
  EXPECT_EQ(shown(), "badge 1");  // still running after "QUIT"
  send(" \t quit  \r\n");
  EXPECT_EQ(expect_exit("exit quit"), "");  // no "close" after the host's own quit
}

TEST_F(PerchletStandin, ShowsTheBadgeLabelOfEachWellFormedBadgeLine) {
  start_connected();
  struct Case {
    std::string line;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"badge 0", "badge none"},   {"badge 007", "badge 007"}, {"badge 100", "badge 99+"},
      {"badge 99", "badge 99"},    {"badge -1", std::nullopt}, {"badge 5a", std::nullopt},
      {"badge", std::nullopt},     {"badge 18446744073709551616", "badge 99+"},
      {"hello", std::nullopt},     {"  badge 3\t", "badge 3"},
  };
  for (const Case& c : cases) {
    // A well-formed marker after each case shows that an ignored line left no trace.
    send(c.line + "\nbadge 42\n");
    if (c.shown) {
      EXPECT_EQ(shown(), c.shown) << c.line;
    }
    EXPECT_EQ(shown(), "badge 42") << c.line;
  }
  ASSERT_TRUE(shim_->send_signal(SIGTERM));
  EXPECT_EQ(expect_exit("exit terminated"), "close\n");
}

TEST_F(PerchletStandin, LinesAndCharactersSplitAcrossWritesArriveWhole) {
  start_connected();
  send("ba");
  std::this_thread::sleep_for(100ms);  // most likely a read of its own
  send("dge 3\n");
  EXPECT_EQ(shown(), "badge 3");
  // The second byte of "é" comes only after the shim has surely read the first one.
  send("badge 4\n\xC3");
  EXPECT_EQ(shown(), "badge 4");
  send("\xA9\nbadge 5\nqu");
  EXPECT_EQ(shown(), "badge 5");
  send("it\n");
  EXPECT_EQ(expect_exit("exit quit"), "");
}

TEST_F(PerchletStandin, HostClosingItsEndEndsTheShimWithoutClose) {
  start_connected();
  send("badge 2\n");
  EXPECT_EQ(shown(), "badge 2");
  ASSERT_EQ(shutdown(link_, SHUT_WR), 0);
  EXPECT_EQ(expect_exit("exit host-closed"), "");
}

TEST_F(PerchletStandin, TerminationByOtherMeansSaysClose) {
  start_connected();
  ASSERT_TRUE(shim_->send_signal(SIGTERM));
  EXPECT_EQ(from_shim_->next(), "close");
  EXPECT_EQ(expect_exit("exit terminated"), "");
}

// A termination asked for while the shim is still connecting is not lost: once connected it
// says hello, then close.
TEST_F(PerchletStandin, TerminationWhileConnectingSaysCloseOnceConnected) {
  const std::string late_path = directory_.path() + "/late.sock";
  shim_ = std::make_unique<ShimProcess>(
      PERCHLET_BINARY, std::vector<std::string>{"--socket", late_path, "--space", "7", "--host",
                                                "abc", "--parent-pid", "1"});
  ASSERT_TRUE(shim_->started());
  std::this_thread::sleep_for(250ms);  // a few refused attempts: well inside the connect loop
  ASSERT_TRUE(shim_->send_signal(SIGTERM));
  HostListener late(late_path);
  ASSERT_TRUE(late.listening());
  link_ = late.accept_one();
  ASSERT_GE(link_, 0);
  from_shim_ = std::make_unique<LineReader>(link_);
  EXPECT_EQ(from_shim_->next(), "hello abc 7");
  EXPECT_EQ(shown(), "connected");
  EXPECT_EQ(expect_exit("exit terminated"), "close\n");
}

TEST_F(PerchletStandin, AnActivationWithinHalfASecondOfTheLastRelayIsSwallowed) {
  start_connected();
  // Becoming active and being reopened at the same moment, as one Dock click does.
  ASSERT_TRUE(shim_->send_signal(SIGSTOP));
  ASSERT_TRUE(shim_->send_signal(SIGUSR1));
  ASSERT_TRUE(shim_->send_signal(SIGUSR2));
  ASSERT_TRUE(shim_->send_signal(SIGCONT));
  EXPECT_EQ(shown(), "activate");
  EXPECT_EQ(shown(), "activate debounced");
  // The relay is written to the host before it is shown, so all of it is here by now.
  EXPECT_EQ(from_shim_->next(), "activate");
  EXPECT_EQ(from_shim_->next(0ms), std::nullopt);

  std::this_thread::sleep_for(700ms);  // well past half a second since that relay
  ASSERT_TRUE(shim_->send_signal(SIGUSR1));
  EXPECT_EQ(shown(), "activate");
  EXPECT_EQ(from_shim_->next(), "activate");
  ASSERT_TRUE(shim_->send_signal(SIGTERM));
  EXPECT_EQ(expect_exit("exit terminated"), "close\n");
}

TEST_F(PerchletStandin, ALineLongerThan4096CharactersEndsTheShim) {
  start_connected();
  send(std::string(4096, 'x') + "\nbadge 9\n");
  EXPECT_EQ(shown(), "badge 9");
  send(std::string(4097, 'x'));
  EXPECT_EQ(expect_exit("exit overflow"), "");
}

TEST_F(PerchletStandin, GarbageFromTheHostIsIgnoredAndNothingButLinesGoesBack) {
  start_connected();
  std::mt19937 random(20240607);
  std::string garbage;
  for (int line = 0; line < 200; ++line) {
    const std::size_t length = random() % 1000;
    for (std::size_t i = 0; i < length; ++i) {
      char byte = static_cast<char>(random() % 256);
      garbage.push_back(byte == '\n' ? '\r' : byte);
    }
    garbage.push_back('\n');
  }
  send(garbage + "\nbadge 8\n");
  EXPECT_EQ(shown(), "badge 8");
  ASSERT_TRUE(shim_->send_signal(SIGTERM));
  EXPECT_EQ(expect_exit("exit terminated"), "close\n");
}

TEST(PerchletStandinStart, MissingArgumentsExitWithStatus2AndTheirLogLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--socket", "/tmp/s", "--space", "7"},
      {"--socket", "/tmp/s", "--space", "", "--host", "abc"},
      {"--space", "7", "--host", "abc", "--socket"},
  };
  for (const auto& arguments : cases) {
    ShimProcess shim(PERCHLET_BINARY, arguments);
    ASSERT_TRUE(shim.started());
    EXPECT_EQ(shim.wait_exit(), 2);
    EXPECT_EQ(shim.err().rest(), "[perchlet] missing --socket / --space / --host\n");
    EXPECT_EQ(shim.out().rest(), "");
  }
}

TEST(PerchletStandinStart, AnUnreachableSocketExitsWithStatus3AfterAllAttempts) {
  TempDirectory directory;
  // Nobody listening, and a listener at a path one byte too long for the address.
  const std::string nobody = directory.path() + "/nobody.sock";
  HostListener too_long(path_of_length(directory.path(), 104));
  ASSERT_TRUE(too_long.listening());
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<ShimProcess>> shims;
  for (const std::string& path : {nobody, too_long.path()}) {
    shims.push_back(std::make_unique<ShimProcess>(
        PERCHLET_BINARY, std::vector<std::string>{"--socket", path, "--space", "7", "--host",
                                                  "abc"}));
  }
  for (std::size_t index = 0; index < shims.size(); ++index) {
    const std::string path = index == 0 ? nobody : too_long.path();
    EXPECT_EQ(shims[index]->wait_exit(60s), 3);
    EXPECT_EQ(shims[index]->err().rest(), "[perchlet] cannot reach parent socket " + path + "\n");
    EXPECT_EQ(shims[index]->out().rest(), "");
  }
  // Fifty waits of 100 ms each lie between the first attempt and giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 4900ms);
  EXPECT_EQ(too_long.accept_one(0ms), -1);
}

}  // namespace
}  // namespace perchlet
