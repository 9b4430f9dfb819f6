// Dialog 302, "Status Bit Info": the status bits and the last two telegrams.
#include "resources/DialogIds.h"

namespace tempul {

namespace {

using K = ControlKind;
// Indicators: plain check boxes that a click neither changes nor focuses.
constexpr uint32_t kIndicator = CS_NOPOINTERFOCUS;

// In creation (tab) order.
constexpr ControlTemplate kControls[] = {
    // kind         id                    text                        x   y    cx   cy  style
    {K::PushButton, IDC_ST_OK,            "~Ok",                      39, 5,   88,  13, CS_DEFAULT | CS_TABSTOP},
    {K::GroupBox,   kNoId,                "Statusbits",               9,  65,  147, 72, CS_NONE},
    {K::CheckBox,   IDC_ST_BACKUPANTENNA, "Ersatzantenne aktiv",      23, 117, 120, 10, kIndicator},
    {K::CheckBox,   IDC_ST_ZONECHANGE,    "Sommerzeitwechsel folgt ", 23, 106, 120, 10, kIndicator},
    {K::CheckBox,   IDC_ST_SUMMERTIME,    "Sommerzeit gültig",        23, 94,  120, 10, kIndicator},
    {K::CheckBox,   IDC_ST_WINTERTIME,    "Winterzeit gültig",        23, 82,  120, 10, kIndicator},
    {K::CheckBox,   IDC_ST_LEAPSECOND,    "Schaltsekunde folgt",      23, 70,  120, 10, kIndicator},
    {K::GroupBox,   kNoId,                "Zeittelegramme",           9,  25,  147, 39, CS_NONE},
    {K::Text,       kNoId,                "Letztes:",                 16, 45,  34,  8,  CS_LEFT},
    {K::EntryField, IDC_ST_PREVIOUS,      "",                         68, 45,  76,  8,  CS_READONLY | CS_MARGIN},
    {K::Text,       kNoId,                "Aktuelles:",               16, 31,  42,  8,  CS_LEFT},
    {K::EntryField, IDC_ST_CURRENT,       "",                         68, 32,  76,  8,  CS_READONLY | CS_MARGIN},
};

}  // namespace

// 167 x 141, opening with the pointer over "~Ok".
const DialogTemplate kStatusDialogTemplate = {
    "Status Bit Info", 167, 141, -82, -13,
    kControls, sizeof kControls / sizeof kControls[0]};

}  // namespace tempul
