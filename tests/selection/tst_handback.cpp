// The chooser's hand-back that logs a pupil on (mode 1) and loads a test (mode 2), with the
// main window's real pupil and test loading behind it.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "../shell/dialogdriver.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "platform/speechengine.h"
#include "selection/newpupil.h"
#include "selection/subgroup.h"
#include "settings/passwordmodal.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

using DialogDriver::whenShown;
using Fixtures::rows;

// Drives the chooser as a user would and checks what the main window and the Module1 globals hold
// afterwards. Module1::Selector is set before the chooser is fetched, 1 for pupils and 2 for
// tests, and then a row is picked in the first list before the second. The handlers for the
// password prompt and message boxes are armed before the click that opens them, because that click
// does not return until they are answered. The cases share one main window and one silent speech
// engine, so init() rebuilds the folders, unloads the pupil and resets the globals.
class TestHandBack : public QObject
{
    Q_OBJECT

    SilentSpeechEngine *engine = nullptr;
    SpeechChannel *channel = nullptr;

    // Finds the row by its exact text. A text that is not listed gives -1, which leaves no row
    // current.
    static void selectRow(QListWidget *list, const QString &text)
    {
        list->setCurrentRow(rows(list).indexOf(text));
    }

    // Writes a real pupil file, making its class folder first because init() starts from cleared
    // fixtures. The QVERIFY only leaves this helper when it fails: the failure is recorded, but
    // the caller runs on.
    static void makePupil(const QString &path, const QString &password, const QString &testReference = "None")
    {
        PupilFileFormat::PupilData data = PupilFileFormat::newPupil(password);
        data.testReference = testReference;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(PupilFileFormat::writeFile(path, data));
    }

    // Answers the password prompt with entry (cancels when entry is null) and the message that
    // may follow; message receives its text.
    static void answerPrompt(const QString &entry, QString *message, std::function<void()> onShown = {})
    {
        // Returns at once; the handler runs when the prompt comes up. Everything is captured by
        // value except what message points to, so that string must outlive the prompt.
        whenShown<PasswordModal>([entry, message, onShown](PasswordModal *prompt) {
            if (onShown)
                onShown();
            // Null and empty differ here: QString() cancels, while "" would be typed in and
            // submitted.
            if (entry.isNull()) {
                prompt->CancelButton->click();
                return;
            }
            // Armed before OK is clicked, because a refusal may open its box inside that click.
            // With a null message no handler is armed, so such callers must expect no box.
            if (message)
                whenShown<MessageDialog1>(
                    [message](MessageDialog1 *box) {
                        *message = box->StaticText1->text();
                        box->PushButton1->click();
                    },
                    nullptr, QString(), 1000);
            prompt->PasswordField->setText(entry);
            prompt->OKButton->click();
        });
    }

