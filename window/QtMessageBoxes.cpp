/*
 * Turns a style, a title and a text into a QMessageBox, and the button pressed back into an MBID
 * answer. Show settles the thread first: a call from elsewhere is queued and comes back through
 * WinMessageBox on the application's thread, where the box is built, configured and run. Once
 * stopped_ is set, that thread writes to standard error instead.
 */
#include "window/QtMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "window/BoxText.h"

namespace tempul {

namespace {

// Compares the whole masked field, since the values share bits: 0x30 contains the 0x10 of
// MB_ICONQUESTION. For 0x4040 the mask leaves 0x40, which gives Critical.
QMessageBox::Icon IconOf(uint32_t style) {
  switch (style & 0x00F0) {
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_INFORMATION:
      return QMessageBox::Information;
    case MB_ERROR:
      return QMessageBox::Critical;
    default:
      return QMessageBox::NoIcon;
  }
}

bool OnUserInterfaceThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

void ConfigureMessageBox(QMessageBox& box, const std::string& title, const std::string& text,
                         uint32_t style) {
  box.setWindowTitle(QString::fromStdString(BoxTextToUtf8(title)));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(BoxTextToUtf8(text)));
  box.setIcon(IconOf(style));
  if ((style & 0x000F) == MB_YESNO) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
}

int MessageBoxAnswer(const QMessageBox& box) {
  // Without a clicked button standardButton gives NoButton, which ends as MBID_ERROR.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
      return MBID_YES;
    case QMessageBox::No:
      return MBID_NO;
    case QMessageBox::Ok:
      return MBID_OK;
    default:
      return MBID_ERROR;
  }
}

void ShowOnUserInterfaceThread(const std::string& title, const std::string& text,
                               uint32_t style) {
  // The lambda holds copies of the strings, because the caller may have returned before it runs.
  // Without an application object the box is dropped.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app, [title, text, style] { WinMessageBox(title, text, style); }, Qt::QueuedConnection);
  }
}

int QtMessageBoxService::Show(const std::string& title, const std::string& text,
                              uint32_t style) {
  const bool question = (style & 0x000F) == MB_YESNO;
  if (!OnUserInterfaceThread()) {
    ShowOnUserInterfaceThread(title, text, style);
    return question ? MBID_ERROR : MBID_OK;
  }
  if (stopped_) return stderr_boxes_.Show(title, text, style);
  // A box asked for while a dialog is open (the auto-scan's result) belongs
  // to that dialog and opens over it.
  QWidget* owner = QApplication::activeModalWidget();
  // owner_ turns null when its window is destroyed; the box then has no parent.
  QMessageBox box(owner ? owner : owner_.data());
  ConfigureMessageBox(box, title, text, style);
  box.exec();
  return MessageBoxAnswer(box);
}

}  // namespace tempul
