// Return answers a settings window with OK, also after another of its buttons was used: under a
// window manager, with a person's clicks and keys, the button that was clicked keeps the focus
// but never takes Return over.
#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "settings/passwordchangemodal.h"
#include "settings/preferences.h"
#include "settings/useroptions.h"
#include "shell/backwindow.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "../shell/dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace
{
// A settings window, shown as the menu command shows it.
QDialog *openSettings(const QString &window)
{
    if (window == QLatin1String("Preferences")) {
        Preferences *p = Preferences::shared();
        p->show();
        return p;
    }
    UserOptions *o = UserOptions::shared();
    o->show();
    return o;
}

// Answers the dialog the button opened: fills it in and presses a real Return in it.
void answerWithReturn(QWidget *dialog, const std::function<void()> &fill)
{
    fill();
    QVERIFY2(XView::waitTakesKeys(dialog), qPrintable("the keyboard is " + XView::keyboardBothWays()));
    QVERIFY(XView::pressKey("Return"));
}

// How many of the colour picker's custom colours are colour.
int customCopies(const QColor &colour)
{
    int copies = 0;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        copies += QColorDialog::customColor(i) == colour ? 1 : 0;
    return copies;
}

// Whether a window of that name is on screen.
bool shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == name)
            return true;
    }
    return false;
}
} // namespace

class TestReturnKey : public QObject
{
    Q_OBJECT
    SpeechEngine *engine = nullptr;
    int m_finished = -1; // how the settings window ended
    int m_answered = 0;  // the button's dialog answered
    bool m_timedOut = false;
    bool m_reopened = false; // the button's dialog came again

private Q_SLOTS:
    void initTestCase()
    {
        engine = new SilentSpeechEngine({"Alex"}, this);
        Module1::sc = new SpeechChannel(engine);
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void init()
    {
        Module1::TeacherMode = false; // a teacher password is required: the change button is on
        Module1::TeacherPassword = TestEnv::teacherPassword("Owl42");
        Module1::HideDesktop = true; // the colour buttons are on
        Module1::bcolor = QColor(10, 20, 30);
        Module1::TempPassword.clear();
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (BackWindow::exists())
            BackWindow::shared()->hide();
        QCoreApplication::processEvents();
    }

    void returnPressesOk_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opens"); // the dialog the button opens
        QTest::newRow("Preferences: Change Teacher Password…")
            << "Preferences" << 2 << "ChangePasswordButton" << "PasswordChangeModal";
        QTest::newRow("Preferences: Color…") << "Preferences" << 0 << "ColorButton" << "ColorPicker";
        QTest::newRow("Pupil Options: Color…") << "Pupil Options" << 0 << "ColorButton" << "ColorPicker";
    }
    void returnPressesOk()
    {
        QFETCH(QString, window);
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, opens);
        QPointer<QDialog> settings = openSettings(window);
        QVERIFY(TestEnv::waitExposed(settings));
        settings->findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentIndex(tab);
        auto *extra = settings->findChild<QPushButton *>(button);
        QVERIFY(extra && extra->isVisible() && extra->isEnabled());
        QVERIFY(XView::keepsKeyboard(settings));

