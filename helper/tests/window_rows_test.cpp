// Window rows and the window registry: SipHash-1-3 identifiers, the list limits and text cuts,
// the 512-entry ring and its 60-second expiry, and matching requests against current windows.
#include "windows/window_rows.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qf {

// gtest looks up this overload, so ErrorCode values in failure messages print as their wire
// strings instead of as integers.
void PrintTo(ErrorCode code, std::ostream* os) { *os << wire_string(code); }

namespace {

// The key of the published vectors: bytes 00 01 02 ... 0f.
constexpr uint64_t kK0 = 0x0706050403020100ULL;
constexpr uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

// The value is written as eight little-endian bytes, lowest first. For example, 1 becomes 01
// followed by seven zero bytes. The counter messages and the window ids below use this form.
std::string le_bytes(uint64_t value) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// Each non-comment line holds a section name, a number n and the expected hash in hex. The "bytes"
// lines hash the first n bytes of the run 0, 1, 2, … The "counter" lines hash n as eight
// little-endian bytes.
TEST(SipHash13, MatchesTheVectors) {
  std::ifstream in(std::string(QF_TESTDATA_DIR) + "/siphash13-vectors.txt");
  ASSERT_TRUE(in.good());
  std::string message_bytes;
  for (int i = 0; i < 64; ++i) message_bytes.push_back(static_cast<char>(i));
  int checked = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string section, hex;
    uint64_t n = 0;
    // A line that does not parse fails the test instead of being skipped.
    ASSERT_TRUE(fields >> section >> n >> hex) << line;
    const uint64_t expected = std::stoull(hex, nullptr, 16);
    std::string message;
    uint64_t k0 = kK0, k1 = kK1;
    if (section == "bytes") {
      message = message_bytes.substr(0, n);
    } else if (section == "counter") {
      message = le_bytes(n);
    } else if (section == "zerokey-counter") {
      message = le_bytes(n);
      k0 = k1 = 0;
    } else {
      // FAIL() returns from the test, so an unknown section never reaches the hash with an empty
      // message.
      FAIL() << "unknown section: " << line;
    }
    EXPECT_EQ(siphash13(k0, k1, message.data(), message.size()), expected) << line;
    ++checked;
  }
  // The exact line count catches a truncated file or lines that were silently skipped.
  EXPECT_EQ(checked, 64 + 10 + 3);
}

// Only the number, title and pid vary. The native number equals the window number, and the bounds
// start at a negative x.
WindowCandidate candidate(uint64_t number, std::optional<std::string> title = "Window",
                          std::optional<int32_t> pid = 500) {
  WindowCandidate c;
  c.title = std::move(title);
  c.app_name = "App";
  c.pid = pid;
  c.window_number = number;
  c.native_window_number = number;
  c.owner_start_us = 1700000000000000ULL;
  c.bounds = {-10, 20, 800, 600};
  return c;
}

// The numbers start at 100, so every generated candidate has a distinct native number well above
// 1. A native number of 1 makes a candidate ineligible.
std::vector<WindowCandidate> candidates(std::size_t count) {
  std::vector<WindowCandidate> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(candidate(100 + i));
  return out;
}

// Fixed keys make every window id reproducible through id_for_counter.
WindowRegistry registry_with_vector_keys() {
  WindowRegistry registry;
  registry.keys = {kK0, kK1};
  return registry;
}

// An id is "window_" plus 16 lowercase hex digits of SipHash-1-3 over the counter's eight
// little-endian bytes. That is 23 characters, which fits the 32-byte buffer with its terminator.
std::string id_for_counter(uint64_t counter) {
  const std::string message = le_bytes(counter);
  char text[32];
  std::snprintf(text, sizeof text, "window_%016" PRIx64,
                siphash13(kK0, kK1, message.data(), message.size()));
  return text;
}

