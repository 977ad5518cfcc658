/*
 * Parses quillfern's arguments. parse_command_line walks them as name/value pairs and passes the
 * --host-pid value to parse_pid. parse_pid first requires valid UTF-8 through is_valid_utf8, then
 * a plain decimal number.
 */
#include "session/command_line.h"

namespace qf {
namespace {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      i += 1;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // Two-byte overlong forms never reach this check, because leads 0xC0 and 0xC1 are refused
    // above.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<uint32_t> parse_pid(std::string_view value) {
  if (!is_valid_utf8(value)) return std::nullopt;
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
    // Checked after every digit, so the uint64_t never overflows. Leading zeros add nothing, so
    // "0002" gives 2.
    if (number > UINT32_MAX) return std::nullopt;
  }
  if (number < 2) return std::nullopt;
  return static_cast<uint32_t>(number);
}

}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string_view>& arguments) {
  // "--version" is honoured only as the sole argument; anywhere else it fails as an unknown name.
  if (arguments.size() == 1 && arguments[0] == "--version") return CommandLine{true, 0, {}};
  CommandLine command;
  std::optional<uint32_t> host_pid;
  // Options come in pairs, each name once.
  if (arguments.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string_view name = arguments[i];
    const std::string_view value = arguments[i + 1];
    // A second --host-pid or --log-file fails its test here and falls to the refusal, as does an
    // empty log path.
    if (name == "--host-pid" && !host_pid) {
      host_pid = parse_pid(value);
      if (!host_pid) return std::nullopt;
    } else if (name == "--log-file" && !command.log_file && !value.empty()) {
      command.log_file = std::string(value);
    } else {
      return std::nullopt;
    }
  }
  // An empty argument list, or one with only --log-file, ends here.
  if (!host_pid) return std::nullopt;
  command.host_pid = *host_pid;
  return command;
}

}  // namespace qf
