// Qt's own texts in German: the buttons of the close question with their
// mnemonics, and the context menu of an entry field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

#include "support/QtApp.h"
#include "window/QtMessageBoxes.h"
#include "window/QtTranslations.h"
#include "window/WindowSystem.h"

namespace tempul {
namespace {

class QtTranslationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::EnsureQtApplication();
    ASSERT_TRUE(InstallQtGermanTexts(*QCoreApplication::instance()))
        << "Qt's German translations are not installed (qt6-translations-l10n)";
  }
};

TEST_F(QtTranslationsTest, TheCloseQuestionAnswersJaOrNein) {
  QMessageBox box;
  ConfigureMessageBox(box, "Programm beenden", "?", kQuestionBoxStyle);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
  EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Nein");

  // The mnemonics answer the box as it waits: Alt+J for Yes, Alt+N for No.
  const struct Case {
    Qt::Key key;
    int answer;
  } cases[] = {{Qt::Key_J, MBID_YES}, {Qt::Key_N, MBID_NO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QMessageBox asked;
    ConfigureMessageBox(asked, "Programm beenden", "?", kQuestionBoxStyle);
    bool pressed = false;
    QTimer::singleShot(0, &asked, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&asked));
      QTest::keyClick(&asked, c.key, Qt::AltModifier);
      pressed = true;
    });
    // Should the key not answer it, the box must not wait for ever.
    QTimer::singleShot(5000, &asked, [&] { asked.done(0); });
    asked.exec();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(MessageBoxAnswer(asked), c.answer);
  }
}

TEST_F(QtTranslationsTest, AnEntryFieldsContextMenuIsGerman) {
  QLineEdit field;
  field.setText("3F8");
  const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) texts << action->text();
  EXPECT_TRUE(texts.join('|').contains("Alles auswählen")) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace tempul
