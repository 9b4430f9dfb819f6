// A picture of the reception as an SVG element, for a page that shows it
// as it stands (no script, no outside file).
#pragma once

#include <string>

#include "app/ReceptionChart.h"

namespace tempul {

// <svg ...>...</svg>; a rect with a hover text carries it as its <title>.
std::string ChartSvg(const Chart& chart);

// Text with &, <, > and the quotes escaped, for XML and HTML.
std::string XmlEscape(const std::string& text);

}  // namespace tempul
