// The modal dialogs that the menu opens, known here by their resource
// identifiers. They are built in dialogs/ and linked into the program.
#pragma once

class QWidget;

namespace tempul {

inline constexpr int ID_IOPORTDLG = 301;        // "DCF-77 I/O Schnittstellen"
inline constexpr int ID_STATUSDLG = 302;        // "Status Bit Info"
inline constexpr int ID_TIMESETTINGSDLG = 303;  // "Zeiteinstellung"

// Runs the dialog modally, owned by owner, and returns when it has ended.
void RunDialog(int dialog_id, QWidget* owner);

}  // namespace tempul
