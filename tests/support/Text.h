// Small helpers for checking texts the program wrote or showed.
#pragma once

#include <string>

namespace tempul::test {

// Whether part stands anywhere in text.
inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tempul::test