TEST(WindowRowJson, SortedKeysAndOptionalMembers) {
  WindowRow row;
  row.window_id = "window_00000000000000ff";
  row.native_window_id = "4242";
  row.pid = 77;
  row.app_name = "Mail";
  row.title = "Inbox \"1\"";
  row.bounds = {-1440, 0, 1440, 900};
  row.frontmost = true;
  // The keys come out in sorted order, the quote inside the title is escaped, and minimized is
  // written even though it was never set.
  EXPECT_EQ(window_row_json(row).dump(),
            R"({"app_name":"Mail","bounds":[-1440,0,1440,900],"frontmost":true,)"
            R"("minimized":false,"native_window_id":"4242","pid":77,"title":"Inbox \"1\"",)"
            R"("window_id":"window_00000000000000ff"})");
  // Optional members that have no value are left out entirely, not written as null. Bounds,
  // frontmost, minimized and both ids stay.
  row.pid.reset();
  row.app_name.reset();
  row.title.reset();
  row.minimized = true;
  EXPECT_EQ(window_row_json(row).dump(),
            R"({"bounds":[-1440,0,1440,900],"frontmost":true,"minimized":true,)"
            R"("native_window_id":"4242","window_id":"window_00000000000000ff"})");
}

// On a fresh registry the first id comes from counter 1. The entry expires at now + 60000, so 1000
// gives 61000.
TEST(BuildWindowRows, RowsCopyTheCandidateAndIdsComeFromTheCounter) {
  WindowRegistry registry = registry_with_vector_keys();
  WindowCandidate c = candidate(4242);
  // The largest uint64 appears in full as a decimal string.
  c.native_window_number = 18446744073709551615u;
  c.frontmost = true;
  WindowListResult list = build_window_rows(registry, {c}, 1000);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_FALSE(list.truncated);
  const WindowRow& row = list.rows[0];
  EXPECT_EQ(row.window_id, "window_32c5ea5ce472f19b");  // counter 1 of the vectors
  EXPECT_EQ(row.window_id, id_for_counter(1));
  EXPECT_EQ(row.native_window_id, "18446744073709551615");
  EXPECT_EQ(row.pid, 500);
  EXPECT_EQ(row.app_name, "App");
  EXPECT_EQ(row.title, "Window");
  EXPECT_EQ(row.bounds, (WindowBounds{-10, 20, 800, 600}));
  EXPECT_TRUE(row.frontmost);
  EXPECT_FALSE(row.minimized);
  ASSERT_EQ(registry.entries.size(), 1u);
  EXPECT_EQ(registry.entries[0].window_id, row.window_id);
  EXPECT_EQ(registry.entries[0].expires_ms, 61000u);
}

// Candidates 0 to 2 are stale, host-owned and numbered 1, so only 103 and 104 become rows. The
// counter advances just twice.
TEST(BuildWindowRows, SkipsIneligibleCandidatesWithoutSpendingIds) {
  WindowRegistry registry = registry_with_vector_keys();
  std::vector<WindowCandidate> list = candidates(5);
  list[0].stale = true;
  list[1].host_owned = true;
  list[2].native_window_number = 1;
  WindowListResult result = build_window_rows(registry, list, 0);
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0].native_window_id, "103");
  EXPECT_EQ(result.rows[0].window_id, id_for_counter(1));
  EXPECT_EQ(result.rows[1].window_id, id_for_counter(2));
  EXPECT_EQ(registry.counter, 2u);
}

// There are 128 rows and 128 registry entries, but the counter reaches 129. The 129th candidate
// drew an id before the row limit turned it away.
TEST(BuildWindowRows, AtMost128Rows) {
  WindowRegistry registry = registry_with_vector_keys();
  WindowListResult result = build_window_rows(registry, candidates(200), 0);
  EXPECT_EQ(result.rows.size(), 128u);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(registry.entries.size(), 128u);
  EXPECT_EQ(registry.counter, 129u);  // the candidate that stopped the list spent one too

  WindowRegistry exact = registry_with_vector_keys();
  // The limit is inclusive: exactly 128 candidates give no truncation.
  EXPECT_FALSE(build_window_rows(exact, candidates(128), 0).truncated);
}

