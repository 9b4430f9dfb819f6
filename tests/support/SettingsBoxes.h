// The boxes the TEMPUL.INI reader shows, as a test expects them.
#pragma once

#include <string>

#include "support/RecordingMessageBoxes.h"

namespace tempul::test {

// A line that is no setting, with its line end as read.
inline RecordedBox Invalid(const std::string& line) {
  return {"Configuration load error", "Configuration parameter invalid:\n\n" + line + "\n\n",
          kErrorBoxStyle};
}

// A font text longer than its field.
inline RecordedBox TooLong(const std::string& value) {
  return {"Configuration parameter too long", value, kErrorBoxStyle};
}

}  // namespace tempul::test
