// Started with a document, as a file manager starts the program: the notice that documents are
// chosen from within the program opens in front of the main window that opened in the same turn,
// has the keyboard, and stays in front when a person clicks the main window.
#include "mainwindow/mainwindow.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/messagedialog.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestWmDocumentNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noticeInFront_data()
    {
        QTest::addColumn<int>("documents");
        // Start-up runs once per process: one launch.
        QTest::newRow("launch with one document") << 1;
    }
    void noticeInFront()
    {
        QFETCH(int, documents);
        // A home the program has run in before: its preferences are there.
        QDir().mkpath(Module1::QVPrefsFolder());
        Module1::TeacherMode = true;
        Module1::Voice = PreferencesFile::firstRunVoice();
        QVERIFY(Module1::SavePreferences());
        // As the program's start does: the start-up and the documents in one turn of the loop.
        bool started = false;
        QTimer::singleShot(0, [&] {
            Class1::App()->Event_Open();
            for (int i = 0; i < documents; ++i)
                Class1::App()->Event_OpenDocument(TestEnv::home() + QStringLiteral("/Ann Lee.qvp"));
            started = true;
        });
        QVERIFY(TestEnv::waitFor([&] { return started; }));
        MainWindow *main = MainWindow::shared();
        QVERIFY(MessageDialog1::exists());
        MessageDialog1 *box = MessageDialog1::shared();
        QCOMPARE(box->StaticText1->text(), QStringLiteral("Please choose your Pupil or Test from within Quorvel."));
        QVERIFY(TestEnv::waitExposed(main));
        QVERIFY(TestEnv::waitExposed(box));
        QTest::qWait(300); // the main window's own activation, if any, has come
        QVERIFY2(XView::staysAbove(box, main, TestEnv::WindowWaitMs),
                 "the notice opened behind the main window");
        QVERIFY2(XView::keepsKeyboard(box, TestEnv::WindowWaitMs), "the notice has not the keyboard");

        QVERIFY(XView::clickAt(XView::blankOfMainWindow(XView::contentRect(main))));
        QVERIFY(XView::keepsKeyboard(main, TestEnv::WindowWaitMs));
        QVERIFY2(XView::staysAbove(box, main, TestEnv::WindowWaitMs),
                 "a click on the main window sent the notice behind it");
        box->close();
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
    }
};

QV_TEST_MAIN_WITH(Class1, TestWmDocumentNotice, true)
#include "tst_wm_documentnotice.moc"
