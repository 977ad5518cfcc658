// Internal to the stand-in: how the uptime clock follows the desktop's clock_advance_ms.
// The clock adds each rise of that value to its offset and ignores falls, so that time never
// goes back whatever a desktop file says.
#pragma once

namespace standin {

// After reset_desktop: the new desktop's clock_advance_ms (0) becomes the base that later
// rises are measured from. The offset already gained is kept.
void forget_clock_advance();

}  // namespace standin
