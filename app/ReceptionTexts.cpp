#include "app/ReceptionTexts.h"

#include <cmath>
#include <cstdio>

namespace tempul {

const ResultStyle kResultStyles[9] = {
    {MinuteResult::Taken, "dekodiert und übernommen", {0, 150, 0}},
    {MinuteResult::NotConfirmed, "dekodiert, nicht bestätigt", {170, 210, 60}},
    {MinuteResult::Parity, "Paritätsfehler", {240, 140, 0}},
    {MinuteResult::Calendar, "Kalenderregel verletzt", {170, 60, 200}},
    {MinuteResult::Rejected, "abgelehnt (Grund unbekannt)", {120, 80, 40}},
    {MinuteResult::NoSync, "keine Synchronisation", {140, 140, 140}},
    {MinuteResult::NoSignal, "kein Signal", {200, 0, 0}},
    {MinuteResult::Receiving, "wird empfangen", {120, 170, 230}},
    {MinuteResult::None, "keine Daten", {235, 235, 235}},
};

const ResultStyle& StyleOf(MinuteResult result) {
  for (const ResultStyle& s : kResultStyles)
    if (s.result == result) return s;
  return kResultStyles[8];
}

namespace {

struct VerdictText {
  MinuteVerdict verdict;
  const char* reason;
};

const VerdictText kVerdictTexts[] = {
    {MinuteVerdict::Accepted, "alle Prüfungen bestanden"},
    {MinuteVerdict::NoSync, "keine Minutenmarke oder kein Sekundentakt"},
    {MinuteVerdict::ParityMinute, "Paritätsfehler in den Minutenbits 21-28"},
    {MinuteVerdict::ParityHour, "Paritätsfehler in den Stundenbits 29-35"},
    {MinuteVerdict::ParityDate, "Paritätsfehler in den Datumsbits 36-58"},
    {MinuteVerdict::ConstantBits, "Bit 0 nicht 0 oder Bit 20 nicht 1"},
    {MinuteVerdict::ZoneBits, "Zonenbits 17 und 18 beide gleich"},
    {MinuteVerdict::BcdDigit, "BCD-Ziffer über 9"},
    {MinuteVerdict::FieldRange, "Feld außerhalb seines Bereichs"},
    {MinuteVerdict::DayOfMonth, "Tag, den der Monat nicht hat"},
    {MinuteVerdict::Weekday, "Wochentag passt nicht zum Datum"},
    {MinuteVerdict::NotConfirmed, "nicht durch die Minuten davor bestätigt"},
};

}  // namespace

const char* VerdictReason(MinuteVerdict verdict) {
  for (const VerdictText& v : kVerdictTexts)
    if (v.verdict == verdict) return v.reason;
  return "";
}

std::string GermanNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string CellText(const StripCell& cell, const std::string& when) {
  std::string text = when.empty() ? "" : when + ": ";
  text += StyleOf(cell.result).label;
  if (cell.decoded && cell.result != MinuteResult::Rejected) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", cell.time_hour, cell.time_minute);
    text += std::string(" (") + VerdictReason(cell.verdict) + "; gelesen " + time + ")";
  }
  if (cell.result != MinuteResult::None) {
    text += ", " + std::to_string(cell.pulses) + " Impulse, davon " + std::to_string(cell.clean) +
            " saubere Marken";
  }
  return text;
}

}  // namespace tempul
