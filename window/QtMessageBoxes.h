// The message boxes on the screen: the three styles of the program onto
// QMessageBox. Every box is shown by the user-interface thread; a box asked
// for on another thread is handed to it and shown there later.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "window/WindowSystem.h"

class QMessageBox;

namespace tempul {

// Sets up box for a box of that style: title, text (bytes of code page 850
// kept, see BoxText.h) as plain text, the icon, and OK or Yes and No with Yes
// the default button and No the answer to Escape.
void ConfigureMessageBox(QMessageBox& box, const std::string& title, const std::string& text,
                         uint32_t style);

// The answer for the button pressed: MBID_OK, MBID_YES or MBID_NO.
int MessageBoxAnswer(const QMessageBox& box);

// Hands a box to the user-interface thread: it is shown there, through the
// message-box service in use then, once the thread's event loop runs. Any
// thread; returns at once.
void ShowOnUserInterfaceThread(const std::string& title, const std::string& text,
                               uint32_t style);

class QtMessageBoxService : public MessageBoxService {
 public:
  // The window the boxes are modal for, unless a modal dialog is open; none
  // (the desktop) until set.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // From now on no box waits for an answer: each goes to standard error as
  // without a display (the program is ending on a signal, nobody may be
  // there to answer).
  void StopAsking() { stopped_ = true; }

  // Modal on the user-interface thread. On any other thread the box is
  // queued to the user-interface thread and the call returns at once: MBID_OK
  // for a box with OK, MBID_ERROR (no answer, taken as No) for a question.
  int Show(const std::string& title, const std::string& text, uint32_t style) override;
  bool OnStandardError() const override { return stopped_; }

 private:
  QPointer<QWidget> owner_;
  bool stopped_ = false;
  StderrMessageBoxService stderr_boxes_;
};

}  // namespace tempul
