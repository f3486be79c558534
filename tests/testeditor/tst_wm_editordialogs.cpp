// The test editor's own dialogs open over the editor, as the X server sees them under a window
// manager: the notice that there is no sound input (these tests run without a sound server) and
// Sound Settings, opened by a person's click on Options…. Each stands centred over the editor's
// content and in front of it.
#include "../mainwindow/drilltestkit.h"
#include "shell/class1.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testeditor/testeditor.h"
#include "../shell/dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace
{
// How far a dialog's content may stand from the editor's centre: centring rounds a half pixel.
constexpr int Slack = 1;

// Empty when dialog stands centred over editor and in front of it, else what the server shows.
QString overEditor(QWidget *dialog, QWidget *editor)
{
    QString seen;
    const bool there = TestEnv::waitFor(
        [&] {
            const QRect mine = XView::inPlace(dialog), over = XView::contentRect(editor);
            const QPoint off = mine.center() - over.center();
            const bool centred = qAbs(off.x()) <= Slack && qAbs(off.y()) <= Slack;
            seen = QStringLiteral("content at %1, the editor's at %2")
                       .arg(XView::describe(mine), XView::describe(over));
            if (centred && !XView::above(dialog, editor))
                seen += QStringLiteral(", behind the editor");
            return centred && XView::above(dialog, editor);
        },
        TestEnv::WindowWaitMs);
    return there ? QString() : seen;
}

QMessageBox *noDeviceNotice()
{
    return DialogDriver::visibleWindow<QMessageBox>(QStringLiteral("NoDeviceMessage"));
}

// Opens the editor on a small test as the main window's Edit command does.
TestEditor *openEditor()
{
    MainWindow *main = DrillKit::program();
    Module1::TestFile = DrillKit::writeTest(QString(), QStringLiteral("Animals"), {"cat", "dog", "horse"});
    main->ParseLoadTest();
    main->EditTestMethod();
    return TestEditor::shared();
}
} // namespace

class TestWmEditorDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Module1::sc = new SpeechChannel(new SilentSpeechEngine({QStringLiteral("Alex")}));
        QVERIFY(TestEnv::waitExposed(DrillKit::program()));
    }

    void cleanup()
    {
        if (QMessageBox *box = noDeviceNotice())
            box->done(QMessageBox::Ok);
        if (TestEditor::exists()) {
            Module1::changed = false;
            Module1::QuitWindowClose = true;
            Module1::quitwindow = false;
            TestEditor::shared()->close();
            QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }));
        }
    }

    void dialogsOpenOverTheEditor_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("No device found.") << QStringLiteral("NoDeviceMessage");
        QTest::newRow("Sound Settings") << QStringLiteral("AudioSettings");
    }
    void dialogsOpenOverTheEditor()
    {
        QFETCH(QString, dialog);
        TestEditor *editor = openEditor();
        QVERIFY(TestEnv::waitExposed(editor));
        XView::inPlace(editor);

        QMessageBox *notice = nullptr;
        QVERIFY2(
            TestEnv::waitFor([&] { return (notice = noDeviceNotice()) != nullptr; }, TestEnv::WindowWaitMs),
            "no \"No device found.\" notice: is there a sound server?");
        if (dialog == QLatin1String("NoDeviceMessage")) {
            const QString wrong = overEditor(notice, editor);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\"No device found.\": ") + wrong));
            QPointer<QMessageBox> gone(notice);
            QVERIFY2(XView::waitTakesKeys(notice), qPrintable("the keyboard is " + XView::keyboardBothWays()));
            QVERIFY(XView::pressKey(QStringLiteral("Return")));
            QVERIFY(TestEnv::waitFor([&gone] { return !gone || !gone->isVisible(); }, TestEnv::WindowWaitMs));
            return;
        }

        // Sound Settings: the notice answered, then Options… clicked as a person would.
        QPointer<QMessageBox> gone(notice);
        QVERIFY2(XView::waitTakesKeys(notice), qPrintable("the keyboard is " + XView::keyboardBothWays()));
        QVERIFY(XView::pressKey(QStringLiteral("Return")));
        QVERIFY(TestEnv::waitFor([&gone] { return !gone || !gone->isVisible(); }, TestEnv::WindowWaitMs));
        QVERIFY(XView::keepsKeyboard(editor, TestEnv::WindowWaitMs));

        // The dialog waits modally inside the click's handler: it is looked at from there.
        QString wrong = QStringLiteral("never looked at");
        bool timedOut = false, answered = false;
        DialogDriver::whenShown<QInputDialog>(
            [&](QInputDialog *settings) {
                wrong = overEditor(settings, editor);
                settings->reject();
                answered = true;
            },
            &timedOut, dialog, 25000);
        QString there;
        const bool clicked = XView::clickSeen(editor->OptionsButton, &there);
        // The driver writes here until it is done, a failed click or not.
        QVERIFY2(TestEnv::waitFor([&] { return answered || timedOut; }, 30000), "Sound Settings did not open");
        QVERIFY2(clicked, qPrintable("the editor is not in front at Options…: " + there + " is"));
        QVERIFY2(!timedOut, "Sound Settings did not open");
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("Sound Settings: ") + wrong));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmEditorDialogs, true)
#include "tst_wm_editordialogs.moc"
