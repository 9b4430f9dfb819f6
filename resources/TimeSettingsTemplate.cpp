// Dialog 303, "Zeiteinstellung": setting the clock, the hour offset and the
// plausibility check.
#include "resources/DialogIds.h"

namespace tempul {

namespace {

using K = ControlKind;

// In creation (tab) order.
constexpr ControlTemplate kControls[] = {
    // kind           id                  text                                  x    y   cx   cy  style
    {K::GroupBox,     kNoId,              " ",                                  5,   42, 184, 31, CS_NONE},
    {K::PushButton,   IDC_TS_OK,          "~Eingabe",                           37,  5,  65,  13, CS_DEFAULT | CS_TABSTOP},
    {K::AutoCheckBox, IDC_TS_SETSYSTIME,  "~Systemzeit setzen",                 12,  63, 89,  10, CS_NONE},
    {K::PushButton,   IDC_TS_CANCEL,      "~Abbruch",                           109, 5,  50,  13, CS_TABSTOP},
    {K::Text,         IDC_TS_DELTA_LABEL, " Zeitunterschied zu DCF-77 [h]:",    11,  52, 130, 8,  CS_RIGHT},
    {K::SpinButton,   IDC_TS_DELTA,       "",                                   148, 50, 31,  12, CS_NUMERICONLY | CS_CENTER | CS_MASTER | CS_GROUP | CS_TABSTOP},
    {K::AutoCheckBox, IDC_TS_DOUBLECHECK, "Erweiterte ~Plausibilitätsprüfung",  21,  25, 144, 10, CS_TABSTOP},
};

}  // namespace

// 195 x 77, opening with the pointer over "~Eingabe".
const DialogTemplate kTimeSettingsDialogTemplate = {
    "Zeiteinstellung", 195, 77, -84, -12,
    kControls, sizeof kControls / sizeof kControls[0]};

}  // namespace tempul
