// What one request cost in other applications' time and in input: the accessibility calls
// that went out to an application (round trips) and the events posted. Counted where the
// calls and posts are made, always: one addition each, cheaper than asking whether anyone
// reads them. The diagnostic log reads them per request.
#pragma once

#include <cstdint>

namespace qf {

struct RequestCounters {
  uint64_t round_trips = 0;
  uint64_t events_posted = 0;
};

// The process's counters; they only grow (single thread).
inline RequestCounters& request_counters() {
  static RequestCounters counters;
  return counters;
}

inline void count_round_trip() { ++request_counters().round_trips; }
inline void count_event_posted() { ++request_counters().events_posted; }

}  // namespace qf
