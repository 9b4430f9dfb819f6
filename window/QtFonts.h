// Font strings in the "8.Helv" form (point size, a dot, the face name) onto
// Qt fonts and back.
#pragma once

#include <QFont>
#include <string>

namespace tempul {

// Splits "8.Helv" into 8 and "Helv". False for anything else: no digits
// before the dot, a size of 0 or above 999, or no face name.
bool ParseFontNameSize(const std::string& text, int& points, std::string& face);

// The font a string names, based on base (the size and face it gives replace
// base's; a face the system lacks falls back to a sans-serif one). base
// itself for a string that names no font.
QFont FontFromNameSize(const std::string& text, const QFont& base);

// "size.face" for a font, at most max_bytes long (the face is cut short on a
// character boundary where needed).
std::string FontNameSize(const QFont& font, std::size_t max_bytes);

}  // namespace tempul
