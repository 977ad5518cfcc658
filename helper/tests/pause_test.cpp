// The platforms' pauses: a sleep interrupted by a signal resumes for exactly the time that
// remains, not the whole time again; any other failure ends the pause at once instead of
// spinning.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/clock.h"

namespace qf::test {
namespace {

struct Answer {
  int result;
  int error;
  timespec remaining;
};

// What the scripted sleep answers, call after call, and what it was asked.
std::vector<Answer> g_answers;
std::vector<timespec> g_requested;

int scripted_sleep(const timespec* requested, timespec* remaining) {
  g_requested.push_back(*requested);
  if (g_requested.size() > g_answers.size()) return 0;  // more calls than scripted: the test fails
  const Answer& answer = g_answers[g_requested.size() - 1];
  *remaining = answer.remaining;
  errno = answer.error;
  return answer.result;
}

TEST(Pause, ResumesForWhatRemainsAndStopsAtOtherFailures) {
  struct Case {
    const char* name;
    uint64_t ns;
    std::vector<Answer> answers;
    std::vector<timespec> requested;
  };
  const Case cases[] = {
      {"whole", 2500000000, {{0, 0, {0, 0}}}, {{2, 500000000}}},
      {"interrupted twice",
       1500000000,
       {{-1, EINTR, {1, 200}}, {-1, EINTR, {0, 300}}, {0, 0, {0, 0}}},
       {{1, 500000000}, {1, 200}, {0, 300}}},
      {"refused", 5, {{-1, EINVAL, {0, 5}}}, {{0, 5}}},
  };
  for (const Case& c : cases) {
    g_answers = c.answers;
    g_requested.clear();
    pause_ns_with(scripted_sleep, c.ns);
    ASSERT_EQ(g_requested.size(), c.requested.size()) << c.name;
    for (std::size_t i = 0; i < c.requested.size(); ++i) {
      EXPECT_EQ(g_requested[i].tv_sec, c.requested[i].tv_sec) << c.name << " call " << i;
      EXPECT_EQ(g_requested[i].tv_nsec, c.requested[i].tv_nsec) << c.name << " call " << i;
    }
  }
}

}  // namespace
}  // namespace qf::test
