// Reading the command line: first occurrence wins, a flag that is last gives no value, the
// parent pid is a leading decimal integer.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "shim_arguments.h"

namespace perchlet {
namespace {

// Puts a program name in front, since read_shim_arguments never treats argv[0] as a flag.
ShimArguments read(std::vector<const char*> argv) {
  argv.insert(argv.begin(), "perchlet");
  return read_shim_arguments(static_cast<int>(argv.size()), argv.data());
}

TEST(PerchletArguments, ReadsEachValueAfterTheFirstOccurrenceOfItsFlag) {
  // "--socket" and "--host" come twice; the first value of each is kept.
  const ShimArguments arguments = read({"--socket", "/tmp/s", "--space", "7", "--host", "abc",
                                        "--parent-pid", "321", "--socket", "/tmp/other",
                                        "--host", "xyz"});
  EXPECT_EQ(arguments.socket_path, "/tmp/s");
  EXPECT_EQ(arguments.space_id, "7");
  EXPECT_EQ(arguments.host_id, "abc");
  EXPECT_EQ(arguments.parent_pid, 321);
  EXPECT_TRUE(has_required_arguments(arguments));
}

TEST(PerchletArguments, TakesTheNextArgumentEvenWhenItLooksLikeAFlag) {
  const ShimArguments arguments = read({"--space", "--host", "h", "--socket", "s"});
  EXPECT_EQ(arguments.space_id, "--host");
  EXPECT_EQ(arguments.host_id, "h");  // a flag taken as a value still counts as a flag
  EXPECT_EQ(arguments.socket_path, "s");
}

TEST(PerchletArguments, MissingEmptyOrTrailingFlagsLeaveRequiredValuesAbsent) {
  // In order: nothing, no host, an empty host, an empty socket path, a trailing "--space", values
  // without flags, and a flag in the wrong case.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"--socket", "/tmp/s", "--space", "7"},
      {"--socket", "/tmp/s", "--space", "7", "--host", ""},
      {"--socket", "", "--space", "7", "--host", "abc"},
      {"--socket", "/tmp/s", "--host", "abc", "--space"},
      {"/tmp/s", "7", "abc"},
      {"--SOCKET", "/tmp/s", "--space", "7", "--host", "abc"},
  };
  // Every case must fail the required check; the message gives the argument count of the failing
  // case.
  for (const auto& argv : cases) {
    EXPECT_FALSE(has_required_arguments(read(argv))) << "case with " << argv.size() << " args";
  }
}

TEST(PerchletArguments, ParentPidIsTheLeadingDecimalInteger) {
  struct Case {
    std::vector<const char*> argv;
    int pid;
  };
  // Each value follows the platform's string-to-int rules: "0x10" reads only its leading 0, "- 5"
  // has no digit after the sign, and values past the int range saturate at INT_MAX or INT_MIN.
  const std::vector<Case> cases = {
      {{}, 0},
      {{"--parent-pid"}, 0},
      {{"--parent-pid", ""}, 0},
      {{"--parent-pid", "abc"}, 0},
      {{"--parent-pid", "42"}, 42},
      {{"--parent-pid", "  \t42abc"}, 42},
      {{"--parent-pid", "+17"}, 17},
      {{"--parent-pid", "-5"}, -5},
      {{"--parent-pid", "0x10"}, 0},
      {{"--parent-pid", "- 5"}, 0},
      {{"--parent-pid", "007"}, 7},
      {{"--parent-pid", "2147483647"}, INT_MAX},
      {{"--parent-pid", "99999999999999999999"}, INT_MAX},
      {{"--parent-pid", "-2147483648"}, INT_MIN},
      {{"--parent-pid", "-99999999999999999999"}, INT_MIN},
      {{"--parent-pid", "12", "--parent-pid", "34"}, 12},
  };
  for (const Case& c : cases) {
    // The failure message names the argument after the flag, or "(no value)" when there is none.
    EXPECT_EQ(read(c.argv).parent_pid, c.pid)
        << (c.argv.size() > 1 ? c.argv[1] : "(no value)");
  }
}

}  // namespace
}  // namespace perchlet
