// Every shortcut the main window's menus show, pressed as a person presses it while the answer
// field has the keyboard: the menu's item is carried out, and the field does not take the key as
// one of its own editing keys (Ctrl+E, Ctrl+K, Ctrl+A on Linux). At rest and during a drill.
#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "shell/menubar1.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"
#include "xview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace
{
// The key as xdotool names it: "ctrl+shift+i", "ctrl+comma".
QString xdotoolKeys(const QKeySequence &keys)
{
    const QKeyCombination combination = keys[0];
    QStringList parts;
    if (combination.keyboardModifiers() & Qt::ControlModifier)
        parts << "ctrl";
    if (combination.keyboardModifiers() & Qt::ShiftModifier)
        parts << "shift";
    if (combination.keyboardModifiers() & Qt::AltModifier)
        parts << "alt";
    switch (combination.key()) {
    case Qt::Key_Comma:
        parts << "comma";
        break;
    case Qt::Key_Period:
        parts << "period";
        break;
    default:
        parts << QKeySequence(combination.key()).toString().toLower();
    }
    return parts.join(u'+');
}

// Every item of the menus that shows a shortcut, by name.
QList<QAction *> itemsWithShortcuts()
{
    QList<QAction *> items;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->shortcut().isEmpty())
                items << a;
        }
    };
    const QMenuBar *bar = MainWindow::shared()->findChild<QMenuBar *>();
    for (QAction *a : bar->actions())
        if (a->menu())
            walk(a->menu());
    return items;
}
} // namespace

class TestMenuKeys : public QObject
{
    Q_OBJECT
    QStringList m_triggered;

private Q_SLOTS:
    void initTestCase()
    {
        Module1::sc = new SpeechChannel(new SilentSpeechEngine({"Alex"}, this));
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        // The items are recorded here instead of carried out: a command's windows would take the
        // keyboard from the field, and what each command does is tried elsewhere.
        for (QAction *a : itemsWithShortcuts()) {
            QObject::disconnect(a, &QAction::triggered, MenuBar1::shared(), nullptr);
            const QString name = a->objectName();
            connect(a, &QAction::triggered, this, [this, name] { m_triggered << name; });
        }
    }

    void shortcutsReachTheMenuFromTheAnswerField_data()
    {
        QTest::addColumn<bool>("drill");
        QTest::newRow("at rest, a pupil and a test loaded") << false;
        QTest::newRow("in a drill") << true;
    }
    void shortcutsReachTheMenuFromTheAnswerField()
    {
        QFETCH(bool, drill);
        MainWindow *main = MainWindow::shared();
        main->LoadPupilLabel->setText("Ann");
        main->LoadTestLabel->setText("Short A Words");
        Module1::NoCancelTest = false;
        Module1::test = drill;
        main->SpellAttempt->setReadOnly(false);
        main->activateWindow();
        main->SpellAttempt->setFocus();
        QVERIFY2(TestEnv::waitFor([main] { return XView::hasKeyboard(main) && main->SpellAttempt->hasFocus(); }),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));

        // The items on as an open menu would show them now.
        MenuBar1::shared()->updateEnabling();
        QStringList tried, missed;
        for (QAction *a : itemsWithShortcuts()) {
            if (!a->isEnabled() || !a->isVisible())
                continue;
            const QString name = a->objectName();
            tried << name;
            const QString keys = xdotoolKeys(a->shortcut());
            // The caret at the start of a word: an editing key of the field would move it or cut.
            main->SpellAttempt->setText("cat");
            main->SpellAttempt->setCursorPosition(0);
            main->SpellAttempt->deselect();
            m_triggered.clear();
            QVERIFY(XView::pressKey(keys));
            const bool reached = TestEnv::waitFor([this, name] { return m_triggered.contains(name); }, 3000);
            if (!reached || m_triggered != QStringList{name} || main->SpellAttempt->text() != "cat" ||
                main->SpellAttempt->cursorPosition() != 0)
                missed << QString("%1 (%2: carried out %3; the field holds \"%4\", caret at %5)")
                              .arg(name, keys, m_triggered.join(", "), main->SpellAttempt->text())
                              .arg(main->SpellAttempt->cursorPosition());
        }
        QVERIFY2(missed.isEmpty(), qPrintable("not carried out from the answer field: " + missed.join("; ")));
        // The items a teacher reaches there: at rest Edit Test (Ctrl+E) and Edit Class (Ctrl+K),
        // which the field took before; in a drill Stop and Repeat.
        const QStringList expected = drill ? QStringList{"StopTestMenu", "RepeatMenu"}
                                           : QStringList{"EditTestMenu", "PupilGroupsMenu", "StartTestMenu"};
        for (const QString &name : expected)
            QVERIFY2(tried.contains(name), qPrintable(name + " was not on: " + tried.join(", ")));
        Module1::test = false;
    }
};

QV_TEST_MAIN_WM(TestMenuKeys)
#include "tst_wm_menukeys.moc"
