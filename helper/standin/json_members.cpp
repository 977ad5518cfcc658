// The checks behind every value of the desktop file. Integers must be JSON integers (1.0 is
// refused where a count or an id is wanted), in range for the field they fill.
#include "standin/json_members.h"

#include <limits>
#include <stdexcept>

namespace standin::json_members {

// Every refusal has the form "desktop: PATH: PROBLEM". An empty path, meaning the top-level
// object, reads as "top level".
void refuse(const std::string& path, const std::string& problem) {
  throw std::invalid_argument("desktop: " + (path.empty() ? std::string("top level") : path) +
                              ": " + problem);
}

// A non-object is refused at once, so take and finish can assume an object. object_ is a
// reference, so the JSON must outlive this Members.
Members::Members(const nlohmann::json& object, std::string path)
    : object_(object), path_(std::move(path)) {
  if (!object_.is_object()) refuse(path_, "expected an object");
}

// The name is recorded as seen only when it is present. A repeated take returns the same value
// again.
const nlohmann::json* Members::take(const char* name) {
  auto it = object_.find(name);
  if (it == object_.end()) return nullptr;
  taken_.insert(name);
  return &*it;
}

// Refuses the first member, in the object's iteration order, that no take() asked for.
void Members::finish() const {
  for (const auto& [name, value] : object_.items()) {
    if (taken_.count(name) == 0) refuse(path_, "unknown member \"" + name + "\"");
  }
}

// At the top level the name stands alone, giving "apps" rather than ".apps".
std::string Members::path_of(const std::string& name) const {
  return path_.empty() ? name : path_ + "." + name;
}

std::string index_path(const std::string& path, size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

bool read_bool(const nlohmann::json& value, const std::string& path) {
  if (!value.is_boolean()) refuse(path, "expected true or false");
  return value.get<bool>();
}

std::string read_string(const nlohmann::json& value, const std::string& path) {
  if (!value.is_string()) refuse(path, "expected a string");
  return value.get<std::string>();
}

double read_double(const nlohmann::json& value, const std::string& path) {
  if (!value.is_number()) refuse(path, "expected a number");
  return value.get<double>();
}

// Unsigned values above INT64_MAX are refused before get<int64_t>, which would wrap them to
// negative numbers. For example, 18446744073709551615 is refused rather than read as -1. A float
// such as 1.0 fails the first check.
int64_t read_integer(const nlohmann::json& value, const std::string& path, int64_t min,
                     int64_t max) {
  const std::string range = "expected an integer from " + std::to_string(min) + " to " +
                            std::to_string(max);
  if (!value.is_number_integer()) refuse(path, range);
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    refuse(path, range);
  }
  const auto n = value.get<int64_t>();
  if (n < min || n > max) refuse(path, range);
  return n;
}

// The sign is checked only for values not stored as unsigned, so -1 and 1.0 are refused and 0 is
// accepted.
uint64_t read_unsigned(const nlohmann::json& value, const std::string& path) {
  if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<int64_t>() < 0)) {
    refuse(path, "expected a non-negative integer");
  }
  return value.get<uint64_t>();
}

const nlohmann::json& read_array(const nlohmann::json& value, const std::string& path) {
  if (!value.is_array()) refuse(path, "expected an array");
  return value;
}

// The narrowing cast cannot change the value, because read_integer has already enforced the int32
// range.
int32_t read_int32(const nlohmann::json& value, const std::string& path) {
  return static_cast<int32_t>(read_integer(value, path, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

// The range 0 to UINT32_MAX makes the cast exact, and -1 is refused.
uint32_t read_uint32(const nlohmann::json& value, const std::string& path) {
  return static_cast<uint32_t>(read_integer(value, path, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace standin::json_members