        // The button's own dialog, answered with OK through Return.
        m_answered = 0;
        m_timedOut = false;
        if (opens == QLatin1String("PasswordChangeModal")) {
            DialogDriver::whenShown<PasswordChangeModal>(
                [this](PasswordChangeModal *d) {
                    answerWithReturn(d, [d] {
                        d->OldPasswordField->setText("Owl42");
                        d->NewPasswordField->setText("Badger3");
                        d->NewPasswordAgainField->setText("Badger3");
                    });
                    ++m_answered;
                },
                &m_timedOut);
        } else {
            DialogDriver::whenShown<QColorDialog>(
                [this](QColorDialog *d) {
                    answerWithReturn(d, [d] { d->setCurrentColor(QColor(200, 100, 50)); });
                    ++m_answered;
                },
                &m_timedOut, opens);
        }
        // A person's click on the button.
        const QPoint at = XView::settledContent(settings).topLeft() + extra->mapTo(settings, extra->rect().center());
        QVERIFY(XView::clickAt(at));
        QVERIFY2(TestEnv::waitFor([&] { return m_answered == 1 && !shownWindow(opens); }),
                 qPrintable(QStringLiteral("answered %1, timed out %2").arg(m_answered).arg(m_timedOut)));
        if (opens == QLatin1String("PasswordChangeModal"))
            QVERIFY(Module1::TeacherPassword.matches("Badger3"));
        QVERIFY2(XView::waitTakesKeys(settings), qPrintable("the keyboard is " + XView::keyboardBothWays()));
        // The clicked button kept the focus, as it does for the teacher.
        TestEnv::waitFor([&] { return QApplication::activeWindow() == settings; });
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(extra));

        // Return now: OK closes the window; the button's dialog does not come again.
        m_reopened = false;
        DialogDriver::whenShown<QDialog>(
            [this](QDialog *d) {
                m_reopened = true;
                d->reject();
            },
            nullptr, opens, 3000);
        m_finished = -1;
        connect(settings, &QDialog::finished, this, [this](int result) { m_finished = result; });
        QVERIFY(XView::pressKey("Return"));
        QVERIFY2(TestEnv::waitFor([&] { return m_finished != -1; }),
                 qPrintable(QStringLiteral("%1 still open; the button's dialog came again: %2")
                                .arg(window)
                                .arg(m_reopened)));
        QCOMPARE(m_finished, int(QDialog::Accepted));
        if (opens == QLatin1String("ColorPicker"))
            QCOMPARE(Module1::bcolor, QColor(200, 100, 50)); // OK took the picked colour
        QVERIFY(!m_reopened);
        QTest::qWait(3100); // the watch for the button's dialog has given up
        QVERIFY(!m_reopened);
    }

    // In the colour picker, a click on "Add to Custom Colors" leaves that button with the focus;
    // Return then still presses OK (the colour picked is taken), and adds nothing more.
    void pickerReturnAfterAddToCustom_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QColor>("picked");
        QTest::newRow("Preferences: Color…") << "Preferences" << QColor(40, 160, 90);
        QTest::newRow("Pupil Options: Color…") << "Pupil Options" << QColor(150, 30, 200);
    }
    void pickerReturnAfterAddToCustom()
    {
        QFETCH(QString, window);
        QFETCH(QColor, picked);
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, Qt::white);
        QPointer<QDialog> settings = openSettings(window);
        QVERIFY(TestEnv::waitExposed(settings));
        settings->findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentIndex(0);
        auto *colorButton = settings->findChild<QPushButton *>(QStringLiteral("ColorButton"));
        QVERIFY(colorButton && colorButton->isVisible() && colorButton->isEnabled());
        QVERIFY(XView::keepsKeyboard(settings));

        m_answered = 0;
        m_timedOut = false;
        QString problem;
        DialogDriver::whenShown<QColorDialog>(
            [&](QColorDialog *d) {
                d->setCurrentColor(picked);
                QPushButton *add = nullptr;
                for (QPushButton *b : d->findChildren<QPushButton *>()) {
                    if (b->text().remove(u'&').startsWith(QLatin1String("Add to Custom Colors")))
                        add = b;
                }
                if (!add || !XView::keepsKeyboard(d)) {
                    problem = add ? "the picker never had the keyboard: " + XView::keyboardOwner()
                                  : QStringLiteral("no Add to Custom Colors button");
                    d->reject();
                    return;
                }
                // A person's click on the button, then Return.
                // Once the window manager has put the picker where Qt believes it is, and left it there.
                TestEnv::waitFor([d] {
                    const QRect seen = XView::settledContent(d);
                    return seen == d->geometry() && d->isActiveWindow();
                });
                const QPoint at = XView::contentOrigin(d) + add->mapTo(d, add->rect().center());
                XView::clickAt(at);
                if (!TestEnv::waitFor([&] { return customCopies(picked) == 1; })) {
                    QWidget *hit = QApplication::widgetAt(at);
                    problem = QStringLiteral("the click at %1,%2 (on %3) did not add the colour: %4 copies, current %5")
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) + u' ' + hit->objectName()
                                           : QStringLiteral("nothing"))
                                  .arg(customCopies(picked))
                                  .arg(d->currentColor().name());
                    d->reject();
                    return;
                }
                XView::pressKey(QStringLiteral("Return"));
                ++m_answered;
                // Waited for here, inside the picker's own wait: a picker left open is closed.
                if (!TestEnv::waitFor([d] { return !d->isVisible(); })) {
                    problem = QStringLiteral("Return left the picker open; the colour is now %1 times among the "
                                             "custom colours")
                                  .arg(customCopies(picked));
                    d->reject();
                }
            },
            &m_timedOut, QStringLiteral("ColorPicker"));
        QVERIFY(XView::clickAt(XView::settledContent(settings).topLeft() + colorButton->mapTo(settings, colorButton->rect().center())));
        const bool closed = TestEnv::waitFor([&] { return m_answered == 1 && !shownWindow(QStringLiteral("ColorPicker")); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(closed, qPrintable(QStringLiteral("answered %1, timed out %2").arg(m_answered).arg(m_timedOut)));
        QCOMPARE(customCopies(picked), 1); // added once only
        // The settings window's own OK, by Return: it keeps the colour the picker's OK took.
        QVERIFY2(XView::waitTakesKeys(settings), qPrintable("the keyboard is " + XView::keyboardBothWays()));
        m_finished = -1;
        connect(settings, &QDialog::finished, this, [this](int result) { m_finished = result; });
        QVERIFY(XView::pressKey("Return"));
        QVERIFY(TestEnv::waitFor([&] { return m_finished != -1; }));
        QCOMPARE(m_finished, int(QDialog::Accepted));
        QCOMPARE(Module1::bcolor, picked);
    }
};

QV_TEST_MAIN_WM(TestReturnKey)
#include "tst_wm_returnkey.moc"
