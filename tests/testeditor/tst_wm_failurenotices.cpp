// A notice that a command failed waits over the window whose command it was: under a real window
// manager it comes up modal (and the window manager is told so), in front of that window with the
// keyboard, and keeps the keyboard and the front after a person's click on that window, on another
// window of the program and on the bare desktop; a click on its OK answers it. The notices of the
// test editor (Auto-Fill without or with an unreadable "Everything", a test that could not be
// saved, a recording that could not be saved) and of the main window (History without a pupil, a test that could not be
// loaded).
#include "../shell/settingsfixture.h"
#include "editorkit.h"
#include "ownerview.h"
#include "platform/audioinput.h"
#include "platform/windowstack.h"
#include "shell/aboutwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "testeditor/thread4.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace
{
// Points of a window's content some way in from its edges, for a click beside what covers it.
QList<QPoint> pointsOf(const QRect &content)
{
    QList<QPoint> points;
    for (int y = content.top() + 10; y < content.bottom() - 10; y += 11)
        for (int x = content.left() + 10; x < content.right() - 10; x += 13)
            points << QPoint(x, y);
    return points;
}

// The frames of the program's shown windows, with some room for shadows and borders.
QList<QRect> framesOfShown()
{
    QList<QRect> frames;
    for (QWidget *w : XView::shownFrontToBack())
        frames << XView::contentRect(w).marginsAdded(XView::frameExtents(w).value_or(QMargins(8, 40, 8, 8)))
                      .adjusted(-6, -6, 6, 6);
    return frames;
}

// The frames of the shown windows in front of window.
QList<QRect> framesInFrontOf(const QWidget *window)
{
    QList<QRect> frames;
    for (QWidget *w : XView::shownFrontToBack()) {
        if (w == window)
            break;
        frames << XView::contentRect(w).marginsAdded(XView::frameExtents(w).value_or(QMargins(8, 40, 8, 8)))
                      .adjusted(-4, -4, 4, 4);
    }
    return frames;
}

QString localTests()
{
    return DataFolders::supportFolderPath() + QStringLiteral("/Tests");
}
} // namespace

class TestWmFailureNotices : public QObject
{
    Q_OBJECT
    QStringList m_problems;
    bool m_acted = false;
    QString m_said;

    void fail(const QString &what) { m_problems << what + XView::keyboardAndStacking(); }

    // The notice in front of owner with the keyboard once the window manager is done, and still so.
    bool holds(const QWidget *box, const QWidget *owner)
    {
        return XView::holds([box, owner] { return XView::hasKeyboard(box) && XView::above(box, owner); },
                            TestEnv::WindowWaitMs);
    }

    void clickAndCheck(const QString &where, const QPoint &p, QPointer<MessageDialog1> box, QWidget *owner)
    {
        if (const QString step = XView::clickStep(p, QStringLiteral("no bare point of ") + where); !step.isEmpty())
            fail(step);
        else if (!box)
            fail(QStringLiteral("a click on ") + where + QStringLiteral(" closed the notice"));
        else if (!holds(box, owner))
            fail(QStringLiteral("a click on ") + where + QStringLiteral(" took the keyboard or the front"));
    }

    // What a person does with the notice up: done from inside its wait.
    void tryTheNotice(QPointer<MessageDialog1> box, QWidget *owner, QWidget *other)
    {
        m_acted = true;
        m_said = box->StaticText1->text();
        XView::framedRect(box);
        XView::inPlace(box);
        if (box->windowModality() == Qt::NonModal || !OwnerView::toldModal(box))
            fail(QStringLiteral("the notice does not wait to be answered"));
        if (!holds(box, owner))
            fail(QStringLiteral("the notice came up without the keyboard or behind its window"));

        // Its own window, beside the notice.
        clickAndCheck(owner->objectName(),
                      XView::firstUncovered(pointsOf(XView::contentRect(owner)), framesInFrontOf(owner)), box, owner);
        // Another window of the program.
        if (box)
            clickAndCheck(other->objectName(),
                          XView::firstUncovered(pointsOf(XView::contentRect(other)), framesInFrontOf(other)), box,
                          owner);
        // The bare desktop.
        if (box)
            clickAndCheck(QStringLiteral("the desktop"),
                          XView::firstUncovered(pointsOf(XView::workArea().adjusted(10, 10, -10, -10)), framesOfShown()),
                          box, owner);

        // Answered with a person's click on OK.
        if (!box)
            return;
        XView::inPlace(box);
        QString there;
        if (!XView::clickSeen(box->PushButton1, &there))
            fail(QStringLiteral("the notice is not in front at its OK: %1 is").arg(there));
        if (!TestEnv::waitFor([] { return !MessageDialog1::exists(); }, TestEnv::WindowWaitMs)) {
            fail(QStringLiteral("a click on OK did not answer the notice"));
            if (box)
                box->close();
        }
    }

