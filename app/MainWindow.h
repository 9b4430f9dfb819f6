// The main window's behaviour, written against a small surface so that it
// runs the same on the screen and in tests: the close handling with its
// question, the menu commands and their check marks, the hints in the title
// bar, the refresh that feeds the display and ends the program with
// AutoExit, and the font setting.
#pragma once

#include <string>

#include "app/DisplayPicture.h"

namespace tempul {

inline constexpr const char* kMainWindowTitle = "TEMPUL by NEMOX";
inline constexpr int kRefreshPeriodMs = 250;    // the refresh timer's interval
inline constexpr int kCloseDelayMs = 300;       // pause after the I/O thread was told to stop
inline constexpr const char* kCloseQuestionTitle = "Programm beenden";
inline constexpr const char* kCloseQuestionText =
    "Die Uhrzeit wurde noch nicht gesetzt. Soll TEMPUL trotzdem beendet werden ?\n\n";
inline constexpr const char* kProductInfoTitle = "Produktinfo";

// The main window as its procedure sees it: the frame with its title and
// menu, the client that shows the display, and the message loop.
class MainWindowSurface {
 public:
  virtual ~MainWindowSurface() = default;
  // The frame's title bar.
  virtual void SetTitle(const std::string& title) = 0;
  // The check mark of a menu item, in the bar or in a submenu.
  virtual void SetMenuCheck(int id, bool checked) = 0;
  // The whole client is repainted from the display's current state.
  virtual void InvalidateAll() = 0;
  // The display shows picture from now on; only what changed is repainted.
  virtual void ShowPicture(const DisplayPicture& picture) = 0;
  // A close request to the window, as the window manager's close makes it:
  // the close handling (OnClose) has run when this returns.
  virtual void Close() = 0;
  // Ends the message loop; the program then saves its settings and ends.
  virtual void EndMessageLoop() = 0;
  // Runs one of the dialogs modally and returns when it has ended.
  virtual void RunDialog(int dialog_id) = 0;
  // Shows the help text; a failure shows nothing.
  virtual void StartHelp() = 0;
  // Shows the reception window (not modal), or brings it to the front.
  virtual void ShowReception() {}
};

// Puts the check marks of the five toggles to their settings: Auto-Exit,
// Sekunden-Tick, Sync-Tick, Datenanzeige and Verdeckt starten, in this order.
void SetMenuChecks(MainWindowSurface& window);
// True for the menu items of those five toggles, which carry a check mark.
bool IsMenuToggle(int id);

// The hint for a highlighted menu item, or nullptr for an item without one.
const char* MenuHint(int id);
// Writes the hint into the title bar; an item without one leaves it alone.
void ShowMenuHint(MainWindowSurface& window, int id);

// A menu command (or the accelerator's).
void OnCommand(MainWindowSurface& window, int id);

// A close request from the menu, Alt+X, the window manager or AutoExit.
// While the time is not set the user is asked first; on consent the I/O
// thread is told to stop, the thread pauses 300 ms and the message loop
// ends. Returns true when the program ends, false when the user declined.
bool OnClose(MainWindowSurface& window);

// A close that needs no consent (SIGINT, SIGTERM, the end of the desktop
// session): as OnClose after a Yes.
void CloseConsented(MainWindowSurface& window);

// The refresh, on every timer tick and on the private refresh message: shows
// the current state and, with AutoExit, closes once the time is set.
void RefreshDisplay(MainWindowSurface& window);

// The text of the product information box: four paragraphs, each followed
// by an empty line.
std::string ProductInfoText();

}  // namespace tempul
