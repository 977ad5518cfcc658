// Strict reading of the desktop file's JSON: every value is checked for its type and range,
// every object for members it does not know, and a refusal names the place and the problem
// ("desktop: apps[0].windows[1].number: expected an unsigned 32-bit integer"). Refusals are
// std::invalid_argument, caught by whoever loads the file.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace standin::json_members {

[[noreturn]] void refuse(const std::string& path, const std::string& problem);

// The members of one JSON object, taken one by one; finish() refuses any left untaken.
class Members {
 public:
  Members(const nlohmann::json& object, std::string path);
  // The member's value, or nullptr when it is absent.
  const nlohmann::json* take(const char* name);
  void finish() const;
  std::string path_of(const std::string& name) const;

 private:
  const nlohmann::json& object_;
  std::string path_;
  std::set<std::string> taken_;
};

bool read_bool(const nlohmann::json& value, const std::string& path);
std::string read_string(const nlohmann::json& value, const std::string& path);
double read_double(const nlohmann::json& value, const std::string& path);
int64_t read_integer(const nlohmann::json& value, const std::string& path, int64_t min, int64_t max);
uint64_t read_unsigned(const nlohmann::json& value, const std::string& path);
const nlohmann::json& read_array(const nlohmann::json& value, const std::string& path);

int32_t read_int32(const nlohmann::json& value, const std::string& path);
uint32_t read_uint32(const nlohmann::json& value, const std::string& path);

std::string index_path(const std::string& path, size_t index);

}  // namespace standin::json_members
