// Dialog 301, "DCF-77 I/O Schnittstellen": where the receiver is connected.
#include "resources/DialogIds.h"

namespace tempul {

namespace {

using K = ControlKind;
constexpr uint32_t kField = CS_TABSTOP | CS_AUTOSCROLL | CS_MARGIN;

// In creation (tab) order.
constexpr ControlTemplate kControls[] = {
    // kind           id                       text                      x    y    cx   cy  style
    {K::PushButton,   IDC_IO_OK,               "~Eingabe",               94,  4,   61,  14, CS_DEFAULT | CS_TABSTOP},
    {K::PushButton,   IDC_IO_CANCEL,           "~Abbruch",               162, 4,   45,  14, CS_TABSTOP},
    {K::GroupBox,     kNoId,                   "Eingabeschnittstelle",   6,   24,  102, 86, CS_NONE},
    {K::GroupBox,     kNoId,                   "Defaultwerte",           219, 42,  87,  68, CS_NONE},
    {K::GroupBox,     kNoId,                   "",                       21,  52,  67,  15, CS_NONE},
    {K::GroupBox,     kNoId,                   " ",                      113, 67,  101, 43, CS_NONE},
    {K::GroupBox,     kNoId,                   " ",                      113, 24,  101, 43, CS_NONE},
    {K::EntryField,   IDC_IO_PORT,             "",                       73,  90,  29,  8,  kField},
    {K::Text,         kNoId,                   "Portadresse:",           13,  90,  52,  8,  CS_RIGHT},
    {K::EntryField,   IDC_IO_MASK,             "",                       73,  75,  29,  8,  kField},
    {K::Text,         kNoId,                   "Bitmaske:",              25,  75,  40,  8,  CS_RIGHT},
    {K::AutoCheckBox, IDC_IO_INVERT,           "~Signal invertieren",    223, 27,  86,  10, CS_TABSTOP},
    {K::PushButton,   IDC_IO_AUTOSCAN,         "A~uto-Scan",             20,  35,  68,  13, CS_TABSTOP},
    {K::ValueSet,     IDC_IO_BITS,             "",                       23,  53,  64,  9,  CS_COLORINDEX, nullptr, 1, 8},
    {K::PushButton,   IDC_IO_JOYSTICK,         "~Joystick",              225, 84,  73,  14, CS_TABSTOP},
    {K::PushButton,   IDC_IO_COM1,             "COM~1",                  226, 66,  34,  14, CS_TABSTOP},
    {K::PushButton,   IDC_IO_COM2,             "COM~2",                  264, 66,  34,  14, CS_TABSTOP},
    {K::PushButton,   IDC_IO_LPT1,             "~LPT1",                  226, 48,  34,  14, CS_TABSTOP},
    {K::PushButton,   IDC_IO_LPT2,             "L~PT2",                  264, 48,  34,  14, CS_TABSTOP},
    {K::Text,         kNoId,                   "(Alle Eingaben in HEX)", 216, 18,  94,  8,  CS_CENTER, "4.System VIO"},
    {K::EntryField,   IDC_IO_INITPORT,         "",                       178, 89,  29,  8,  kField},
    {K::Text,         IDC_IO_INITPORT_LABEL,   "Portadresse:",           119, 89,  52,  8,  CS_RIGHT},
    {K::EntryField,   IDC_IO_INITMASK,         "",                       178, 74,  29,  8,  kField},
    {K::Text,         IDC_IO_INITMASK_LABEL,   "Bitmaske:",              131, 74,  40,  8,  CS_RIGHT},
    {K::EntryField,   IDC_IO_DEINITPORT,       "",                       178, 47,  29,  8,  kField},
    {K::Text,         IDC_IO_DEINITPORT_LABEL, "Portadresse:",           119, 47,  52,  8,  CS_RIGHT},
    {K::EntryField,   IDC_IO_DEINITMASK,       "",                       178, 32,  29,  8,  kField},
    {K::Text,         IDC_IO_DEINITMASK_LABEL, "Bitmaske:",              131, 32,  40,  8,  CS_RIGHT},
    {K::AutoCheckBox, IDC_IO_INIT,             "Initialisierung",        120, 100, 68,  10, CS_TABSTOP},
    {K::AutoCheckBox, IDC_IO_DEINIT,           "Deinitialisierung",      120, 57,  78,  10, CS_TABSTOP},
};

}  // namespace

// 312 x 113, opening with the pointer over "~Eingabe".
const DialogTemplate kIoPortDialogTemplate = {
    "DCF-77 I/O Schnittstellen", 312, 113, -120, -11,
    kControls, sizeof kControls / sizeof kControls[0]};

}  // namespace tempul
