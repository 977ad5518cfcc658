/*
 * Table-driven tests of parse_command_line: each case pairs an argument list with the expected
 * result, nullopt meaning the list is refused. The first table pins what a --host-pid value may
 * be; the second pins how --log-file and --version combine with it and with each other.
 */
#include "session/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qf {
namespace {

// expected holds the parsed host pid, or nullopt when the list must be refused.
struct Case {
  std::vector<std::string_view> arguments;
  std::optional<uint32_t> expected;
};

TEST(CommandLine, AcceptsOnlyHostPidWithADecimalPidOfTwoOrMore) {
  // Accepted: decimal digits with at most one leading plus and any leading zeros, from 2 up to
  // 4294967295, the largest uint32_t; 4294967296 is one past it, so it is refused, as are 1, 0, a
  // minus, whitespace, a missing value and any further argument.
  const std::vector<Case> cases = {
      {{"--host-pid", "4242"}, 4242},
      {{"--host-pid", "+4242"}, 4242},
      {{"--host-pid", "0004242"}, 4242},
      {{"--host-pid", "2"}, 2},
      {{"--host-pid", "4294967295"}, 4294967295u},
      {{"--host-pid", "1"}, std::nullopt},
      {{"--host-pid", "0"}, std::nullopt},
      {{"--host-pid", "-5"}, std::nullopt},
      {{"--host-pid", "4294967296"}, std::nullopt},
      {{"--host-pid", "99999999999999999999999"}, std::nullopt},
      {{"--host-pid", "12ab"}, std::nullopt},
      {{"--host-pid", ""}, std::nullopt},
      {{"--host-pid", "+"}, std::nullopt},
      {{"--host-pid", "++4"}, std::nullopt},
      {{"--host-pid", " 42"}, std::nullopt},
      {{"--host-pid", "42 "}, std::nullopt},
      {{"--host-pid", "\xff"}, std::nullopt},
      {{"--host-pid"}, std::nullopt},
      {{}, std::nullopt},
      {{"-host-pid", "42"}, std::nullopt},
      {{"--host-pid=42"}, std::nullopt},
      {{"--HOST-PID", "42"}, std::nullopt},
      {{"--host-pid", "42", "extra"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each argument is bracketed so empty or space-padded ones show in failure output, e.g.
    // [--host-pid][ 42].
    std::string shown;
    for (std::string_view a : c.arguments) {
      shown += '[';
      shown += a;
      shown += ']';
    }
    const std::optional<CommandLine> command = parse_command_line(c.arguments);
    // Only host_pid is compared here, with a refusal mapped to nullopt.
    EXPECT_EQ(command ? std::optional(command->host_pid) : std::nullopt, c.expected) << shown;
    if (command) {
      // A host pid alone must leave version off and no log file set.
      EXPECT_FALSE(command->version || command->log_file) << shown;
    }
  }
}

struct OptionCase {
  std::vector<std::string_view> arguments;
  std::optional<CommandLine> expected;
};

TEST(CommandLine, TakesALogFileInEitherOrderAndVersionOnlyAlone) {
  // Fields in order are version, host_pid, log_file: --version alone gives host_pid 0; a log file
  // value may look like a flag but must be non-empty and given once, and the host pid rule still
  // applies.
  const std::vector<OptionCase> cases = {
      {{"--host-pid", "42", "--log-file", "/tmp/q.log"}, CommandLine{false, 42, "/tmp/q.log"}},
      {{"--log-file", "rel/q.log", "--host-pid", "42"}, CommandLine{false, 42, "rel/q.log"}},
      {{"--host-pid", "42", "--log-file", "--host-pid"}, CommandLine{false, 42, "--host-pid"}},
      {{"--version"}, CommandLine{true, 0, std::nullopt}},
      {{"--host-pid", "42", "--log-file"}, std::nullopt},
      {{"--host-pid", "42", "--log-file", ""}, std::nullopt},
      {{"--log-file", "a", "--log-file", "b", "--host-pid", "42"}, std::nullopt},
      {{"--host-pid", "42", "--host-pid", "43"}, std::nullopt},
      {{"--log-file", "a"}, std::nullopt},
      {{"--log-file", "a", "--host-pid", "1"}, std::nullopt},
      {{"--log-file=a", "--host-pid", "42"}, std::nullopt},
      {{"--version", "--host-pid", "42"}, std::nullopt},
      {{"--host-pid", "42", "--version"}, std::nullopt},
      {{"--version", "x"}, std::nullopt},
      {{"-version"}, std::nullopt},
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    for (std::string_view a : c.arguments) shown += "[" + std::string(a) + "]";
    EXPECT_EQ(parse_command_line(c.arguments), c.expected) << shown;
  }
}

}  // namespace
}  // namespace qf
