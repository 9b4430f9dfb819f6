// The main frame window: title bar, system menu, menu bar, sizing border,
// minimise and maximise buttons, an entry in the task list, the icon and the
// accelerator; its client is the display. Placed where the settings say,
// never where the window manager would choose.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QRect>
#include <QTimer>

#include "app/MainWindow.h"
#include "settings/ConfigFile.h"

class QAction;

namespace tempul {

class QtDisplayWidget;
class QtMenuStyle;

class QtMainWindow : public QMainWindow, public MainWindowSurface, public FrameGeometry {
  Q_OBJECT

 public:
  // The private refresh message: the client shows the current state at once.
  static constexpr int UM_REFRESH = 0x1001;

  // As the window's creation does: the check marks, the refresh timer, the
  // client's font from FntNameSize, and a refresh posted for the first
  // lines. Not shown and not placed yet.
  explicit QtMainWindow(QWidget* parent = nullptr);
  ~QtMainWindow() override;

  // How a window started hidden stays reachable: from the tray icon, or,
  // on a desktop without a tray, as a minimised window in the task list.
  enum class HiddenStart { kHidden, kMinimised };
  // Told once on standard error when the window starts minimised.
  static constexpr const char* kMinimisedNotice =
      "tempul: HideWin=1 (\"Verdeckt starten\"), but the desktop has no system tray to "
      "bring the window back from: it starts minimised instead\n";

  // Position and size from WinPosX..WinSizY (the frame's lower-left corner,
  // y up from the desktop's bottom, the frame's size), moved onto the
  // nearest screen when it lies on none; shown unless HideWin, then hidden
  // or minimised.
  void PlaceMainWindow(HiddenStart hidden = HiddenStart::kHidden);
  // Brought up from the tray: shown, raised, activated.
  void ShowFromTray();

  QtDisplayWidget* Client() const { return client_; }
  QAction* MenuAction(int id) const { return actions_.value(id); }
  // True once the message loop has been told to end.
  bool Ended() const { return ended_; }
  // The font setting chosen by the user ("size.face"), applied at once.
  void TakeFont(const QString& name_size);

  // MainWindowSurface
  void SetTitle(const std::string& title) override;
  void SetMenuCheck(int id, bool checked) override;
  void InvalidateAll() override;
  void ShowPicture(const DisplayPicture& picture) override;
  void Close() override;
  void EndMessageLoop() override;
  void RunDialog(int dialog_id) override;
  void StartHelp() override;
  void ShowReception() override;

  // FrameGeometry
  void Restore() override;
  void Query(int& x, int& y, int& cx, int& cy) override;

 signals:
  // The message loop is to end (the window stays until it is destroyed).
  void MessageLoopEnded();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenuBar();
  void ChooseFont();
  void CorrectForFrame();

  QtDisplayWidget* client_ = nullptr;
  QtMenuStyle* menu_style_ = nullptr;  // the submenus' toggles
  QMap<int, QAction*> actions_;
  QTimer refresh_timer_{this};
  bool closing_ = false;  // inside the close handling
  bool ended_ = false;
  // The frame rectangle asked for, until the window manager's frame is known
  // and the client has been sized to fit it.
  QRect wanted_frame_;
  bool frame_pending_ = false;
};

}  // namespace tempul
