// The online help: the program's own help text, shown in a viewer window.
#pragma once

class QWidget;

namespace tempul {

// Where the help text lies among the program's resources.
inline constexpr const char* kHelpResource = ":/tempul/help/tempul.html";

// Opens the viewer (or brings the open one to the front) beside owner. When
// the help text cannot be found nothing is shown.
void ShowHelpViewer(QWidget* owner);

}  // namespace tempul
