// The stand-in display list, session dictionary, process table and random generator: the
// count-then-fill protocol and its faults, each form a session flag may take, the desktop's
// process table before the live one, and the failures the real calls report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/macos/cf_ref.h"
#include "standin/cf_object.h"
#include "standin/desktop.h"

namespace {

using qf::CFRef;
using namespace standin;

class StandinSystemServices : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_desktop();
    // Read after reset_desktop, so the baseline is taken on the freshly reset desktop.
    base_ = live_objects();
  }
  void TearDown() override { EXPECT_EQ(live_objects(), base_) << "a CF object was not released"; }
  long base_ = 0;
};

// The ids come back in the desktop's order (5 then 2), not sorted. A null buffer with capacity 0
// only reports the count, a larger buffer is filled up to the number of displays, and a capacity
// of 1 writes just id 5 and sets count to 1.
TEST_F(StandinSystemServices, DisplayListCountThenFill) {
  desktop().displays = {{5, -1440, 0, 1440, 900}, {2, 0, 0, 1512.5, 982}};
  uint32_t count = 0;
  ASSERT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 2u);
  std::vector<CGDirectDisplayID> ids(4, 0);
  ASSERT_EQ(CGGetActiveDisplayList(4, ids.data(), &count), kCGErrorSuccess);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ids[0], 5u);
  EXPECT_EQ(ids[1], 2u);
  ASSERT_EQ(CGGetActiveDisplayList(1, ids.data(), &count), kCGErrorSuccess);
  EXPECT_EQ(count, 1u) << "a short buffer takes the first displays";

  const CGRect right = CGDisplayBounds(2);
  EXPECT_EQ(right.size.width, 1512.5);
  EXPECT_EQ(CGDisplayBounds(5).origin.x, -1440);
  // An id that is not listed gets a zero-size rect rather than an error.
  const CGRect unknown = CGDisplayBounds(99);
  EXPECT_EQ(unknown.size.width, 0);
  EXPECT_EQ(unknown.size.height, 0);
  // Three list calls were made, and the CGDisplayBounds calls are not counted here.
  EXPECT_EQ(call_counts().display_list, 3u);
}

