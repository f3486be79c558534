// The class editor's Save waiting for a lock another computer left, under a real window manager:
// what a teacher can do with the keyboard, the mouse and the close boxes meanwhile leaves the
// sheet and the editor up until every file is written, and Quit waits until then.
#include "../selection/fixtures.h"
#include "classeditor/pupilgroupswindow.h"
#include "classeditor/pupilprogress.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/class1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/reallyquit.h"
#include "testenv.h"
#include "xview.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

using namespace PupilFileFormat;

class TestSaveWait : public QObject
{
    Q_OBJECT
    QString room;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
        QVERIFY2(!QStandardPaths::findExecutable("wmctrl").isEmpty(), "wmctrl is needed");
        Module1::TeacherMode = true;
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void init()
    {
        Fixtures::clear();
        room = Fixtures::pupils() + "/Room 4";
        QVERIFY(QDir().mkpath(room));
        for (const char *name : {"Ann", "Ben", "Cy"})
            QVERIFY(writeFile(room + u'/' + name + ".qvp", newPupil("apple")));
    }

    void whatTheTeacherDoesDuringTheWait_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Escape on the sheet") << "escape";
        QTest::newRow("close box of the sheet") << "close sheet";
        QTest::newRow("close box of the editor") << "close editor";
        QTest::newRow("click on Cancel") << "cancel";
        QTest::newRow("click on Save") << "save";
        QTest::newRow("Ctrl+Q") << "quit";
    }
    void whatTheTeacherDoesDuringTheWait()
    {
        QFETCH(QString, action);
        static int ticks = 0;
        ticks = 1000;
        Platform::setTicksSource([] { return ticks; });
        const auto restore = qScopeGuard([] { Platform::setTicksSource(nullptr); });
        const QString lock = room + "/.Ann.qvp.lock";
        QVERIFY(TextFile::writeLines(lock, {"otherhost 999 deadbeef"}));

        Module1::ClassPupilFolSel = room;
        PupilGroupsWindow *w = PupilGroupsWindow::shared();
        QPointer<PupilGroupsWindow> editor(w);
        w->show();
        QVERIFY(TestEnv::waitExposed(w));
        int result = -1;
        connect(w, &QDialog::finished, this, [&result](int r) { result = r; });
        w->PupilListBox->selectAll();
        w->NumberWordsPop->setCurrentIndex(3); // "25"
        const QRect content = XView::settledContent(w);
        auto centreOf = [&](QWidget *control) {
            return content.topLeft() + control->mapTo(w, control->rect().center());
        };
        const QPoint cancel = centreOf(w->CancelButton);
        const QPoint save = centreOf(w->OKButton);

        // Answers what comes up: a message (none should) and the quit question (Don't Quit).
        QStringList messages;
        bool saveRunning = false;
        int questionsDuringSave = 0;
        int questions = 0;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto *box = MessageDialog1::exists() ? MessageDialog1::shared() : nullptr; box && box->isVisible()) {
                messages << box->StaticText1->text();
                box->PushButton1->click();
            }
            if (ReallyQuit::exists() && ReallyQuit::shared()->isVisible()) {
                ++questions;
                if (saveRunning)
                    ++questionsDuringSave;
                ReallyQuit::shared()->PushButton1_Action();
            }
        });
        answer.start();

        // Once the Save waits at Ann's lock with the sheet in front: the teacher's action; then
        // time for the window manager and the program to act on it; then the lock has stood
        // unchanged long enough to be taken over.
        int phase = 0;
        int polls = 0;
        bool sheetStayed = false;
        bool editorStayed = false;
        QString keyboard;
        QTimer script;
        script.setInterval(20);
        connect(&script, &QTimer::timeout, this, [&] {
            if (phase == 0) {
                if (!PupilProgress::exists() || TextFile::readLines(lock).value(0) != "otherhost 999 deadbeef")
                    return;
                PupilProgress *sheet = PupilProgress::shared(w);
                if (!sheet->windowHandle() || !sheet->windowHandle()->isExposed())
                    return;
                if (action == "escape" && !XView::takesKeys(sheet) && ++polls < 250)
                    return; // the window manager hands it the keyboard
                keyboard = XView::keyboardOwner();
                polls = 0;
                phase = 1;
                if (action == "escape")
                    XView::pressKey("Escape");
                else if (action == "close sheet")
                    XView::closeRequest(sheet);
                else if (action == "close editor")
                    XView::closeRequest(w);
                else if (action == "cancel")
                    XView::clickAt(cancel);
                else if (action == "save")
                    XView::clickAt(save);
                else if (action == "quit")
                    XView::pressKey("ctrl+q");
            } else if (phase == 1 && ++polls == 50) {
                sheetStayed = PupilProgress::exists() && PupilProgress::shared(w)->isVisible();
                editorStayed = editor && editor->isVisible();
                phase = 2;
                ticks += 11 * 60; // eleven seconds on the lock's clock
            }
        });
        script.start();
        saveRunning = true;
        w->OKButton->click(); // returns once the Save has ended
        saveRunning = false;
        script.stop();
        QTest::qWait(300); // a held-back command that would still come
        answer.stop();

        QCOMPARE(phase, 2);
        QVERIFY2(sheetStayed, qPrintable("the sheet went while the Save waited; keyboard: " + keyboard));
        QVERIFY2(editorStayed, "the editor went while the Save waited");
        QCOMPARE(messages, QStringList());
        QCOMPARE(questionsDuringSave, 0);
        if (action != "quit")
            QCOMPARE(questions, 0);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists() && !PupilProgress::exists(); }));
        for (const char *name : {"Ann", "Ben", "Cy"}) {
            PupilData d;
            QCOMPARE(readFile(room + u'/' + name + ".qvp", d), ReadResult::Ok);
            QVERIFY2(d.numberWordsIndex == 3, name);
        }
        QCOMPARE(QDir(room).entryList({"*.lock*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(MainWindow::shared()->isVisible());
    }
};

QV_TEST_MAIN_WITH(Class1, TestSaveWait, true)
#include "tst_wm_savewait.moc"