// Each title is exactly 1024 bytes and each app name exactly 256, so nothing is cut. The native
// ids 100 to 199 all have three digits, so every row serializes to the same size. The expected
// count is the floor of (49152 − 128) / (row_size + 1).
TEST(BuildWindowRows, RunningSizeStaysWithin49152Bytes) {
  WindowRegistry registry = registry_with_vector_keys();
  std::vector<WindowCandidate> big = candidates(100);
  for (WindowCandidate& c : big) {
    c.title = std::string(1024, 't');
    c.app_name = std::string(256, 'a');
  }
  WindowListResult result = build_window_rows(registry, big, 0);
  ASSERT_FALSE(result.rows.empty());
  const std::size_t row_size = window_row_json(result.rows[0]).dump().size();
  EXPECT_EQ(result.rows.size(), (49152 - 128) / (row_size + 1));
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(registry.entries.size(), result.rows.size());
}

// A 2000-byte title is cut to 1024 bytes plus the ellipsis, and even a single cut row sets
// truncated. The registry keeps the whole title, so a lookup returns the uncut candidate.
TEST(BuildWindowRows, CutsLongTextsAndKeepsThemWholeInTheRegistry) {
  const std::string ellipsis = "\xE2\x80\xA6";
  WindowRegistry registry = registry_with_vector_keys();
  WindowCandidate c = candidate(10, std::string(2000, 'x'));
  WindowListResult result = build_window_rows(registry, {c}, 0);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].title, std::string(1024, 'x') + ellipsis);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(registry.entries[0].candidate.title, std::string(2000, 'x'));

  // Byte 1024 inside a two-byte character: the cut comes before it.
  c.title = std::string(1023, 'x') + "\xC3\xA9";
  // 1023 bytes plus a two-byte character end at byte 1025, past the 1024 limit, so the whole
  // character is dropped.
  result = build_window_rows(registry, {c}, 0);
  EXPECT_EQ(result.rows[0].title, std::string(1023, 'x') + ellipsis);
  EXPECT_TRUE(result.truncated);

  // Exactly at the limits: whole, not truncated.
  c.title = std::string(1022, 'x') + "\xC3\xA9";
  c.app_name = std::string(256, 'a');
  result = build_window_rows(registry, {c}, 0);
  EXPECT_EQ(result.rows[0].title, c.title);
  EXPECT_EQ(result.rows[0].app_name, c.app_name);
  EXPECT_FALSE(result.truncated);

  c.app_name = std::string(257, 'a');
  result = build_window_rows(registry, {c}, 0);
  EXPECT_EQ(result.rows[0].app_name, std::string(256, 'a') + ellipsis);
  EXPECT_TRUE(result.truncated);
}

// The same candidate listed twice gets two different ids. An id is valid while now is below its
// expiry. The first id, listed at 1000, works at 60999 and is stale at 61000. The second, listed
// at 2000, still works at 61999.
TEST(WindowRegistry, IdsStayValidFor60Seconds) {
  WindowRegistry registry = registry_with_vector_keys();
  std::vector<WindowCandidate> list = candidates(1);
  const std::string first = build_window_rows(registry, list, 1000).rows[0].window_id;
  const std::string second = build_window_rows(registry, list, 2000).rows[0].window_id;
  EXPECT_NE(first, second);

  Result<WindowCandidate> found = lookup_window_id(registry, first, 60999);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, list[0]);
  EXPECT_TRUE(lookup_window_id(registry, second, 60999).ok());
  EXPECT_EQ(lookup_window_id(registry, first, 61000).error(), ErrorCode::window_stale);
  EXPECT_TRUE(lookup_window_id(registry, second, 61999).ok());
  EXPECT_EQ(lookup_window_id(registry, "window_0000000000000000", 0).error(),
            ErrorCode::window_stale);
  // A prefix of a real id does not match.
  EXPECT_EQ(lookup_window_id(registry, first.substr(0, 20), 0).error(), ErrorCode::window_stale);

  // A new list purges what has expired.
  build_window_rows(registry, {}, 61500);
  ASSERT_EQ(registry.entries.size(), 1u);
  EXPECT_EQ(registry.entries[0].window_id, second);

  // The expiry saturates instead of wrapping round to the past.
  const uint64_t late = std::numeric_limits<uint64_t>::max() - 10;
  const std::string last = build_window_rows(registry, list, late).rows[0].window_id;
  EXPECT_TRUE(lookup_window_id(registry, last, late + 5).ok());
}

