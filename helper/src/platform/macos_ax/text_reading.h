// Element text reading: the readable text of a snapshot node's element and everything inside
// it, as lines. Table rows and menu items become one line with their cells joined by " | ",
// runs of inline text (static texts, also inside untitled groups) become one line, a leaf
// gives its own title, value and description, and a line that repeats the one before it is
// dropped. Nothing inside a sensitive element is read: the element and its ancestors up to
// its application are checked before the read and again after it, and an ancestry that cannot
// be read that far counts as sensitive. A read stops at its byte budget
// or after 20000 elements and then reports what it has, marked truncated.
#pragma once

#include <cstdint>
#include <string>

#include "platform/macos_ax/node_locator.h"
#include "protocol/desktop_records.h"
#include "protocol/host_identity.h"
#include "protocol/result.h"

namespace qf {

struct TextRead {
  uint32_t ref = 0;
  std::string role;  // the locator's role
  std::string text;  // the lines joined with "\n"; at most max_bytes - 1 bytes
  bool truncated = false;
  uint32_t nodes_visited = 0;
};

// target_not_foreground, host_denied, a11y_action_failed, a11y_element_stale,
// a11y_element_ambiguous (finding the element), a11y_unavailable (sensitive, before or after).
Result<TextRead> read_element_text(const HostIdentity& host, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes);

}  // namespace qf
