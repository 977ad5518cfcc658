// The stand-in uptime clock: pauses move it at once with the virtual clock on, and really
// sleep (through signals) with it off; the desktop's clock_advance_ms moves it forward and
// never back; other clocks are the system's. Only lower bounds on real time are asserted.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "standin/desktop.h"

namespace {

using namespace standin;

int64_t uptime_ns() {
  timespec now{};
  EXPECT_EQ(clock_gettime(CLOCK_UPTIME_RAW, &now), 0);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t real_monotonic_ns() {
  timespec now{};
  EXPECT_EQ(clock_gettime(CLOCK_MONOTONIC, &now), 0);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class StandinClock : public ::testing::Test {
 protected:
  void SetUp() override { reset_desktop(); }
  void TearDown() override { set_virtual_clock(true); }
};

TEST_F(StandinClock, VirtualPausesMoveTheClockAtOnce) {
  const uint64_t offset = clock_offset_ns();
  const int64_t before = uptime_ns();
  const timespec pause{2, 500000000};
  ASSERT_EQ(nanosleep(&pause, nullptr), 0);
  EXPECT_EQ(clock_offset_ns() - offset, 2500000000u);
  EXPECT_GE(uptime_ns() - before, 2500000000);
  advance_clock_ms(15000);
  EXPECT_EQ(clock_offset_ns() - offset, 17500000000u);
  EXPECT_GE(uptime_ns() - before, 17500000000);
}

TEST_F(StandinClock, DesktopAdvanceMovesForwardOnly) {
  const uint64_t offset = clock_offset_ns();
  desktop().clock_advance_ms = 1000;
  EXPECT_EQ(clock_offset_ns() - offset, 1000000000u);
  desktop().clock_advance_ms = 400;  // a lower value is ignored: time never goes back
  EXPECT_EQ(clock_offset_ns() - offset, 1000000000u);
  desktop().clock_advance_ms = 1500;  // only the rise above the highest value counts
  EXPECT_EQ(clock_offset_ns() - offset, 1500000000u);
  reset_desktop();  // a fresh desktop measures from 0 again, keeping what was gained
  EXPECT_EQ(clock_offset_ns() - offset, 1500000000u);
  desktop().clock_advance_ms = 100;
  EXPECT_EQ(clock_offset_ns() - offset, 1600000000u);
}

void ignore_signal(int) {}

TEST_F(StandinClock, RealPausesSleepThroughSignals) {
  set_virtual_clock(false);
  struct sigaction action {};
  action.sa_handler = ignore_signal;
  ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
  itimerval timer{};
  timer.it_value.tv_usec = 20000;  // interrupts the pause below after 20 ms
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

  const uint64_t offset = clock_offset_ns();
  const int64_t before = real_monotonic_ns();
  const timespec pause{0, 120000000};
  EXPECT_EQ(nanosleep(&pause, nullptr), 0);
  EXPECT_GE(real_monotonic_ns() - before, 120000000) << "the pause resumed after the signal";
  EXPECT_EQ(clock_offset_ns(), offset);
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);  // a signal still pending is delivered here, handled
  signal(SIGALRM, SIG_DFL);
}

TEST_F(StandinClock, BadPausesAndOtherClocks) {
  const timespec bad{0, 1000000000};
  errno = 0;
  EXPECT_EQ(nanosleep(&bad, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  const timespec negative{-1, 0};
  EXPECT_EQ(nanosleep(&negative, nullptr), -1);

  advance_clock_ms(3600 * 1000);  // does not touch the system's clocks
  timespec wall{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &wall), 0);
  EXPECT_LE(std::llabs(static_cast<long long>(wall.tv_sec - std::time(nullptr))), 5);
}

}  // namespace