// Faults{} clears every flag between cases. display_list makes the call return an error, while
// display_count_zero still succeeds but reports 0 displays, even with two displays present and a
// one-slot buffer offered.
TEST_F(StandinSystemServices, DisplayListFaults) {
  uint32_t count = 7;
  desktop().faults.display_list = true;
  EXPECT_NE(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
  desktop().faults = Faults{};
  desktop().faults.display_count_zero = true;
  CGDirectDisplayID id = 0;
  ASSERT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(CGGetActiveDisplayList(1, &id, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 0u);
  // With no fault set, an empty display list yields the same 0 through the normal path.
  desktop().displays.clear();
  desktop().faults = Faults{};
  ASSERT_EQ(CGGetActiveDisplayList(0, nullptr, &count), kCGErrorSuccess);
  EXPECT_EQ(count, 0u) << "a desktop without displays";
}

TEST_F(StandinSystemServices, SessionDictionaryForms) {
  const auto copy = [] { return CFRef<CFDictionaryRef>::adopt(CGSessionCopyCurrentDictionary()); };
  // Keys are adopted so that TearDown's object count balances.
  auto locked_key = CFRef<CFStringRef>::adopt(make_string("CGSSessionScreenIsLocked"));
  auto console_key = CFRef<CFStringRef>::adopt(make_string("kCGSSessionOnConsoleKey"));

  // A missing session and a session_copy fault both give NULL, while a default SessionState gives
  // an empty dictionary.
  desktop().session = std::nullopt;
  EXPECT_FALSE(copy()) << "no session: NULL";
  desktop().session = SessionState{};
  desktop().faults.session_copy = true;
  EXPECT_FALSE(copy()) << "fault: NULL";
  desktop().faults.session_copy = false;

  {
    auto session = copy();
    ASSERT_TRUE(session);
    EXPECT_EQ(CFDictionaryGetCount(session.get()), 0) << "keys appear only when given";
  }
  // A bool locked flag becomes kCFBooleanTrue, and an on-console value of int64 0 becomes a
  // CFNumber that reads back as 0.
  desktop().session = SessionState{true, int64_t{0}};
  {
    auto session = copy();
    EXPECT_EQ(CFDictionaryGetValue(session.get(), locked_key.get()), kCFBooleanTrue);
    auto on_console = static_cast<CFNumberRef>(CFDictionaryGetValue(session.get(), console_key.get()));
    ASSERT_NE(on_console, nullptr);
    int64_t value = -1;
    EXPECT_TRUE(CFNumberGetValue(on_console, kCFNumberSInt64Type, &value));
    EXPECT_EQ(value, 0);
  }
  // A number as the locked flag is kept as a float CFNumber, and a nullopt on-console value leaves
  // that key out, so the count is 1.
  desktop().session = SessionState{1.5, std::nullopt};
  {
    auto session = copy();
    EXPECT_EQ(CFDictionaryGetCount(session.get()), 1);
    auto locked = static_cast<CFNumberRef>(CFDictionaryGetValue(session.get(), locked_key.get()));
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(CFNumberIsFloatType(locked));
  }
}

TEST_F(StandinSystemServices, ProcessInfoFromTheDesktopThenTheLiveSystem) {
  // The third field is the start time in microseconds: 1700000100123456 splits into 1700000100
  // seconds and 123456 microseconds.
  desktop().processes = {{600, 1, 1700000100123456}};
  proc_bsdinfo info{};
  ASSERT_EQ(proc_pidinfo(600, PROC_PIDTBSDINFO, 0, &info, sizeof info), 136);
  EXPECT_EQ(info.pbi_pid, 600u);
  EXPECT_EQ(info.pbi_ppid, 1u);
  EXPECT_EQ(info.pbi_start_tvsec, 1700000100u);
  EXPECT_EQ(info.pbi_start_tvusec, 123456u);

  // Not listed: the live process table answers, the same way each time.
  proc_bsdinfo live{}, again{};
  ASSERT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &live, sizeof live), 136);
  ASSERT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &again, sizeof again), 136);
  EXPECT_EQ(live.pbi_pid, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(live.pbi_ppid, static_cast<uint32_t>(getppid()));
  EXPECT_LT(live.pbi_start_tvusec, 1000000u);
  EXPECT_EQ(live.pbi_start_tvsec, again.pbi_start_tvsec);
  EXPECT_EQ(live.pbi_start_tvusec, again.pbi_start_tvusec);
  const auto now = static_cast<uint64_t>(std::time(nullptr));
  EXPECT_LE(live.pbi_start_tvsec, now);
  EXPECT_GT(live.pbi_start_tvsec, now - 86400 * 365) << "this test started recently";

  // The desktop's entry wins over the live one for the same pid.
  desktop().processes.push_back({getpid(), 77, 5000000});
  ASSERT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &info, sizeof info), 136);
  EXPECT_EQ(info.pbi_ppid, 77u);
  EXPECT_EQ(info.pbi_start_tvsec, 5u);

  // An unknown flavor, a buffer under 136 bytes, a negative pid and an absent pid each return 0.
  EXPECT_EQ(proc_pidinfo(600, PROC_PIDTBSDINFO + 1, 0, &info, sizeof info), 0) << "other flavors";
  EXPECT_EQ(proc_pidinfo(600, PROC_PIDTBSDINFO, 0, &info, 100), 0) << "a short buffer";
  EXPECT_EQ(proc_pidinfo(-3, PROC_PIDTBSDINFO, 0, &info, sizeof info), 0);
  EXPECT_EQ(proc_pidinfo(0x7ffffff0, PROC_PIDTBSDINFO, 0, &info, sizeof info), 0) << "no such pid";
  // The count is 8 because every call counts, failing ones included: 1 + 2 + 1 + 4.
  EXPECT_EQ(call_counts().proc_pidinfo, 8u);
}

