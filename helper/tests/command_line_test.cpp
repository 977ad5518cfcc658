#include "session/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace qf {
namespace {

struct Case {
  std::vector<std::string_view> arguments;
  std::optional<uint32_t> expected;
};

TEST(CommandLine, AcceptsOnlyHostPidWithADecimalPidOfTwoOrMore) {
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
    std::string shown;
    for (std::string_view a : c.arguments) {
      shown += '[';
      shown += a;
      shown += ']';
    }
    EXPECT_EQ(parse_host_pid(c.arguments), c.expected) << shown;
  }
}

}  // namespace
}  // namespace qf