    static MainWindow *main() { return MainWindow::shared(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The channel is built on the engine and put in Module1 before main() first fetches the
        // window, so speech has somewhere to go from the start.
        engine = new SilentSpeechEngine({"Alex"});
        channel = new SpeechChannel(engine);
        Module1::sc = channel;
        main();
    }

    void cleanupTestCase()
    {
        // Taken down in reverse: the global is cleared first so that it never points at a deleted
        // channel, and the channel goes before the engine it was given.
        Module1::sc = nullptr;
        delete channel;
        delete engine;
    }

    // Gives each case the same start: Zed and Amy in class Blue, Root directly in the Pupils
    // folder, one test inside a unit and one outside. Only Amy has an assigned test, written as
    // unit and test joined by a colon.
    void init()
    {
        Fixtures::clear();
        const QString p = Fixtures::pupils();
        makePupil(p + "/Blue/Zed.qvp", "zebra");
        makePupil(p + "/Blue/Amy.qvp", "apple", "Grade 2:Week 3");
        makePupil(p + "/Root.qvp", "rooty");
        const QString t = Fixtures::tests();
        // The words of a test file are separated by carriage returns, so this test holds "cat" and
        // then "dog".
        Fixtures::file(t + "/Grade 2/Week 3.txt", "cat\rdog\r");
        Fixtures::file(t + "/Loose.txt", "sun\r");
        Module1::RequirePupilPasswords = true;
        Module1::TeacherPassword = TestEnv::teacherPassword(QStringLiteral("Chalk"));
        Module1::Talkative = false;
        Module1::DNumberWords = false;
        Module1::SayQueue = QStringList(1);
        // The window outlives the cases, so a pupil loaded by the one before must be dropped here.
        // The transcript is cleared last, so it starts empty.
        main()->UnloadMethod();
        engine->clearTranscript();
    }

    void cleanup()
    {
        // A failed check can leave dialogs stacked, so the topmost modal one is closed until none
        // is left.
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        // Asks exists() first, so that shared() is not called when there is no chooser to cancel.
        // The wait below then lets the dialogs finish going away before the next case.
        if (SubGroup::exists())
            SubGroup::shared()->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists() && !MessageDialog1::exists(); }));
    }

    void logOn_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("classLabel");
        QTest::addColumn<QString>("password");
        QTest::newRow("pupil in a class") << "Blue" << "Zed" << "/Blue/Zed.qvp" << "Blue" << "zebra";
        // The password set in init() is made from "Chalk", so "CHALK" shows that letter case does
        // not count. "ROOTY" for "rooty" shows the same for a pupil's own password.
        QTest::newRow("teacher password, any case") << "Blue" << "Zed" << "/Blue/Zed.qvp" << "Blue"
                                                    << "CHALK";
        QTest::newRow("None is the Pupils folder") << "None" << "Root" << "/Root.qvp" << "" << "ROOTY";
    }
    void logOn()
    {
        QFETCH(QString, cls);
        QFETCH(QString, pupil);
        QFETCH(QString, file);
        QFETCH(QString, classLabel);
        QFETCH(QString, password);
        Module1::Selector = 1;
        SubGroup *c = SubGroup::shared();
        // The class goes first because the second list shows the pupils of the selected class.
        selectRow(c->ClassListBox, cls);
        selectRow(c->ClassListBoxTwo, pupil);
        answerPrompt(password, nullptr);
        // ShowModalWithin() blocks, so the click is queued to run inside its event loop. The
        // password prompt then opens within that click.
        QTimer::singleShot(0, c, [c] { c->OKButton->click(); });
        QCOMPARE(c->ShowModalWithin(), int(QDialog::Accepted));
        QCOMPARE(Module1::PupilFile, Fixtures::pupils() + file);
        // The folder follows from the file: /Blue/Zed.qvp gives /Blue, and /Root.qvp gives the
        // Pupils folder itself, whose class label is empty.
        QCOMPARE(Module1::PupilFolSel, QFileInfo(Fixtures::pupils() + file).absolutePath());
        QCOMPARE(main()->LoadPupilLabel->text(), pupil);
        QCOMPARE(main()->ClassLabel->text(), classLabel);
    }

    void refusedPasswordShowsChooserAgain_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong") << "wrong" << "Sorry, that's not the correct password.";
        QTest::newRow("cancelled") << QString() << "";
    }
    void refusedPasswordShowsChooserAgain()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        // Root is loaded first: choosing again unloads it whatever the outcome.
        Module1::Selector = 1;
        SubGroup *c = SubGroup::shared();
        selectRow(c->ClassListBoxTwo, "Root");
        answerPrompt("rooty", nullptr);
        c->OKButton->click();
        QCOMPARE(main()->LoadPupilLabel->text(), QStringLiteral("Root"));

        c = SubGroup::shared();
        selectRow(c->ClassListBox, "Blue");
        selectRow(c->ClassListBoxTwo, "Zed");
        QString shown;
        bool reshown = false, wasHidden = false;
        // Notes, at the moment the prompt appears, whether the chooser has been hidden behind it.
        answerPrompt(entry, &shown, [&] { wasHidden = !c->isVisible(); });
        int result = -1;
        // The labels start as "unset" so that the empty strings expected later can only come from
        // the poll having read them.
        QString firstRow, secondRow, pupilLabel = "unset", classLabel = "unset";
        QTimer::singleShot(0, c, [c] { c->OKButton->click(); });
        // Once the prompt is answered the chooser is back, while the caller still waits.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, c, [&] {
            // Waits until the chooser has been hidden, is visible again and is the active modal
            // widget. In the "wrong" row the last condition also holds the poll back while the
            // message box is still open.
            if (!wasHidden || !c->isVisible() || QApplication::activeModalWidget() != c)
                return;
            // Stopped before anything else so that the readings are taken once. They come before
            // the cancel, which ends the chooser and lets ShowModalWithin() return.
            poll.stop();
            reshown = !c->isFinished();
            firstRow = SubGroup::selectedText(c->ClassListBox);
            secondRow = SubGroup::selectedText(c->ClassListBoxTwo);
            pupilLabel = main()->LoadPupilLabel->text();
            classLabel = main()->ClassLabel->text();
            c->CancelButton->click();
        });
        poll.start();
        result = c->ShowModalWithin();
        QVERIFY(wasHidden);
        QVERIFY(reshown);
        QCOMPARE(firstRow, QStringLiteral("Blue"));
        QCOMPARE(secondRow, QStringLiteral("Zed"));
        QCOMPARE(pupilLabel, QString());
        QCOMPARE(classLabel, QString());
        // Only the final cancel ends the modal call. The refused password alone did not, which is
        // why the chooser was still unfinished when polled.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(shown, message);
        QVERIFY(main()->LoadPupilLabel->text().isEmpty()); // the previous pupil stays unloaded
        QVERIFY(Module1::PupilFile.isEmpty());
    }

    void cancelChangesNothing()
    {
        Module1::Selector = 1;
        SubGroup *c = SubGroup::shared();
        selectRow(c->ClassListBox, "Blue");
        selectRow(c->ClassListBoxTwo, "Amy");
        // Logs Amy on first, so there is a loaded pupil for the cancel to leave alone.
        answerPrompt("apple", nullptr);
        c->OKButton->click();
        QCOMPARE(main()->LoadPupilLabel->text(), QStringLiteral("Amy"));
        QCOMPARE(main()->LoadTestLabel->text(), QStringLiteral("Week 3")); // her assigned test

        c = SubGroup::shared(); // opens on her class with her selected
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), QStringLiteral("Amy"));
        // Moves the selection away from Amy before cancelling, to show that selecting a row alone
        // loads nothing. No prompt handler is armed, as none should open.
        selectRow(c->ClassListBoxTwo, "Zed");
        c->CancelButton->click();
        QCOMPARE(main()->LoadPupilLabel->text(), QStringLiteral("Amy"));
        QCOMPARE(main()->ClassLabel->text(), QStringLiteral("Blue"));
        QCOMPARE(Module1::PupilFile, Fixtures::pupils() + "/Blue/Amy.qvp");
    }

    void loadTest_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("pupil");
        QTest::addColumn<bool>("fixedWords");
        QTest::addColumn<QStringList>("said");
        const QStringList choose{"you may now select the number of words you want and start the drill"};
        // Speech is turned on for every row, so the empty list shows that a test loaded without a
        // pupil is not announced.
        QTest::newRow("no pupil: silent") << "Grade 2" << "Week 3" << "Grade 2" << false << false << QStringList();
        QTest::newRow("pupil, words to choose") << "Grade 2" << "Week 3" << "Grade 2" << true << false << choose;
        QTest::newRow("pupil, words fixed") << "None" << "Loose" << "" << true << true
                                           << QStringList{"You may now start the drill"};
    }
    void loadTest()
    {
        QFETCH(QString, unit);
        QFETCH(QString, test);
        QFETCH(QString, category);
        QFETCH(bool, pupil);
        QFETCH(bool, fixedWords);
        QFETCH(QStringList, said);
        // Logs on while Talkative is still false from init(). Root has no assigned test, so the
        // test label checked later can only come from the mode 2 choice.
        if (pupil) {
            Module1::Selector = 1;
            SubGroup *c = SubGroup::shared();
            selectRow(c->ClassListBoxTwo, "Root");
            answerPrompt("rooty", nullptr);
            c->OKButton->click();
            QCOMPARE(main()->LoadPupilLabel->text(), QStringLiteral("Root"));
        }
        Module1::Talkative = true;
        Module1::DNumberWords = fixedWords;
        // Cleared after the log-on, so the transcript holds only what loading the test says.
        engine->clearTranscript();
        Module1::Selector = 2;
        SubGroup *c = SubGroup::shared();
        selectRow(c->ClassListBox, unit);
        selectRow(c->ClassListBoxTwo, test);
        // Calls the double-click handler directly: it must choose the test and finish the chooser
        // without OK.
        c->ClassListBoxTwo_DoubleClick();
        QVERIFY(c->isFinished());
        QCOMPARE(main()->LoadTestLabel->text(), test);
        QCOMPARE(main()->CategoryLabel->text(), category);
        // Words count from 1, so "Week 3" must give "cat" here and "Loose" must give "sun".
        // value() yields an empty string instead of failing if nothing was loaded.
        QCOMPARE(Module1::Word.value(1), unit == "None" ? QStringLiteral("sun") : QStringLiteral("cat"));
        QCOMPARE(c->TestFolSel, category);
        QCOMPARE(engine->transcript(), said);
    }

    // The main window's new-pupil command with this dialog behind it makes the pupil file.
    void newPupilFileMade()
    {
        Module1::RequirePupilPasswords = false;
        Module1::PupilFolSel = Fixtures::pupils();
        // Must be armed before NewPupilMethod(), which shows the dialog and returns only once it
        // is answered.
        whenShown<NewPupil>([](NewPupil *d) {
            d->NewPupilClassListBox->setCurrentRow(Fixtures::rows(d->NewPupilClassListBox).indexOf("Blue"));
            d->NameEditField->setText("Kim");
            d->PronounceField->setText("Kimm");
            d->OKButton->click();
        });
        main()->NewPupilMethod();
        const QString file = Fixtures::pupils() + "/Blue/Kim.qvp";
        QVERIFY(QFileInfo(file).isFile());
        PupilFileFormat::PupilData data;
        // Reads the file back from disk, so the pronunciation is checked as saved and not just as
        // held in memory. The labels below show that the new pupil is also logged on.
        QCOMPARE(PupilFileFormat::readFile(file, data), PupilFileFormat::ReadResult::Ok);
        QCOMPARE(data.namePronounce, QStringLiteral("Kimm"));
        QCOMPARE(main()->LoadPupilLabel->text(), QStringLiteral("Kim"));
        QCOMPARE(main()->ClassLabel->text(), QStringLiteral("Blue"));
    }

    void newPupilCancelledMakesNothing()
    {
        Module1::RequirePupilPasswords = false;
        // Compares the listing of the Pupils folder before and after, so a stray file or folder
        // would show as well as a pupil file.
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        whenShown<NewPupil>([](NewPupil *d) {
            d->NameEditField->setText("Kim");
            d->CancelButton->click();
        });
        main()->NewPupilMethod();
        QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
    }
};

QV_TEST_MAIN(TestHandBack)
#include "tst_handback.moc"
