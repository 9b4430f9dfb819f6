/*
 * Converts a text character by character, so that "~Save & Exit" becomes "&Save && Exit".
 */
#include "window/QtMnemonicText.h"

namespace tempul {

QString MnemonicText(const char* text) {
  QString result;
  for (QChar c : QString::fromUtf8(text ? text : "")) {
    if (c == u'&')
      result += QStringLiteral("&&");
    else if (c == u'~')
      result += u'&';
    else
      result += c;
  }
  return result;
}

}  // namespace tempul