// Time stays at 0, so only the ring size can evict entries. Four lists of 128 fill it exactly, and
// one more entry pushes out ids[0] alone.
TEST(WindowRegistry, RingKeeps512Entries) {
  WindowRegistry registry = registry_with_vector_keys();
  std::vector<std::string> ids;
  for (int list = 0; list < 4; ++list) {
    for (const WindowRow& row : build_window_rows(registry, candidates(128), 0).rows) {
      ids.push_back(row.window_id);
    }
  }
  ASSERT_EQ(registry.entries.size(), 512u);
  EXPECT_TRUE(lookup_window_id(registry, ids[0], 0).ok());

  build_window_rows(registry, candidates(1), 0);  // the 513th
  EXPECT_EQ(registry.entries.size(), 512u);
  EXPECT_EQ(lookup_window_id(registry, ids[0], 0).error(), ErrorCode::window_stale);
  EXPECT_TRUE(lookup_window_id(registry, ids[1], 0).ok());
}

TEST(WindowRowFor, DescribesOneWindowWithAFreshId) {
  WindowRegistry registry = registry_with_vector_keys();
  WindowCandidate c = candidate(10);
  // A single row takes an id from the same counter and is registered, so it can be looked up like
  // a listed one.
  Result<WindowRow> row = window_row_for(registry, c, 0);
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->window_id, id_for_counter(1));
  EXPECT_TRUE(lookup_window_id(registry, row->window_id, 0).ok());

  // The host check comes before the staleness check, and a native number of 1 reports as
  // window_stale.
  c.host_owned = true;
  c.stale = true;
  EXPECT_EQ(window_row_for(registry, c, 0).error(), ErrorCode::host_denied);
  c.host_owned = false;
  EXPECT_EQ(window_row_for(registry, c, 0).error(), ErrorCode::window_stale);
  c.stale = false;
  c.native_window_number = 1;
  EXPECT_EQ(window_row_for(registry, c, 0).error(), ErrorCode::window_stale);
}

