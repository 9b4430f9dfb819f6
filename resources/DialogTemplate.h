// The form of a dialog template: the dialog's frame and its controls in
// creation order, in dialog units (a quarter of the dialog font's average
// character width across, an eighth of its height up), with the origin at
// the dialog's lower-left corner and y growing upwards. A "~" in a text
// marks the following letter as the control's mnemonic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tempul {

enum class ControlKind {
  PushButton,
  GroupBox,
  Text,           // static text
  EntryField,
  AutoCheckBox,   // changes its state when clicked
  CheckBox,       // keeps its state when clicked: the dialog decides
  ValueSet,
  SpinButton,
};

// Control styles; several are combined.
enum ControlStyle : uint32_t {
  CS_NONE = 0,
  CS_DEFAULT = 1u << 0,       // push button: the default button (Enter)
  CS_TABSTOP = 1u << 1,       // reached with Tab
  CS_GROUP = 1u << 2,         // starts a group of controls
  CS_LEFT = 1u << 3,          // text alignment
  CS_RIGHT = 1u << 4,
  CS_CENTER = 1u << 5,
  CS_AUTOSCROLL = 1u << 6,    // entry field scrolls with the cursor
  CS_MARGIN = 1u << 7,        // entry field has a border
  CS_READONLY = 1u << 8,      // entry field cannot be edited
  CS_NOPOINTERFOCUS = 1u << 9,  // a click does not move the focus here
  CS_NUMERICONLY = 1u << 10,  // spin button: only digits can be typed
  CS_MASTER = 1u << 11,       // spin button with its own arrows
  CS_COLORINDEX = 1u << 12,   // value set: cells show colour indices
};

// Colour indices of value-set cells.
inline constexpr int32_t CLR_WHITE = -2;
inline constexpr int32_t CLR_RED = 2;

// A control without an identifier (group boxes, most labels).
inline constexpr int kNoId = -1;

struct ControlTemplate {
  ControlKind kind;
  int id;
  const char* text;
  int x, y;    // lower-left corner
  int cx, cy;  // size
  uint32_t style;
  const char* font = nullptr;  // presentation font ("4.System VIO"); nullptr: the dialog's
  int rows = 0;                // value set: rows and columns of cells
  int columns = 0;
};

// A dialog's layout; the dialogs' table pairs it with its resource identifier
// and its procedure.
struct DialogTemplate {
  const char* title;
  int cx, cy;  // size
  // Placed with its lower-left corner at this offset from the mouse pointer.
  int pointer_dx, pointer_dy;
  const ControlTemplate* controls;  // in creation (tab) order
  std::size_t control_count;
};

}  // namespace tempul
