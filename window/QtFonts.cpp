#include "window/QtFonts.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tempul {

bool ParseFontNameSize(const std::string& text, int& points, std::string& face) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 3) return false;
  int size = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    size = size * 10 + (text[i] - '0');
  }
  std::string name = text.substr(dot + 1);
  // A trailing line end, as a dropped text may carry, is not part of it.
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (size == 0 || name.empty() || name.find_first_of("\r\n") != std::string::npos) return false;
  points = size;
  face = name;
  return true;
}

QFont FontFromNameSize(const std::string& text, const QFont& base) {
  int points = 0;
  std::string face;
  if (!ParseFontNameSize(text, points, face)) return base;
  QFont font(base);
  font.setFamilies(QStringList{QString::fromStdString(face)});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  return font;
}

std::string FontNameSize(const QFont& font, std::size_t max_bytes) {
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
  std::string text = std::to_string(std::max(1L, std::lround(size))) + ".";
  const std::string face = font.family().toStdString();
  for (std::size_t i = 0; i < face.size();) {
    // The length of the UTF-8 character at i.
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(face[i]);
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    if (text.size() + n > max_bytes) break;
    text.append(face, i, n);
    i += n;
  }
  return text;
}

}  // namespace tempul