// The remembered window is found by native number, pid and owner start time. The title is free to
// change.
TEST(ResolveRememberedWindow, SameWindowSameOwner) {
  const WindowCandidate remembered = candidate(10, "Old title");
  std::vector<WindowCandidate> now = {candidate(9), candidate(10, "New title")};
  Result<WindowCandidate> match = resolve_remembered_window(remembered, now);
  ASSERT_TRUE(match.ok());
  EXPECT_EQ(match->title, "New title");  // a retitled window is still found

  EXPECT_EQ(resolve_remembered_window(remembered, {}).error(), ErrorCode::window_stale);
  struct Case {
    const char* name;
    void (*change)(WindowCandidate&);
    ErrorCode expected;
  };
  // Each case alters one field of the current window. A changed identity or a stale flag gives
  // window_stale. A host-owned window gives host_denied even when it is also stale.
  const std::vector<Case> cases = {
      {"owner restarted", [](WindowCandidate& c) { c.owner_start_us += 1; },
       ErrorCode::window_stale},
      {"other pid", [](WindowCandidate& c) { c.pid = 501; }, ErrorCode::window_stale},
      {"pid missing", [](WindowCandidate& c) { c.pid.reset(); }, ErrorCode::window_stale},
      {"other native number", [](WindowCandidate& c) { c.native_window_number = 11; },
       ErrorCode::window_stale},
      {"host owned", [](WindowCandidate& c) { c.host_owned = true; }, ErrorCode::host_denied},
      {"host owned and stale",
       [](WindowCandidate& c) {
         c.host_owned = true;
         c.stale = true;
       },
       ErrorCode::host_denied},
      {"stale", [](WindowCandidate& c) { c.stale = true; }, ErrorCode::window_stale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WindowCandidate> changed = {candidate(10)};
    c.change(changed[0]);
    EXPECT_EQ(resolve_remembered_window(remembered, changed).error(), c.expected);
  }
  // The first match decides, even when a later one would do.
  std::vector<WindowCandidate> twice = {candidate(10), candidate(10)};
  twice[0].stale = true;
  EXPECT_EQ(resolve_remembered_window(remembered, twice).error(), ErrorCode::window_stale);
}

TEST(CandidateMatches, PidAndTitleFilters) {
  WindowCandidate mail = candidate(10, "Inbox \xE2\x80\x94 Work", 42);
  mail.app_name = "Mail";
  struct Case {
    std::optional<uint32_t> pid;
    std::optional<std::string> title;
    bool matches;
  };
  // The title filter ignores case and surrounding white space and can match the application name.
  // A title that is blank after trimming filters nothing, and zero-width characters inside it are
  // dropped before matching.
  const std::vector<Case> cases = {
      {{}, {}, true},
      {42, {}, true},
      {43, {}, false},
      {{}, "   ", true},  // only spaces: every eligible candidate
      {{}, "\xE3\x80\x80", true},
      {{}, "INBOX", true},
      {{}, " mail ", true},  // by application name
      {42, "work", true},
      {43, "work", false},
      {{}, "Calendar", false},
      {{}, "in\xE2\x80\x8B" "box", true},  // zero-width characters are dropped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidate_matches(mail, c.pid, c.title), c.matches)
        << (c.pid ? std::to_string(*c.pid) : "-") << " [" << c.title.value_or("<none>") << "]";
  }
  // Stale and native-number-1 candidates never match, and a candidate without a pid fails any pid
  // filter. A host-owned candidate still matches; select_candidate is where it is refused.
  WindowCandidate stale = mail;
  stale.stale = true;
  EXPECT_FALSE(candidate_matches(stale, {}, {}));
  WindowCandidate low = mail;
  low.native_window_number = 1;
  EXPECT_FALSE(candidate_matches(low, {}, "   "));
  WindowCandidate no_pid = mail;
  no_pid.pid.reset();
  EXPECT_FALSE(candidate_matches(no_pid, 42, {}));
  WindowCandidate host = mail;
  host.host_owned = true;
  EXPECT_TRUE(candidate_matches(host, 42, "inbox"));
}

// The result is an index into the given list. Two ordinary matches are ambiguous. A host match
// beside one ordinary match yields the ordinary one's position. Host-only matches give
// host_denied, and no matches give activate_not_found.
TEST(SelectCandidate, OneMatchAmbiguityAndHostWindows) {
  WindowCandidate a = candidate(10, "Report", 1);
  WindowCandidate b = candidate(11, "Report (copy)", 2);
  WindowCandidate host = candidate(12, "Report", 3);
  host.host_owned = true;
  WindowCandidate other = candidate(13, "Notes", 4);

  EXPECT_EQ(select_candidate({a, b}, {}, "report").error(), ErrorCode::activate_ambiguous);
  EXPECT_EQ(*select_candidate({host, a}, {}, "report"), 1u);
  EXPECT_EQ(*select_candidate({a, host}, {}, "report"), 0u);
  // The pid 2 filter leaves only b, at index 1.
  EXPECT_EQ(*select_candidate({a, b}, 2u, "report"), 1u);
  EXPECT_EQ(select_candidate({host, other}, {}, "report").error(), ErrorCode::host_denied);
  EXPECT_EQ(select_candidate({other}, {}, "report").error(), ErrorCode::activate_not_found);
  EXPECT_EQ(select_candidate({}, {}, {}).error(), ErrorCode::activate_not_found);
  // A blank title matches all three, so the selection is ambiguous.
  EXPECT_EQ(select_candidate({a, b, other}, {}, "  ").error(), ErrorCode::activate_ambiguous);
}

}  // namespace
}  // namespace qf
