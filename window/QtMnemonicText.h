// The menu's and the dialogs' texts mark their mnemonic letter with "~"; Qt
// marks it with "&".
#pragma once

#include <QString>

namespace tempul {

// The text with its "~" as Qt's "&" and each literal "&" doubled; nullptr
// gives an empty text.
QString MnemonicText(const char* text);

}  // namespace tempul
