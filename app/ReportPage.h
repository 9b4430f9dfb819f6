// The report's page: a self-contained HTML page (well-formed XML too) with
// the four pictures of the reception as SVG and a table of the minutes.
#pragma once

#include <string>

#include "app/ReceptionChart.h"
#include "decoder/ReceptionStats.h"

namespace tempul {

struct ReportSource {
  std::string name;       // the file the report was made from
  bool has_pulses = true;  // false for an events file: no lengths, no phase
};

std::string ReportPage(const ReceptionSnapshot& s, const ChartContext& c, const ReportSource& source);

}  // namespace tempul
