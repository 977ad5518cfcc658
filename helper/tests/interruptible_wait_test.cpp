// InterruptibleWait in process: it sleeps until its descriptor is ready in the direction asked
// for, and a stop signal ends it whether it comes during the wait or just before. The parent's
// end is shown on the real process (process_test).
#include "platform/wait/interruptible_wait.h"

#include "support/descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace qf {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::atomic<bool> g_stop{false};

extern "C" void set_stop(int) {
  g_stop.store(true);
  wake_for_stop_signal();
}

// A pipe, both ends non-blocking, closed at the end of the test.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    EXPECT_TRUE(test::make_pipe(ends, true));
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  void fill() const {
    const std::string block(4096, 'x');
    while (::write(write_end, block.data(), block.size()) > 0) {
    }
  }
};

// SIGTERM sets g_stop and wakes waits, as quillfern's own handler does, for one test.
class InterruptibleWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stop.store(false);
    struct sigaction action {};
    action.sa_handler = set_stop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &action, &previous_), 0);
  }
  void TearDown() override { ::sigaction(SIGTERM, &previous_, nullptr); }

  struct sigaction previous_ {};
};

TEST_F(InterruptibleWaitTest, SleepsUntilTheDescriptorIsReadyInTheDirectionAskedFor) {
  InterruptibleWait wait(&g_stop, ::getppid());
  Pipe input;
  Pipe output;
  output.fill();
  const auto start = Clock::now();
  std::thread host([&] {
    std::this_thread::sleep_for(100ms);
    (void)!::write(input.write_end, "x", 1);
    std::this_thread::sleep_for(100ms);
    char bytes[65536];
    (void)!::read(output.read_end, bytes, sizeof bytes);
  });
  EXPECT_EQ(wait.wait(input.read_end, WaitFor::readable), WaitEnd::ready);
  EXPECT_GE(Clock::now() - start, 90ms);
  EXPECT_EQ(wait.wait(output.write_end, WaitFor::writable), WaitEnd::ready);
  EXPECT_GE(Clock::now() - start, 190ms);
  host.join();
}

// One socket for both directions with requests waiting unread: a wait for room to write must
// not return merely because there is something to read.
TEST_F(InterruptibleWaitTest, InputWaitingOnTheSameSocketDoesNotEndAWaitForOutput) {
  int ends[2];
  ASSERT_TRUE(test::make_socket_pair(ends, true));
  const std::string block(4096, 'x');
  while (::write(ends[0], block.data(), block.size()) > 0) {
  }
  (void)!::write(ends[1], "request\n", 8);
  InterruptibleWait wait(&g_stop, ::getppid());
  std::thread stopper([] {
    std::this_thread::sleep_for(200ms);
    ::kill(::getpid(), SIGTERM);
  });
  const auto start = Clock::now();
  EXPECT_EQ(wait.wait(ends[0], WaitFor::writable), WaitEnd::stop);
  EXPECT_GE(Clock::now() - start, 190ms);
  stopper.join();
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST_F(InterruptibleWaitTest, AStopSignalEndsAWaitInEitherDirectionAtOnce) {
  for (const WaitFor direction : {WaitFor::readable, WaitFor::writable}) {
    g_stop.store(false);
    InterruptibleWait wait(&g_stop, ::getppid());
    Pipe empty;
    Pipe full;
    full.fill();
    const int fd = direction == WaitFor::readable ? empty.read_end : full.write_end;
    const pthread_t waiter = ::pthread_self();
    std::thread stopper([waiter] {
      std::this_thread::sleep_for(100ms);
      ::pthread_kill(waiter, SIGTERM);
    });
    const auto start = Clock::now();
    EXPECT_EQ(wait.wait(fd, direction), WaitEnd::stop);
    EXPECT_LT(Clock::now() - start, 2s);
    stopper.join();
  }
}

// The signal lands after the stop flag was last looked at but before the wait blocks: the
// wake-up it left behind must still end the wait. A parent that is no longer ours ends it too.
TEST_F(InterruptibleWaitTest, AStopOrALostParentFromBeforeTheWaitEndsItWithoutBlocking) {
  Pipe idle;
  {
    InterruptibleWait wait(&g_stop, ::getppid());
    ::raise(SIGTERM);
    g_stop.store(false);  // as if the flag had been read just before the signal
    EXPECT_EQ(wait.wait(idle.read_end, WaitFor::readable), WaitEnd::stop);
  }
  {
    g_stop.store(true);
    InterruptibleWait wait(&g_stop, ::getppid());
    EXPECT_EQ(wait.wait(idle.read_end, WaitFor::readable), WaitEnd::stop);
  }
  {
    g_stop.store(false);
    InterruptibleWait wait(&g_stop, ::getppid() + 1);
    EXPECT_EQ(wait.wait(idle.read_end, WaitFor::readable), WaitEnd::stop);
  }
}

}  // namespace
}  // namespace qf
