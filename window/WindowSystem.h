// The window-system services the program relies on that are not drawing:
// message boxes. One service draws them; tests replace it with a double that
// records each box and scripts the answer, and without a display they go to
// standard error.
#pragma once

#include <cstdint>
#include <string>

namespace tempul {

// Message-box styles and answers, with their original values.
enum MessageBoxStyle : uint32_t {
  MB_OK = 0x0000,
  MB_YESNO = 0x0004,
  MB_ICONQUESTION = 0x0010,
  MB_INFORMATION = 0x0030,
  MB_ERROR = 0x0040,
  MB_MOVEABLE = 0x4000,
};
inline constexpr uint32_t kErrorBoxStyle = MB_OK | MB_ERROR | MB_MOVEABLE;           // 0x4040
inline constexpr uint32_t kQuestionBoxStyle = MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE;  // 0x4014
inline constexpr uint32_t kInfoBoxStyle = MB_OK | MB_INFORMATION | MB_MOVEABLE;      // 0x4030

enum MessageBoxAnswer : int {
  MBID_ERROR = 0xFFFF,
  MBID_OK = 1,
  MBID_YES = 6,
  MBID_NO = 7,
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows a modal box and returns the button pressed.
  virtual int Show(const std::string& title, const std::string& text, uint32_t style) = 0;
  // True when the boxes go to standard error (no display).
  virtual bool OnStandardError() const { return false; }
};

// Writes each box to standard error: its title on one line, its text as it
// stands, and an empty line. Answers OK, and No to a question.
class StderrMessageBoxService : public MessageBoxService {
 public:
  int Show(const std::string& title, const std::string& text, uint32_t style) override;
  bool OnStandardError() const override { return true; }
};

// The service in use (standard error until another is installed). Install a
// service only before the second thread starts.
MessageBoxService& MessageBoxes();
void SetMessageBoxService(MessageBoxService* service);  // nullptr: standard error

// Shows a box through the service in use.
int WinMessageBox(const std::string& title, const std::string& text, uint32_t style);

// The error box of start-up and of the configuration reader (style 0x4040).
void ErrorBox(const std::string& title, const std::string& text);

// One line on standard error in the form of compilers and Unix tools:
// "where: what", where naming a file (and line: "TEMPUL.INI:3").
void StandardErrorLine(const std::string& where, const std::string& what);

// The error box and beside it its line on standard error. Where the boxes go
// to standard error themselves, the line alone stands for both, the box's
// title after where: "TEMPUL.INI:3: Configuration load error: unknown key".
void ErrorBoxWithLine(const std::string& title, const std::string& text,
                      const std::string& where, const std::string& what);

}  // namespace tempul