    // About, moved to the upper left: another window of the program to click.
    static QWidget *anotherWindow()
    {
        AboutBox *about = AboutBox::shared();
        about->show();
        TestEnv::waitExposed(about);
        const QRect at = XView::inPlace(about);
        const QRect area = XView::workArea();
        about->move(about->pos() + QPoint(area.left() + 20 - at.left(), area.top() + 50 - at.top()));
        TestEnv::waitFor([about, area] { return XView::inPlace(about).left() < area.left() + 60; });
        return about;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Module1::Talkative = false;
        QDir().mkpath(Module1::QVPrefsFolder());
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (MessageDialog1::exists())
            MessageDialog1::shared()->close();
        if (AboutBox::exists())
            AboutBox::shared()->close();
        if (TestEditor::exists() && TestEditor::shared()->recordingPending())
            TestEditor::shared()->DontSaveSoundMethod(); // else the close asks about the take
        QVERIFY(EditorKit::closeQuietly());
        Module1::TeacherMode = false;
        QDir(localTests()).removeRecursively();
        QFile::remove(RecordedWord::recordingPath(QStringLiteral("grey")));
    }

    void failureWaitsOverItsWindow_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("Auto-Fill without Everything")
            << "autofill missing"
            << "To Auto-Fill sayings, the test \"Everything\" must be in the \"Tests\" folder.";
        QTest::newRow("Auto-Fill with an unreadable Everything")
            << "autofill unreadable"
            << "An error occurred reading the test \"Everything\". Make sure it has at least read permissions.";
        QTest::newRow("a test that could not be saved") << "test save" << "The test could not be saved as \"";
        QTest::newRow("a recording that could not be saved")
            << "recording save" << "The recording could not be saved as \"grey.wav\". ";
        QTest::newRow("History without a pupil")
            << "history" << "Cannot show History without a Pupil. Please Load or create a New Pupil.";
        QTest::newRow("a test that could not be loaded")
            << "test load" << "Ooops! A file was moved since I last looked. Please try again.";
    }
    void failureWaitsOverItsWindow()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        MainWindow *main = DrillKit::program();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
        Module1::TeacherMode = true;
        const bool inEditor = failure != QLatin1String("history") && failure != QLatin1String("test load");
        QDir(localTests()).removeRecursively();
        if (failure == QLatin1String("autofill unreadable"))
            QVERIFY(QDir().mkpath(localTests() + QStringLiteral("/Everything"))); // a folder: it cannot be read

        QWidget *owner = main;
        TestEditor *editor = nullptr;
        if (failure == QLatin1String("recording save"))
            EditorKit::writeRecording(QStringLiteral("grey"), 2.0);
        if (inEditor) {
            Module1::TestFile = DrillKit::writeTest(QString(), QStringLiteral("Animals"), {"apple", "grey"});
            main->ParseLoadTest();
            main->EditTestMethod();
            editor = TestEditor::shared();
            owner = editor;
            QVERIFY(TestEnv::waitExposed(editor));
            if (!AudioInput::hasDevice()) {
                QPointer<QWidget> notice;
                QVERIFY(TestEnv::waitFor(
                    [&] {
                        return (notice = OwnerView::shown<QMessageBox>(QStringLiteral("NoDeviceMessage"))) !=
                               nullptr;
                    },
                    TestEnv::WindowWaitMs));
                QVERIFY(TestEnv::waitFor([&] { return notice && XView::hasKeyboard(notice); },
                                         TestEnv::WindowWaitMs));
                QVERIFY(XView::pressKey(QStringLiteral("Return")));
                QVERIFY(
                    TestEnv::waitFor([&] { return !notice || !notice->isVisible(); }, TestEnv::WindowWaitMs));
            }
            if (failure == QLatin1String("recording save")) {
                // A take of grey's recording, edited: made before the disk fills, as the
                // teacher's take is.
                editor->selectRow(1);
                QCOMPARE(editor->Word1Field->text(), QStringLiteral("grey"));
                const auto panel = [editor] {
                    return QStringLiteral("Edit %1, Save %2, Record %3, Trim %4, no device %5, keyboard %6")
                        .arg(editor->EditButton->isEnabled())
                        .arg(editor->SaveButton->isEnabled())
                        .arg(editor->RecordButton->isEnabled())
                        .arg(editor->TrimButton->isEnabled())
                        .arg(!AudioInput::hasDevice())
                        .arg(XView::keyboardBothWays())
                           + QStringLiteral(", file %1 (%2 bytes), take %3 (%4)")
                                 .arg(editor->DestinationFile)
                                 .arg(QFileInfo(editor->DestinationFile).size())
                                 .arg(editor->TempMovieFile)
                                 .arg(QFileInfo::exists(editor->TempMovieFile));
                };
                QVERIFY2(editor->EditButton->isEnabled(), qPrintable(panel()));
                editor->EditButton->click();
                QVERIFY2(editor->recordingPending(), qPrintable(panel()));
                editor->TrimEdgesButton->click();
                editor->TrimButton->click();
                QVERIFY2(editor->recordingPending(), qPrintable(panel()));
            }
        }
        // The window at the lower right, About at the upper left: each has points to click.
        {
            const QRect before = XView::inPlace(owner);
            const QRect area = XView::workArea();
            const QPoint to(area.right() - before.width() - 30, area.bottom() - before.height() - 30);
            owner->move(owner->pos() + (to - before.topLeft()));
            QVERIFY(TestEnv::waitFor([&] { return qAbs(XView::inPlace(owner).left() - to.x()) <= 30; }));
        }
        QWidget *other = anotherWindow();
        XView::inPlace(owner);
        owner->activateWindow();
        QVERIFY2(TestEnv::waitFor([owner] { return XView::hasKeyboard(owner); }), qPrintable(XView::keyboardAndStacking()));

        m_problems.clear();
        m_acted = false;
        m_said.clear();
        bool timedOut = false;
        OwnerView::whenFound(
            [] { return OwnerView::shown(QStringLiteral("MessageDialog1")); },
            [&](QWidget *w) { tryTheNotice(static_cast<MessageDialog1 *>(w), owner, other); }, &timedOut, 25000);
        {
            FileSizeLimit full(8); // no file grows past 8 bytes: saves fail, also for root
            bool asked = true;
            if (failure.startsWith(QLatin1String("autofill")))
                asked = XView::clickSeen(editor->AutoFillButton);
            else if (failure == QLatin1String("test save"))
                editor->SaveTestMethod();
            else if (failure == QLatin1String("recording save"))
                editor->SaveButton->click(); // returns once the notice is answered
            else if (failure == QLatin1String("history")) {
                main->LoadPupilLabel->clear();
                main->_TestResultsMenu_Action(); // the History button is off without a pupil
            } else {
                QDir().mkpath(localTests() + QStringLiteral("/Unit 3/Moved.txt"));
                Module1::TestFile = localTests() + QStringLiteral("/Unit 3/Moved.txt");
                main->ParseLoadTest();
            }
            QVERIFY2(TestEnv::waitFor([&] { return (m_acted && !MessageDialog1::exists()) || timedOut; }, 90000)
                         && !timedOut,
                     qPrintable(QStringLiteral("acted %1, timed out %2").arg(m_acted).arg(timedOut)));
            QVERIFY(asked);
        }
        QVERIFY2(m_said.startsWith(message), qPrintable(m_said));
        QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(QStringLiteral("\n"))));
        if (failure == QLatin1String("recording save")) {
            QVERIFY(editor->recordingPending()); // the take stays for another try
            editor->DontSaveSoundMethod();
        }
        if (editor && failure.startsWith(QLatin1String("autofill")))
            QVERIFY(
                TestEnv::waitFor([editor] { return !editor->Threadet->isRunning(); }, TestEnv::WindowWaitMs));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmFailureNotices, true)
#include "tst_wm_failurenotices.moc"
