// Element text reading on the Mac (read_element_text of platform/accessibility.h): the
// readable text of a snapshot node's element and everything inside it, as lines. Table rows
// and menu items become one line with their cells joined by " | ", runs of inline text
// (static texts, also inside untitled groups) become one line, a leaf gives its own title,
// value and description, and a line that repeats the one before it is dropped. Nothing inside
// a sensitive element is read: the element and its ancestors up to its application are
// checked before the read and again after it, and an ancestry that cannot be read that far
// counts as sensitive. A read stops at its byte budget or after 20000 elements and then
// reports what it has, marked truncated.
#pragma once

#include "platform/accessibility.h"
