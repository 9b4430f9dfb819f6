// The main window's menu bar, its accelerator and the hints shown in the
// title bar while an item is highlighted. Read line by line like the
// resource script: the bar's items in order, each submenu right after the
// item that opens it. "~" marks the mnemonic letter.
#pragma once

namespace tempul {

inline constexpr int ID_MAINWND = 1;  // menu bar, accelerator and icon of the main window

inline constexpr int IDM_EXIT = 14;
inline constexpr int IDM_SETUP = 15;
inline constexpr int IDM_IOPORT = 16;
inline constexpr int IDM_AUTOEXIT = 17;
inline constexpr int IDM_BEEPSECOND = 18;
inline constexpr int IDM_BEEPSYNC = 19;
inline constexpr int IDM_DRAWCIRCLE = 20;
inline constexpr int IDM_HIDEWIN = 21;
inline constexpr int IDM_INFO = 29;
inline constexpr int IDM_STATUS = 30;
inline constexpr int IDM_ABOUT = 31;
inline constexpr int IDM_TIMESETTINGS = 32;
inline constexpr int IDM_HELP = 33;
inline constexpr int IDM_RECEPTION = 34;
inline constexpr int IDM_SEPARATOR = -1;

enum class MenuKind {
  Command,    // an item that sends its identifier
  Submenu,    // an item of the bar that opens the items below it
  Separator,  // a line; disabled, no text
};

struct MenuEntry {
  int level;  // 0: the bar itself, 1: the submenu opened last
  int id;
  const char* text;
  MenuKind kind;
};

inline constexpr MenuEntry kMainMenu[] = {
    {0, IDM_EXIT, "~Ende", MenuKind::Command},
    {0, IDM_SETUP, "~Setup", MenuKind::Submenu},
    {1, IDM_IOPORT, "~I/O-Port...", MenuKind::Command},
    {1, IDM_TIMESETTINGS, "~Zeiteinstellung...", MenuKind::Command},
    {1, IDM_SEPARATOR, "", MenuKind::Separator},
    {1, IDM_HIDEWIN, "~Verdeckt starten", MenuKind::Command},
    {1, IDM_AUTOEXIT, "~Auto-Exit", MenuKind::Command},
    {1, IDM_SEPARATOR, "", MenuKind::Separator},
    {1, IDM_BEEPSECOND, "~Sekunden-Tick", MenuKind::Command},
    {1, IDM_BEEPSYNC, "S~ync-Tick", MenuKind::Command},
    {1, IDM_DRAWCIRCLE, "~Datenanzeige", MenuKind::Command},
    {0, IDM_INFO, "~Info", MenuKind::Submenu},
    {1, IDM_STATUS, "~Statusanzeige...", MenuKind::Command},
    {1, IDM_SEPARATOR, "", MenuKind::Separator},
    {1, IDM_HELP, "~Online-Hilfe", MenuKind::Command},
    {1, IDM_ABOUT, "~Über...", MenuKind::Command},
    {1, IDM_RECEPTION, "~Empfangsqualität...", MenuKind::Command},
};

// The tray icon's menu of a window started hidden: this item brings the
// window up, then come the items of "~Info" as the bar has them, and last
// this one, which closes as "~Ende" does.
inline constexpr const char* kTrayShowText = "~Anzeigen";
inline constexpr const char* kTrayExitText = "~Beenden";

// The accelerator table: Alt+X gives IDM_EXIT as an ordinary command.
inline constexpr unsigned AF_CHAR = 0x0001;
inline constexpr unsigned AF_ALT = 0x0020;

struct AcceleratorEntry {
  char key;
  unsigned flags;
  int id;
};

inline constexpr AcceleratorEntry kMainAccelerators[] = {
    {'x', AF_CHAR | AF_ALT, IDM_EXIT},
};

// The hint written into the title bar for each highlighted item; an item
// not listed (IDM_HELP among them) leaves the title as it is.
struct MenuHintEntry {
  int id;
  const char* hint;
};

inline constexpr MenuHintEntry kMenuHints[] = {
    {IDM_EXIT, "Programm beenden"},
    {IDM_SETUP, "Parameter einstellen"},
    {IDM_IOPORT, "Decoder-I/O-Port einstellen"},
    {IDM_AUTOEXIT, "Automatisches Beenden einstellen"},
    {IDM_BEEPSECOND, "Sekunden-Click einstellen"},
    {IDM_BEEPSYNC, "Sync-Click einstellen"},
    {IDM_DRAWCIRCLE, "DCF-Bits grafisch darstellen"},
    {IDM_HIDEWIN, "Programm unsichtbar starten"},
    {IDM_INFO, "Status- und Programminfo"},
    {IDM_STATUS, "Statusbits anzeigen"},
    {IDM_ABOUT, "Info über das Programm"},
    {IDM_TIMESETTINGS, "Systemzeit-Übernahme konfigurieren"},
    {IDM_RECEPTION, "Anzeige der Empfangsqualität"},
};

}  // namespace tempul
