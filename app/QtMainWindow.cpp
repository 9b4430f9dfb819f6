/*
 * Builds the main window around the display widget and links Qt's events to the program's
 * toolkit-free handlers. Menu items, accelerators, the refresh timer and the close button end in
 * OnCommand, RefreshDisplay and OnClose, which get this window as the surface to act on. Placement
 * takes two steps, since the settings describe the outer frame while Qt sizes the client:
 * PlaceMainWindow asks for the rectangle, and CorrectForFrame adjusts it once the frame's margins
 * are known. Query makes the way back, from the window to the settings' coordinates.
 */
#include "app/QtMainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "dialogs/QtRunDialog.h"
#include "app/QtReceptionWindow.h"
#include "files/LineWriter.h"
#include "app/QtDisplay.h"
#include "app/QtHelpViewer.h"
#include "window/QtMnemonicText.h"
#include "resources/MainMenu.h"
#include "settings/Settings.h"
#include "window/QtDesktop.h"
#include "window/QtFontDialog.h"
#include "window/QtFonts.h"
#include "window/QtMenuStyle.h"

// The resources (icon, help text) live in the static library tempul_qt,
// where nothing would otherwise pull them in.
static void InitProgramResources() {
  // The static's initialiser runs once, however many windows are made. The function stands outside
  // the namespace because Q_INIT_RESOURCE cannot be used inside one.
  static const bool done = [] {
    Q_INIT_RESOURCE(tempul);
    return true;
  }();
  (void)done;
}