// The kernel's process record answers for every process, another user's too, where
// proc_pidinfo refuses; its failures are those of a Mac, a missing process among them.
TEST_F(StandinSystemServices, KernelProcessRecordOfAnyUser) {
  // The fourth field marks 601 as another user's process, so proc_pidinfo refuses it with EPERM
  // while sysctl still answers.
  desktop().processes = {{600, 1, 1700000100123456}, {601, 600, 1700000200654321, true}};
  proc_bsdinfo info{};
  errno = 0;
  EXPECT_EQ(proc_pidinfo(601, PROC_PIDTBSDINFO, 0, &info, sizeof info), 0);
  EXPECT_EQ(errno, EPERM);

  // This is the four-level name CTL_KERN, KERN_PROC, KERN_PROC_PID, pid.
  const auto ask = [](int pid, void* buffer, size_t* length) {
    int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
    return sysctl(name, 4, buffer, length, nullptr, 0);
  };
  kinfo_proc record{};
  size_t length = sizeof record;
  ASSERT_EQ(ask(601, &record, &length), 0);
  EXPECT_EQ(length, sizeof record);
  EXPECT_EQ(record.kp_proc.p_pid, 601);
  EXPECT_EQ(record.kp_eproc.e_ppid, 600);
  EXPECT_EQ(record.kp_proc.p_starttime.tv_sec, 1700000200);
  EXPECT_EQ(record.kp_proc.p_starttime.tv_usec, 654321);

  // Not listed: the live process table, as for proc_pidinfo.
  length = sizeof record;
  ASSERT_EQ(ask(getpid(), &record, &length), 0);
  EXPECT_EQ(length, sizeof record);
  EXPECT_EQ(record.kp_eproc.e_ppid, getppid());

  // No such process: success with nothing in it.
  length = sizeof record;
  // An absent pid succeeds with length set to 0, so callers must check length, not just the return
  // value.
  EXPECT_EQ(ask(0x7ffffff0, &record, &length), 0);
  EXPECT_EQ(length, 0u);
  // The size a record needs.
  length = 0;
  // A null buffer turns the call into a size query: the record size is written to length.
  EXPECT_EQ(ask(600, nullptr, &length), 0);
  EXPECT_EQ(length, sizeof record);

  // Each case must return -1 and set errno to the listed value. The name is given by level, so the
  // pid level can be dropped or the second level changed.
  struct Failure {
    const char* what;
    std::vector<int> name;
    size_t length;
    bool new_value;
    int error;
  };
  // value is passed as a new value only in the "a new value" case.
  int value = 1;
  for (const Failure& f : {
           Failure{"a short buffer", {CTL_KERN, KERN_PROC, KERN_PROC_PID, 600}, sizeof record - 1,
                   false, ENOMEM},
           Failure{"a new value", {CTL_KERN, KERN_PROC, KERN_PROC_PID, 600}, sizeof record, true,
                   EPERM},
           Failure{"no pid level", {CTL_KERN, KERN_PROC, KERN_PROC_PID}, sizeof record, false,
                   EINVAL},
           Failure{"another name", {CTL_KERN, KERN_PROC + 1, KERN_PROC_PID, 600}, sizeof record,
                   false, ENOENT},
       }) {
    // The name is copied because sysctl takes a non-const int pointer.
    std::vector<int> name = f.name;
    length = f.length;
    errno = 0;
    EXPECT_EQ(sysctl(name.data(), static_cast<unsigned int>(name.size()), &record, &length,
                     f.new_value ? &value : nullptr, f.new_value ? sizeof value : 0),
              -1)
        << f.what;
    EXPECT_EQ(errno, f.error) << f.what;
  }

  // The process_sysctl fault fails with EPERM even for a listed pid.
  desktop().faults.process_sysctl = true;
  length = sizeof record;
  errno = 0;
  EXPECT_EQ(ask(601, &record, &length), -1);
  EXPECT_EQ(errno, EPERM);
  // The count is 9 because each sysctl counts: four asks, four failures and the faulted ask.
  EXPECT_EQ(call_counts().sysctl, 9u);
}

// Two 32-byte draws must differ, and the random_bytes fault makes the call report kCCRNGFailure.
TEST_F(StandinSystemServices, RandomBytes) {
  unsigned char a[32] = {}, b[32] = {};
  ASSERT_EQ(CCRandomGenerateBytes(a, sizeof a), kCCSuccess);
  ASSERT_EQ(CCRandomGenerateBytes(b, sizeof b), kCCSuccess);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  desktop().faults.random_bytes = true;
  EXPECT_EQ(CCRandomGenerateBytes(a, sizeof a), kCCRNGFailure);
}

}  // namespace
