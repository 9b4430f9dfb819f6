#include "app/ReceptionSvg.h"

#include <cstdio>

namespace tempul {

namespace {

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Color(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

const char* Anchor(TextAlign a) {
  switch (a) {
    case TextAlign::Start: return "start";
    case TextAlign::Middle: return "middle";
    case TextAlign::End: return "end";
  }
  return "start";
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ChartSvg(const Chart& chart) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + XmlEscape(chart.name) +
                    "\" width=\"" + Num(chart.width) + "\" height=\"" + Num(chart.height) +
                    "\" viewBox=\"0 0 " + Num(chart.width) + " " + Num(chart.height) +
                    "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  for (const ChartShape& s : chart.shapes) {
    switch (s.kind) {
      case ShapeKind::Rect:
        out += "<rect x=\"" + Num(s.x) + "\" y=\"" + Num(s.y) + "\" width=\"" + Num(s.w) +
               "\" height=\"" + Num(s.h) + "\" fill=\"" + Color(s.color) + "\"";
        out += s.text.empty() ? "/>\n" : "><title>" + XmlEscape(s.text) + "</title></rect>\n";
        break;
      case ShapeKind::Line:
        out += "<line x1=\"" + Num(s.x) + "\" y1=\"" + Num(s.y) + "\" x2=\"" + Num(s.x + s.w) +
               "\" y2=\"" + Num(s.y + s.h) + "\" stroke=\"" + Color(s.color) + "\" stroke-width=\"1\"" +
               (s.dashed ? " stroke-dasharray=\"4 3\"" : "") + "/>\n";
        break;
      case ShapeKind::Dot:
        out += "<circle cx=\"" + Num(s.x) + "\" cy=\"" + Num(s.y) + "\" r=\"" + Num(s.w) +
               "\" fill=\"" + Color(s.color) + "\"/>\n";
        break;
      case ShapeKind::Text:
        out += "<text x=\"" + Num(s.x) + "\" y=\"" + Num(s.y) + "\" font-size=\"" + Num(s.h) +
               "\" text-anchor=\"" + Anchor(s.align) + "\" fill=\"" + Color(s.color) + "\"" +
               (s.bold ? " font-weight=\"bold\"" : "") + " xml:space=\"preserve\">" +
               XmlEscape(s.text) + "</text>\n";
        break;
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tempul