namespace tempul {

namespace {

QKeySequence AcceleratorKey(const AcceleratorEntry& e) {
  // Qt's key codes for letters are those of the capitals, so 'x' and 'X' both give Key_X; with
  // AF_ALT the result is Alt+X.
  int key = QChar::fromLatin1(e.key).toUpper().unicode();
  if (e.flags & AF_ALT) key |= Qt::ALT;
  return QKeySequence(key);
}

QRect Desktop() {
  // The virtual geometry spans the screens of the desktop, so a place on a second screen converts
  // correctly. The fixed size serves when there is no screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {20, 32, 40})
    icon.addFile(QStringLiteral(":/tempul/tempul-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

QtMainWindow::QtMainWindow(QWidget* parent) : QMainWindow(parent) {
  // Must come before ProgramIcon, which reads its pictures from these resources.
  InitProgramResources();
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  client_ = new QtDisplayWidget(this);
  setCentralWidget(client_);
  // Fills actions_, where SetMenuCheck looks items up; a check mark set earlier would be dropped
  // silently.
  BuildMenuBar();
  connect(client_, &QtDisplayWidget::FontChosen, this, &QtMainWindow::TakeFont);
  connect(client_, &QtDisplayWidget::FontChooserRequested, this, &QtMainWindow::ChooseFont);

  // What the window's creation does, in its order.
  SetMenuChecks(*this);
  refresh_timer_.setInterval(kRefreshPeriodMs);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] { RefreshDisplay(*this); });
  refresh_timer_.start();
  client_->setFont(FontFromNameSize(Settings.FntNameSize, client_->font()));
  // Posted rather than called, so it is handled when events are next processed, after the
  // constructor. Qt owns the event and deletes it. UM_REFRESH, 4097, lies in Qt's range for user
  // events, 1000 to 65535.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(UM_REFRESH)));
}

QtMainWindow::~QtMainWindow() = default;

void QtMainWindow::BuildMenuBar() {
  menu_style_ = new QtMenuStyle;
  // setStyle does not take ownership of a style; the window does, as its parent.
  menu_style_->setParent(this);
  // The submenu last opened at level 0. Deeper entries are added to it, so kMainMenu must list a
  // submenu before its entries.
  QMenu* submenu = nullptr;
  for (const MenuEntry& e : kMainMenu) {
    QAction* action = nullptr;
    if (e.level == 0) {
      if (e.kind == MenuKind::Submenu) {
        submenu = menuBar()->addMenu(MnemonicText(e.text));
        submenu->setStyle(menu_style_);
        action = submenu->menuAction();
        connect(submenu, &QMenu::hovered, this,
                [this](QAction* a) { ShowMenuHint(*this, a->data().toInt()); });
      } else {
        action = menuBar()->addAction(MnemonicText(e.text));
      }
    } else if (e.kind == MenuKind::Separator) {
      submenu->addSeparator();
      continue;
    } else {
      action = submenu->addAction(MnemonicText(e.text));
    }
    // The hover handlers read the id back from here to choose the hint.
    action->setData(e.id);
    action->setCheckable(IsMenuToggle(e.id));
    // The id is captured by value, since e is gone when the action fires. A submenu title gets no
    // command.
    if (e.kind == MenuKind::Command)
      connect(action, &QAction::triggered, this, [this, id = e.id] { OnCommand(*this, id); });
    actions_.insert(e.id, action);
  }
  connect(menuBar(), &QMenuBar::hovered, this,
          [this](QAction* a) { ShowMenuHint(*this, a->data().toInt()); });

  for (const AcceleratorEntry& e : kMainAccelerators) {
    auto* accelerator = new QAction(this);
    accelerator->setShortcut(AcceleratorKey(e));
    accelerator->setShortcutContext(Qt::WindowShortcut);
    connect(accelerator, &QAction::triggered, this, [this, id = e.id] { OnCommand(*this, id); });
    addAction(accelerator);
  }
}

void QtMainWindow::PlaceMainWindow(HiddenStart hidden) {
  // Where no screen would show it, on the nearest one; the settings keep
  // what they hold until the save takes the real place.
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->geometry());
  wanted_frame_ = OntoNearestScreen(
      FrameRectFromLowerLeft(
          {Settings.WinPosX, Settings.WinPosY, Settings.WinSizX, Settings.WinSizY}, Desktop()),
      screens);
  // The window manager's frame is not known before the window is shown: the
  // client is sized once it is (see CorrectForFrame).
  frame_pending_ = true;
  move(wanted_frame_.topLeft());
  resize(wanted_frame_.size());
  // A window left hidden keeps frame_pending_ set, so its size is corrected when the tray first
  // shows it.
  if (Settings.HideWin == 0) {
    show();
    activateWindow();
  } else if (hidden == HiddenStart::kMinimised) {
    WriteStandardError(kMinimisedNotice);
    showMinimized();
  }
}

void QtMainWindow::ShowFromTray() {
  showNormal();
  raise();
  activateWindow();
}

void QtMainWindow::CorrectForFrame() {
  if (!frame_pending_ || !isVisible()) return;
  const QRect frame = frameGeometry();
  if (frame == geometry()) return;  // no frame yet, or none at all
  // Cleared before resize and move, which raise the very events that call this method. It also
  // makes the correction happen once, so that later resizing by the user stands. With 400 x 300
  // wanted and margins of 8 and 30 the client becomes 392 x 270.
  frame_pending_ = false;
  const QSize margins = frame.size() - size();
  resize(wanted_frame_.size() - margins);
  move(wanted_frame_.topLeft());
}

bool QtMainWindow::event(QEvent* event) {
  switch (static_cast<int>(event->type())) {
    case UM_REFRESH:
      RefreshDisplay(*this);
      return true;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      CorrectForFrame();
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void QtMainWindow::closeEvent(QCloseEvent* event) {
  // The window stays until the program has saved its geometry; a consented
  // close ends the message loop instead.
  event->ignore();
  Close();
}

void QtMainWindow::TakeFont(const QString& name_size) {
  int points = 0;
  std::string face;
  // Text that does not parse leaves both the setting and the font as they were.
  if (!ParseFontNameSize(name_size.toStdString(), points, face)) return;
  std::string setting = std::to_string(points) + "." + face;
  // A setting over the limit is composed anew from the font it yields, this time with the limit
  // given.
  if (setting.size() > kFntNameSizeMax) {
    setting = FontNameSize(FontFromNameSize(setting, client_->font()), kFntNameSizeMax);
  }
  Settings.FntNameSize = setting;
  client_->setFont(FontFromNameSize(setting, client_->font()));
  InvalidateAll();
}

void QtMainWindow::ChooseFont() {
  QFontDialog dialog(client_->font(), this);
  dialog.setWindowTitle(QStringLiteral("Schriftart"));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  OfferOnlyFaceAndSize(dialog);
  if (dialog.exec() == QDialog::Accepted)
    TakeFont(QString::fromStdString(FontNameSize(dialog.selectedFont(), kFntNameSizeMax)));
}

void QtMainWindow::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

void QtMainWindow::SetMenuCheck(int id, bool checked) {
  if (QAction* action = actions_.value(id)) action->setChecked(checked);
}

void QtMainWindow::InvalidateAll() { client_->update(); }

void QtMainWindow::ShowPicture(const DisplayPicture& picture) { client_->Show(picture); }

void QtMainWindow::Close() {
  // closing_ stops a second close request while OnClose is still running, for instance while it
  // waits for an answer. It is reset afterwards so that a declined close can be tried again;
  // ended_ is final.
  if (closing_ || ended_) return;
  closing_ = true;
  OnClose(*this);
  closing_ = false;
}

void QtMainWindow::EndMessageLoop() {
  if (ended_) return;
  // Set before the signal, so that a handler asking Ended() sees true and a repeated call emits
  // nothing.
  ended_ = true;
  emit MessageLoopEnded();
}

// The qualified name reaches the free function; unqualified, the member would hide it.
void QtMainWindow::RunDialog(int dialog_id) { tempul::RunDialog(dialog_id, this); }

void QtMainWindow::StartHelp() { ShowHelpViewer(this); }

void QtMainWindow::ShowReception() { ShowReceptionWindow(this); }

void QtMainWindow::Restore() {
  if (isMinimized() || isMaximized()) showNormal();
}

void QtMainWindow::Query(int& x, int& y, int& cx, int& cy) {
  // The normal geometry even where the window manager has not yet carried
  // out the restore; the frame's margins around it as they are now.
  const QRect client = (isMinimized() || isMaximized()) ? normalGeometry() : geometry();
  const QRect frame = frameGeometry();
  const QRect now = geometry();
  // Puts the present margins around the normal client: with the frame at (100, 50) and the client
  // at (104, 80), a normal client at (200, 150) gives a frame at (196, 120).
  const QRect normal_frame(client.x() - (now.x() - frame.x()), client.y() - (now.y() - frame.y()),
                           client.width() + frame.width() - now.width(),
                           client.height() + frame.height() - now.height());
  const LowerLeftGeometry g = LowerLeftFromFrameRect(normal_frame, Desktop());
  // Under Wayland a program neither places its windows nor learns where they
  // are: the position kept so far stays (for the next start under X11).
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    x = g.x;
    y = g.y;
  }
  cx = g.cx;
  cy = g.cy;
}

}  // namespace tempul
