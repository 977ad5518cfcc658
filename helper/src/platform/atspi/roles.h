// The host's vocabulary on Linux: AT-SPI roles named with the protocol's role strings, which
// are the Mac's, so that a host written for the Mac reads a Linux tree unchanged. One table,
// in roles.cpp and in docs/protocol.md:
//
//   AT-SPI role                                   role / subrole
//   frame, window                                 AXWindow / AXStandardWindow
//   dialog, alert                                 AXWindow / AXDialog (sensitive, as on the Mac)
//   push button                                   AXButton
//   toggle button                                 AXCheckBox / AXToggle
//   check box                                     AXCheckBox
//   radio button                                  AXRadioButton
//   page tab                                      AXRadioButton / AXTabButton
//   page tab list                                 AXTabGroup
//   text, entry (single line)                     AXTextField
//   text, entry (multi-line state)                AXTextArea
//   password text                                 AXTextField / AXSecureTextField (sensitive)
//   spin button                                   AXIncrementor
//   slider                                        AXSlider
//   scroll bar                                    AXScrollBar
//   progress bar, level bar                       AXProgressIndicator, AXLevelIndicator
//   combo box                                     AXPopUpButton
//   label, static, caption                        AXStaticText
//   heading                                       AXHeading
//   image, icon                                   AXImage
//   link                                          AXLink
//   menu bar                                      AXMenuBar
//   menu, popup menu                              AXMenu
//   menu item, check/radio/tear-off menu item     AXMenuItem
//   table, tree table                             AXTable
//   tree                                          AXOutline
//   list, list box                                AXList
//   table row, list item                          AXRow
//   tree item                                     AXRow / AXOutlineRow
//   table cell, column/row header                 AXCell
//   tool bar                                      AXToolbar
//   tool tip                                      AXHelpTag
//   panel, filler, section, grouping, form,
//     viewport, unknown                           AXGroup
//   scroll pane                                   AXScrollArea
//   split pane                                    AXSplitGroup
//   document web                                  AXWebArea
//   application                                   AXApplication
//
// Any other role keeps its own name, as "AX" followed by the AT-SPI role name in capitalised
// words (status bar: AXStatusBar): usable like any element, never sensitive for being
// unmapped. A role the application gives as invalid, or one beyond the roles this build knows,
// cannot be read: AXUnknown, and sensitive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qf::atspi {

struct MappedRole {
  std::string role;
  std::optional<std::string> subrole;
  bool sensitive = false;  // a secret (password text), a dialog, or a role that cannot be read
};

// `states` picks the text field's single- or multi-line form.
MappedRole map_role(uint32_t atspi_role, uint64_t states);

// An action's name in the host's vocabulary: the press actions ("click", "press", "activate",
// "toggle", in any case) as AXPress, GTK 4's "menu.popup" as AXShowMenu, any other as it is.
// GTK 4 also lists its widgets' action-group entries ("clipboard.copy", "window.close": a group
// and a name joined by a dot): shortcuts the widget offers, not actions of the element, which
// would make every label look operable. They have no name here (nullopt).
std::optional<std::string> host_action_name(std::string_view name);

}  // namespace qf::atspi
