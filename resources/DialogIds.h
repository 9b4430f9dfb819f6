// Resource identifiers of the three dialogs, of their controls, and the
// messages and timers the dialogs use.
#pragma once

#include "resources/DialogTemplate.h"

namespace tempul {

// Dialog resources.
inline constexpr int DLG_IOPORT = 301;        // "DCF-77 I/O Schnittstellen"
inline constexpr int DLG_STATUS = 302;        // "Status Bit Info"
inline constexpr int DLG_TIMESETTINGS = 303;  // "Zeiteinstellung"

// Esc in any dialog.
inline constexpr int DID_CANCEL = 2;

// The dialog's private message 0x1001 (WM_USER + 1).
inline constexpr int UM_ENABLEFIELDS = 0x1001;

// Timers on the dialog windows.
inline constexpr int TID_AUTOSCAN = 0xC788;
inline constexpr int TID_STATUS = 0xC789;

// Dialog 301: the I/O port.
inline constexpr int IDC_IO_OK = 400;           // "~Eingabe"
inline constexpr int IDC_IO_CANCEL = 401;       // "~Abbruch"
inline constexpr int IDC_IO_INVERT = 402;       // "~Signal invertieren"
inline constexpr int IDC_IO_AUTOSCAN = 409;     // "A~uto-Scan"
inline constexpr int IDC_IO_JOYSTICK = 410;
inline constexpr int IDC_IO_LPT1 = 411;
inline constexpr int IDC_IO_LPT2 = 412;
inline constexpr int IDC_IO_COM1 = 413;
inline constexpr int IDC_IO_COM2 = 414;
inline constexpr int IDC_IO_INIT = 415;         // "Initialisierung"
inline constexpr int IDC_IO_DEINIT = 416;       // "Deinitialisierung"
inline constexpr int IDC_IO_INITPORT_LABEL = 500;
inline constexpr int IDC_IO_INITMASK_LABEL = 501;
inline constexpr int IDC_IO_DEINITPORT_LABEL = 502;
inline constexpr int IDC_IO_DEINITMASK_LABEL = 503;
inline constexpr int IDC_IO_PORT = 600;
inline constexpr int IDC_IO_MASK = 601;
inline constexpr int IDC_IO_BITS = 603;         // value set: one cell per bit
inline constexpr int IDC_IO_INITPORT = 605;
inline constexpr int IDC_IO_INITMASK = 606;
inline constexpr int IDC_IO_DEINITPORT = 607;
inline constexpr int IDC_IO_DEINITMASK = 608;

// Dialog 302: the status bits.
inline constexpr int IDC_ST_OK = 400;           // "~Ok"
inline constexpr int IDC_ST_BACKUPANTENNA = 403;
inline constexpr int IDC_ST_SUMMERTIME = 404;
inline constexpr int IDC_ST_WINTERTIME = 405;
inline constexpr int IDC_ST_ZONECHANGE = 406;
inline constexpr int IDC_ST_LEAPSECOND = 407;
inline constexpr int IDC_ST_PREVIOUS = 500;     // "Letztes:"
inline constexpr int IDC_ST_CURRENT = 501;      // "Aktuelles:"

// Dialog 303: the time settings.
inline constexpr int IDC_TS_OK = 400;           // "~Eingabe"
inline constexpr int IDC_TS_CANCEL = 401;       // "~Abbruch"
inline constexpr int IDC_TS_SETSYSTIME = 408;   // "~Systemzeit setzen"
inline constexpr int IDC_TS_DOUBLECHECK = 417;  // "Erweiterte ~Plausibilitätsprüfung"
inline constexpr int IDC_TS_DELTA_LABEL = 500;
inline constexpr int IDC_TS_DELTA = 602;        // spin button, hours

extern const DialogTemplate kIoPortDialogTemplate;
extern const DialogTemplate kStatusDialogTemplate;
extern const DialogTemplate kTimeSettingsDialogTemplate;

}  // namespace tempul
