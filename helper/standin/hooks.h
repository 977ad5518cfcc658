// Internal services of the desktop core for the other stand-in sources: re-reading the
// desktop file before a platform call, and running the test hooks. Not for product code or
// tests (they use desktop.h).
#pragma once

#include <string>

#include "standin/desktop.h"

namespace standin {

// Re-reads QUILLFERN_STANDIN_DESKTOP when its inode, size or modification time changed since
// the last look. A file that cannot be read or parsed leaves the desktop as it is. Every
// platform call of the stand-in starts with this.
void refresh_desktop_from_file();

// Runs the action hook of desktop.h, if one is set, after an action or an attribute write.
void run_action_hook(const ElementPtr& element, const std::string& name);

// Runs the post hook of desktop.h, if one is set, after an event is posted and logged.
void run_post_hook(const PostedEvent& event);

// One read of the pointer location (CGEventCreate): a move still on its way lands once
// pointer_lag_reads reads have passed.
void note_pointer_read();

}  // namespace standin
