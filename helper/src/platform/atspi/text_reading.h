// Element text reading on AT-SPI (a11y_read), under the Mac's rules: the readable text of an
// element and everything inside it as lines (rows and menu items one line each with their
// cells joined by " | ", runs of static texts joined), within the byte and element budgets.
// Nothing is read inside a sensitive element, nor in an element whose ancestry cannot be read
// up to its application (an ancestor that cannot be read may be the dialog that holds it).
// Texts come from the cache (names, descriptions) and from the Text and Value interfaces of
// the fields that hold them.
#pragma once

#include "platform/accessibility.h"
#include "platform/atspi/engine.h"

namespace qf::atspi {

// The errors of open_target_window and refind_element, a11y_unavailable (sensitive, before
// or after the read).
Result<TextRead> read_element_text(Engine& engine, const WindowKey& target,
                                   const NodeLocator& locator, uint64_t max_bytes);

}  // namespace qf::atspi
