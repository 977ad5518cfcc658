// The stand-in's record: one JSON line per query (with the time limit it was given) and per
// completion, appended to the file named by TOLLBECK_STANDIN_RECORD, so tests can see the
// exact limit and know when a late completion has run. Safe from any thread: each line is
// one append-mode write. Failures to write are ignored; the record never affects an answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tollbeck::standin {

void record_query(const std::optional<std::string>& path, std::uint64_t query,
                  std::chrono::nanoseconds time_limit);
void record_completion(const std::optional<std::string>& path, std::uint64_t query);

}  // namespace tollbeck::standin
