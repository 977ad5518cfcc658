/*
 * Translates AT-SPI role numbers, state bits and action names into the host's Mac-style
 * vocabulary. map_role checks the role's range first, then settles text and entry by the
 * multi-line state, then scans kRoleTable, and for any other known role builds a name from the
 * role's AT-SPI name. host_action_name folds press verbs, keeps menu.popup, drops dotted group
 * entries and passes the rest through.
 */
#include "platform/atspi/roles.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cctype>

#include "protocol/unicode_text.h"

namespace qf::atspi {
namespace {

// One table row: the AT-SPI role it matches, the host role, and the subrole, nullptr where the
// role has none.
struct Entry {
  AtspiRole from;
  const char* role;
  const char* subrole;
};

// The table of roles.h, in the same order.
constexpr Entry kRoleTable[] = {
    {ATSPI_ROLE_FRAME, "AXWindow", "AXStandardWindow"},
    {ATSPI_ROLE_WINDOW, "AXWindow", "AXStandardWindow"},
    {ATSPI_ROLE_DIALOG, "AXWindow", "AXDialog"},
    {ATSPI_ROLE_ALERT, "AXWindow", "AXDialog"},
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton", nullptr},
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle"},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox", nullptr},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton", nullptr},
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton"},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", nullptr},
    {ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField"},
    {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor", nullptr},
    {ATSPI_ROLE_SLIDER, "AXSlider", nullptr},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar", nullptr},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator", nullptr},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator", nullptr},
    {ATSPI_ROLE_COMBO_BOX, "AXPopUpButton", nullptr},
    {ATSPI_ROLE_LABEL, "AXStaticText", nullptr},
    {ATSPI_ROLE_STATIC, "AXStaticText", nullptr},
    {ATSPI_ROLE_CAPTION, "AXStaticText", nullptr},
    {ATSPI_ROLE_HEADING, "AXHeading", nullptr},
    {ATSPI_ROLE_IMAGE, "AXImage", nullptr},
    {ATSPI_ROLE_ICON, "AXImage", nullptr},
    {ATSPI_ROLE_LINK, "AXLink", nullptr},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar", nullptr},
    {ATSPI_ROLE_MENU, "AXMenu", nullptr},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu", nullptr},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_TABLE, "AXTable", nullptr},
    {ATSPI_ROLE_TREE_TABLE, "AXTable", nullptr},
    {ATSPI_ROLE_TREE, "AXOutline", nullptr},
    {ATSPI_ROLE_LIST, "AXList", nullptr},
    {ATSPI_ROLE_LIST_BOX, "AXList", nullptr},
    {ATSPI_ROLE_TABLE_ROW, "AXRow", nullptr},
    {ATSPI_ROLE_LIST_ITEM, "AXRow", nullptr},
    {ATSPI_ROLE_TREE_ITEM, "AXRow", "AXOutlineRow"},
    {ATSPI_ROLE_TABLE_CELL, "AXCell", nullptr},
    {ATSPI_ROLE_COLUMN_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_ROW_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_TABLE_ROW_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar", nullptr},
    {ATSPI_ROLE_TOOL_TIP, "AXHelpTag", nullptr},
    {ATSPI_ROLE_PANEL, "AXGroup", nullptr},
    {ATSPI_ROLE_FILLER, "AXGroup", nullptr},
    {ATSPI_ROLE_SECTION, "AXGroup", nullptr},
    {ATSPI_ROLE_GROUPING, "AXGroup", nullptr},
    {ATSPI_ROLE_FORM, "AXGroup", nullptr},
    {ATSPI_ROLE_VIEWPORT, "AXGroup", nullptr},
    {ATSPI_ROLE_UNKNOWN, "AXGroup", nullptr},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea", nullptr},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup", nullptr},
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea", nullptr},
    {ATSPI_ROLE_APPLICATION, "AXApplication", nullptr},
};

// The AT-SPI role name in capitalised words: "status bar" becomes "StatusBar".
std::string capitalised(const char* words) {
  // Separators (space, hyphen, underscore) are dropped and only raise the next letter, and runs of
  // them act as one; other letters keep their case, so "tear-off menu item" gives
  // "TearOffMenuItem".
  std::string out;
  bool start = true;
  for (const char* c = words; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '-' || *c == '_') {
      start = true;
      continue;
    }
    out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    start = false;
  }
  return out;
}

}  // namespace

MappedRole map_role(uint32_t atspi_role, uint64_t states) {
  // Checked before any lookup: ATSPI_ROLE_INVALID or a number at or past ATSPI_ROLE_LAST_DEFINED
  // is AXUnknown and sensitive, so atspi_role_get_name below is only reached with a role in range.
  if (atspi_role == ATSPI_ROLE_INVALID || atspi_role >= ATSPI_ROLE_LAST_DEFINED) {
    return MappedRole{"AXUnknown", std::nullopt, true};
  }
  // Text and entry are not in the table: the ATSPI_STATE_MULTI_LINE bit of `states`, counted from
  // bit 0, picks AXTextArea, and its absence picks AXTextField.
  if (atspi_role == ATSPI_ROLE_TEXT || atspi_role == ATSPI_ROLE_ENTRY) {
    const bool multi_line = ((states >> ATSPI_STATE_MULTI_LINE) & 1u) != 0;
    return MappedRole{multi_line ? "AXTextArea" : "AXTextField", std::nullopt, false};
  }
  // The first matching row wins; subrole stays nullopt where the row has nullptr, and only
  // password text, dialog and alert come back sensitive.
  for (const Entry& entry : kRoleTable) {
    if (static_cast<uint32_t>(entry.from) != atspi_role) continue;
    MappedRole mapped{entry.role, std::nullopt, false};
    if (entry.subrole != nullptr) mapped.subrole = entry.subrole;
    mapped.sensitive = atspi_role == ATSPI_ROLE_PASSWORD_TEXT ||
                       atspi_role == ATSPI_ROLE_DIALOG || atspi_role == ATSPI_ROLE_ALERT;
    return mapped;
  }
  // The library returns an allocated name, freed here after use; a null name gives "AXElement".
  gchar* name = atspi_role_get_name(static_cast<AtspiRole>(atspi_role));
  MappedRole mapped{"AX" + capitalised(name != nullptr ? name : "element"), std::nullopt, false};
  g_free(name);
  return mapped;
}

std::optional<std::string> host_action_name(std::string_view name) {
  const std::string lower = lowercase(name);
  if (lower == "click" || lower == "press" || lower == "activate" || lower == "toggle") {
    return "AXPress";
  }
  // Tested before the dotted rule below, which would otherwise drop it as a group entry.
  if (name == "menu.popup") return "AXShowMenu";
  const std::size_t dot = name.find('.');
  // A part counts as a group or entry name when it is non-empty, starts with a lowercase letter
  // and holds only lowercase letters, digits and hyphens.
  const auto word = [](std::string_view part) {
    return !part.empty() && std::islower(static_cast<unsigned char>(part.front())) &&
           std::all_of(part.begin(), part.end(), [](char c) {
             const auto byte = static_cast<unsigned char>(c);
             return std::islower(byte) || std::isdigit(byte) || c == '-';
           });
  };
  // Only the first dot splits: "clipboard.copy" gives nullopt, while "Window.close" (capital) and
  // "a.b.c" (second part holds a dot) are returned unchanged.
  if (dot != std::string_view::npos && word(name.substr(0, dot)) && word(name.substr(dot + 1))) {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace qf::atspi
