/*
 * Keeps one current message-box service and routes boxes through it, starting with the one that
 * writes to standard error.
 */
#include "window/WindowSystem.h"

#include "files/LineWriter.h"

namespace tempul {

int StderrMessageBoxService::Show(const std::string& title, const std::string& text,
                                  uint32_t style) {
  std::string out = title + "\n" + text;
  // The newline after the title keeps out non-empty, so back() is valid even when both strings are
  // empty.
  if (out.back() != '\n') out += '\n';
  out += '\n';
  WriteStandardError(out);
  // 0x4014 has the 0x0004 bit set, so a question gets No without waiting.
  return (style & MB_YESNO) ? MBID_NO : MBID_OK;
}

namespace {
StderrMessageBoxService stderr_boxes;
MessageBoxService* current = &stderr_boxes;
}  // namespace

MessageBoxService& MessageBoxes() { return *current; }

// The pointer is kept but not owned, so a service must stay alive while it is installed.
void SetMessageBoxService(MessageBoxService* service) {
  current = service ? service : &stderr_boxes;
}

int WinMessageBox(const std::string& title, const std::string& text, uint32_t style) {
  return current->Show(title, text, style);
}

void ErrorBox(const std::string& title, const std::string& text) {
  WinMessageBox(title, text, kErrorBoxStyle);
}

void StandardErrorLine(const std::string& where, const std::string& what) {
  WriteStandardError(where + ": " + what + "\n");
}

void ErrorBoxWithLine(const std::string& title, const std::string& text,
                      const std::string& where, const std::string& what) {
  if (current->OnStandardError()) return StandardErrorLine(where, title + ": " + what);
  ErrorBox(title, text);
  StandardErrorLine(where, what);
}

}  // namespace tempul
