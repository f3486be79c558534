// The main window's command buttons, Submit, the movie player's events, the donation prompt,
// the hangman entry and the set-up event's switches.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "drill/thread1.h"
#include "hangman/hangwin.h"
#include "mainwindow/mainwindow.h"
#include "platform/movieplayer.h"
#include "platform/speechengine.h"
#include "selection/subgroup.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "speech/speechchannel.h"
#include "platform/textfile.h"
#include "platform/updater.h"
#include "shell/datafolders.h"
#include "drilltestkit.h"
#include "testenv.h"

namespace
{

// A drill step that takes a while: it marks the answer taken, counts itself and waits.
class SlowStep : public Thread1
{
public:
    // Lets the tests tell how many times Submit really started the step.
    int runs = 0;
    void Event_Run() override
    {
        Module1::Submitted = true;
        ++runs;
        // Long enough for a timer set to 100 ms to fire while the step is still running, which the
        // Submit tests depend on.
        Fibers::sleepMs(400);
    }
};

// Answers the next modal dialog by closing it, and remembers its title and texts.
struct ModalCloser : QObject {
    QString title;
    QStringList texts;
    // Number of dialogs closed so far. A test compares it with 1 to prove that the dialog
    // appeared, or with 0 to prove that none did.
    int seen = 0;
    // Call this before the action that opens the dialog. A modal dialog holds up its caller, so
    // the timer has to be pending already and fires inside the dialog's own event loop. If no
    // dialog is up yet, it tries again every 50 ms.
    void arm()
    {
        // Passing this as the context cancels a pending shot when the closer is destroyed, so no
        // callback reaches a closer that has gone out of scope with its test.
        QTimer::singleShot(50, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                arm();
                return;
            }
            ++seen;
            // Title and texts are copied before close(), after which the dialog may no longer
            // exist.
            title = modal->windowTitle();
            texts.clear();
            for (QLabel *l : modal->findChildren<QLabel *>())
                texts << l->text();
            modal->close();
        });
    }
};

// Stands in for the browser. QDesktopServices calls its handler by slot name, which is why the
// class needs Q_OBJECT and open() must be a slot taking a QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// Drives the main window's handlers either directly or through simulated clicks and keys, then
// checks the shared state in Module1, the sentences spoken and the dialogs shown. The window in mw
// lives across tests, and init() brings the flags, labels and transcript back to a known state.
// Handlers that open a modal dialog need a ModalCloser or a DrillKit callback in place beforehand,
// or the test would hang.
class TestHandlers : public QObject
{
    Q_OBJECT
private:
    MainWindow *mw = nullptr;
    // The engine's record of what was said, which tests compare as a whole list, so an extra
    // sentence fails as well.
    QStringList spoken() { return Module1::sc->engine()->transcript(); }
    void clearSpoken() { Module1::sc->engine()->clearTranscript(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The speech channel is set up before the window is made, and spoken() depends on it in
        // every test that follows.
        Module1::sc = new SpeechChannel;
        mw = MainWindow::shared();
        QVERIFY(TestEnv::waitExposed(mw));
    }

    // Qt Test runs this before each test function and also before each data row. Flags that are
    // not reset here, such as DNumberWords or QuitWindowClose, keep their value until a test
    // changes them.
    void init()
    {
        Module1::test = false;
        Module1::Submitted = false;
        Module1::Talkative = false;
        Module1::SelClassLaunch = false;
        Module1::DTestSelecting = false;
        // A list holding one empty string is the idle queue. Entry 0 is a placeholder and queued
        // sentences follow it, as in the lists the tests build below.
        Module1::SayQueue = QStringList(1);
        mw->LoadPupilLabel->clear();
        mw->LoadTestLabel->clear();
        clearSpoken();
    }

    // Submit (or Return) with no drill running only says so.
    void submitWithoutDrill()
    {
        // The field is read-only when no drill runs, so it is opened here to take the text and the
        // Return key.
        mw->SpellAttempt->setReadOnly(false);
        mw->SpellAttempt->setText(QStringLiteral("cat"));
        mw->SpellAttempt->setFocus();
        QTest::keyClick(mw->SpellAttempt, Qt::Key_Return);
        // The sentence may arrive a moment after the key press, so the transcript is polled for up
        // to three seconds.
        QVERIFY(TestEnv::waitFor([this] { return !spoken().isEmpty(); }, 3000));
        QCOMPARE(spoken(), QStringList{QStringLiteral("You have not started the drill yet.")});
        // The refusal must leave the typed answer in place and the field open for editing.
        QCOMPARE(mw->SpellAttempt->text(), QStringLiteral("cat"));
        QVERIFY(!mw->SpellAttempt->isReadOnly());
    }

    // Submit hands the answer over once per awaited answer, also when pressed again while it
    // waits for the previous step; the field turns read-only and the recording stops.
    void submitOncePerAnswer()
    {
        auto *step = new SlowStep;
        Module1::Threader = step;
        Module1::test = true;
        mw->SpellAttempt->setReadOnly(false);
        // init() left Submitted false and a drill is marked as running, so this press is accepted
        // and starts the step.
        mw->SubmitButton_Action();
        QCOMPARE(step->runs, 1);
        QVERIFY(mw->SpellAttempt->isReadOnly());

        // While the first step still runs, an answer counts as awaited again: the first press
        // waits for that step, and a second press meanwhile is dropped.
        Module1::Submitted = false;
        // Fires about 100 ms into the wait of the call below, while the first run still has most
        // of its 400 ms to go. Two presses then compete for one awaited answer, and the count must
        // go from 1 to 2, not to 3.
        QTimer::singleShot(100, mw, [this] { mw->SubmitButton_Action(); });
        mw->SubmitButton_Action();
        QCOMPARE(step->runs, 2);
        QVERIFY(TestEnv::waitFor([step] { return !step->isRunning(); }));
        // The extra 300 ms gives a wrongly queued third run time to start and be counted.
        QTest::qWait(300);
        QCOMPARE(step->runs, 2);

        // No answer awaited: nothing happens.
        Module1::Submitted = true;
        mw->SubmitButton_Action();
        QCOMPARE(step->runs, 2);
        // The global pointer is cleared before the step is deleted, so nothing can reach a deleted
        // step through it. The earlier wait made sure that the step was no longer running.
        Module1::Threader = nullptr;
        delete step;
    }

    // The drill stopped while Submit waited: the step is not run again.
    void submitAfterStop()
    {
        auto *step = new SlowStep;
        Module1::Threader = step;
        Module1::test = true;
        mw->SubmitButton_Action();
        Module1::Submitted = false;
        // Ends the drill while the second Submit is still waiting for the first run. Submit has to
        // look at the drill flag again after its wait, so the count stays at 1.
        QTimer::singleShot(100, mw, [] { Module1::test = false; });
        mw->SubmitButton_Action();
        QCOMPARE(step->runs, 1);
        QVERIFY(TestEnv::waitFor([step] { return !step->isRunning(); }));
        Module1::Threader = nullptr;
        delete step;
    }

    // Plays a real recording, because the point is that Submit stops the player and that the
    // player's stop event then clears MovieIsPlaying.
    void submitStopsRecording()
    {
        auto *step = new SlowStep;
        Module1::Threader = step;
        Module1::test = true;
        const QString wav = TestEnv::home() + QStringLiteral("/word.wav");
        {
            // One second of 16-bit mono silence.
            QFile f(wav);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 22050 samples of two bytes each make 44100 bytes, one second of sound.
            QByteArray data(22050 * 2, '\0');
            QDataStream s(&f);
            // RIFF files store numbers with the low byte first, while QDataStream writes the high
            // byte first by default.
            s.setByteOrder(QDataStream::LittleEndian);
            f.write("RIFF");
            // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format
            // chunk and 8 for the data header make 36, plus 44100 bytes of samples, so 44136.
            s << quint32(36 + data.size());
            f.write("WAVEfmt ");
            // The format chunk in order: its length 16, PCM, one channel, 22050 samples per
            // second, 44100 bytes per second, 2 bytes per sample frame, 16 bits per sample.
            s << quint32(16) << quint16(1) << quint16(1) << quint32(22050) << quint32(44100) << quint16(2)
              << quint16(16);
            f.write("data");
            s << quint32(data.size());
            f.write(data);
        }
        // The file object went out of scope with the block above and so closed the file. The
        // player opens a complete recording.
        QVERIFY(mw->MoviePlayer1->setMovie(wav));
        mw->MoviePlayer1->Play();
        // Confirms that sound was on before Submit, or the checks after it would prove nothing.
        QVERIFY(Module1::MovieIsPlaying);
        mw->SubmitButton_Action();
        QVERIFY(!mw->MoviePlayer1->isPlaying());
        QVERIFY(!Module1::MovieIsPlaying);
        QVERIFY(TestEnv::waitFor([step] { return !step->isRunning(); }));
        mw->MoviePlayer1->setMovie(QString());
        Module1::Threader = nullptr;
        delete step;
    }

    // setChecked() works on a disabled, hidden box and still emits its signals. The flag starts as
    // false so that the first check sees a real change.
    void integrateCheckbox()
    {
        Module1::Integrate = false;
        mw->IntegrateCheckbox->setChecked(true);
        QVERIFY(Module1::Integrate);
        mw->IntegrateCheckbox->setChecked(false);
        QVERIFY(!Module1::Integrate);
    }

    // Show History silences everything first, except during a drill.
    void showHistory()
    {
        Module1::SayQueue = QStringList{QString(), "one", "two"};
        Module1::test = true;
        mw->ShowResultsButton_Action();
        // During a drill the handler returns without touching the queue, so its three entries
        // remain.
        QCOMPARE(Module1::SayQueue.size(), 3);
        Module1::test = false;
        Module1::sc->Say(QStringLiteral("a long sentence that is still being spoken when history opens"));
        // Speech must be under way here, or the later count of 0 would not show that it was cut
        // off.
        QVERIFY(Module1::sc->NumSpeaking() > 0);
        // No pupil is loaded: the refusal waits over the main window, silence already made.
        int speakingAtRefusal = -1;
        bool timedOut = false;
        // Registered before the button is pressed, because the refusal box holds up the handler
        // until its button is clicked. The count is read while the box is still open, which shows
        // that the silence came first and not as a result of closing it.
        DrillKit::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                speakingAtRefusal = Module1::sc->NumSpeaking();
                box->PushButton1->click();
            },
            &timedOut);
        mw->ShowResultsButton_Action();
        QVERIFY(!timedOut);
        QCOMPARE(speakingAtRefusal, 0);
        QCOMPARE(Module1::SayQueue, QStringList(1));
        QCOMPARE(Module1::sc->NumSpeaking(), 0);
    }

    // The choosers get their mode before they are made, and their caption.
    void choosers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("caption");
        QTest::newRow("test") << "ChooseTestButton" << 2 << "Choose a Unit and a Test";
        QTest::newRow("pupil") << "ChoosePupilButton" << 1 << "Choose a Class and a Pupil";
    }

    // Each row presses one chooser button and lets the closer dismiss the dialog.
    void choosers()
    {
        QFETCH(QString, button);
        QFETCH(int, selector);
        QFETCH(QString, caption);
        QVERIFY(!SubGroup::exists());
        // Zero is neither of the expected modes, 1 and 2, so the value checked later must have
        // been set by the button.
        Module1::Selector = 0;
        ModalCloser closer;
        closer.arm();
        // The click returns once the dialog has been closed, so the closer's results can be read
        // straight away.
        mw->findChild<QPushButton *>(button)->click();
        QCOMPARE(closer.seen, 1);
        QVERIFY(closer.texts.contains(caption));
        QCOMPARE(Module1::Selector, selector);
        // The chooser must be gone before the next row, which begins by checking that none exists.
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists(); }));
    }

    // Log Off: the farewell names the pupil before unloading; the chooser only when asked for.
    void logoff_data()
    {
        QTest::addColumn<bool>("talkative");
        QTest::addColumn<bool>("chooser");
        QTest::newRow("quiet") << false << false;
        QTest::newRow("talkative") << true << false;
        QTest::newRow("talkative, chooser") << true << true;
    }

    // Speaking the farewell and offering the chooser depend on separate switches, but the pupil is
    // saved and unloaded in every row.
    void logoff()
    {
        QFETCH(bool, talkative);
        QFETCH(bool, chooser);
        Module1::Talkative = talkative;
        Module1::SelClassLaunch = chooser;
        Module1::SayQueue = QStringList{QString(), "queued"};
        mw->LoadPupilLabel->setText(QStringLiteral("Ada"));
        // A loaded pupil has a file; logging off saves it.
        Module1::PupilFolSel = TestEnv::home();
        // Logging off must add the extension itself, so this path is saved as "Ada.qvp", the file
        // looked for below.
        Module1::PupilFile = TestEnv::home() + "/Ada"; // just made: no extension yet
        ModalCloser closer;
        // Armed just for the row that expects a chooser. In the others seen stays 0.
        if (chooser)
            closer.arm();
        mw->LogoffButton_Action();
        QVERIFY(QFile::exists(TestEnv::home() + "/Ada.qvp"));
        // The sentence contains the pupil's name, so it has to be put together before the label is
        // cleared.
        QCOMPARE(spoken(), talkative ? QStringList{QStringLiteral("See you next time Ada.")} : QStringList());
        if (talkative)
            QCOMPARE(Module1::SayQueue, QStringList(1));
        QVERIFY(mw->LoadPupilLabel->text().isEmpty());
        QCOMPARE(closer.seen, chooser ? 1 : 0);
        if (chooser) {
            QCOMPARE(Module1::Selector, 1);
            QVERIFY(closer.texts.contains(QStringLiteral("Choose a Class and a Pupil")));
        }
    }

    void moviePlayerEvents()
    {
        Module1::MovieIsPlaying = false;
        // The player's signals are emitted by hand, so the window's handlers are tested without a
        // recording.
        Q_EMIT mw->MoviePlayer1->Event_Play();
        QVERIFY(Module1::MovieIsPlaying);
        Q_EMIT mw->MoviePlayer1->Event_Stop();
        QVERIFY(!Module1::MovieIsPlaying);
    }

    // Hangman: refused without pupil or test, ignored during a drill.
    void hangmanRefusals_data()
    {
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QString>("test");
        // Goes into DTestSelecting, where true means that pupils may not choose a test themselves.
        QTest::addColumn<bool>("noTestChoosing");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("neither") << ""
                                 << "" << false
                                 << "You must choose a pupil and a test before playing hang man.";
        // With choosing turned off, the sentence must not ask for a test, so it names the pupil
        // alone even though both are missing.
        QTest::newRow("neither, no choosing")
            << ""
            << "" << true << "You must choose a pupil before playing hang man.";
        QTest::newRow("no pupil") << ""
                                  << "Week 1" << false << "You must choose a pupil before playing hang man.";
        // Here a pupil is loaded but can't pick a test, so the sentence sends them to the teacher
        // instead.
        QTest::newRow("no test, no choosing")
            << "Ada"
            << "" << true
            << "tell your teacher to assign you a test or turn test selection back on in the preferences";
        QTest::newRow("no test") << "Ada"
                                 << "" << false << "you must choose a test before playing hang man.";
    }

    void hangmanRefusals()
    {
        QFETCH(QString, pupil);
        QFETCH(QString, test);
        QFETCH(bool, noTestChoosing);
        QFETCH(QString, sentence);
        mw->LoadPupilLabel->setText(pupil);
        mw->LoadTestLabel->setText(test);
        Module1::DTestSelecting = noTestChoosing;
        // A refusal speaks exactly one sentence, makes no hangman window and leaves the main
        // window on screen.
        mw->PlayHangManMethod();
        QCOMPARE(spoken(), QStringList{sentence});
        QVERIFY(!HangWin::exists());
        QVERIFY(mw->isVisible());
    }

    // init() cleared both labels, which would normally bring a spoken refusal. Silence here shows
    // that the drill check comes before the checks for pupil and test.
    void hangmanDuringDrill()
    {
        Module1::test = true;
        mw->PlayHangManMethod();
        QVERIFY(spoken().isEmpty());
        QVERIFY(!HangWin::exists());
    }

    // With pupil and test named, the game opens, the main window hides and waiting speech is
    // dropped.
    void hangmanStarts()
    {
        mw->LoadPupilLabel->setText(QStringLiteral("Ada"));
        mw->LoadTestLabel->setText(QStringLiteral("Week 1"));
        Module1::SayQueue = QStringList{QString(), "queued"};
        mw->PlayHangManMethod();
        QVERIFY(HangWin::exists());
        QVERIFY(HangWin::shared()->isVisible());
        QVERIFY(!mw->isVisible());
        QCOMPARE(Module1::SayQueue, QStringList(1));
        HangWin::shared()->close();
        // Shown again for the tests that follow: isVisible() on a label is false while its window
        // is hidden.
        mw->show();
    }

    void donation()
    {
        // The donation page as the settings file names it.
        const QString settings = Updater::settingsFile();
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The address itself contains "=" and "&". The checks on path and query below make sure
        // that the value is read whole and not cut at a later "=".
        f.write("[web]\ndonate=https://quorvel.example.net/?area=app&app=quorvel&pg=purchase\n");
        f.close();
        // The window already exists, so it has to be told to bring its donation line up to date
        // with the new file.
        mw->UpdateDonationLine();
        UrlCatcher catcher;
        // Takes over https links for the whole application, so the click ends in the catcher and
        // no browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QTest::mouseClick(mw->DonateLink, Qt::LeftButton);
        // Must come before the catcher goes out of scope, or the handler would point to a
        // destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first().query(), QStringLiteral("area=app&app=quorvel&pg=purchase"));
        QCOMPARE(catcher.opened.first().path(), QStringLiteral("/"));
        QVERIFY(mw->DonateLabel->isVisible());

        // The pointer shape is checked on the window as a whole, a hand while over the link and an
        // arrow again afterwards.
        mw->DonateLink1_MouseEnter();
        QCOMPARE(mw->cursor().shape(), Qt::PointingHandCursor);
        mw->DonateLink1_MouseExit();
        QCOMPARE(mw->cursor().shape(), Qt::ArrowCursor);
    }

    void alreadyDonated()
    {
        QDir().mkpath(Module1::QVPrefsFolder());
        const QString prefs = Module1::QVPrefsFolder() + "/Quorvel Preferences";
        // An old file is removed first, so the lines read below must have been written by this
        // click.
        QFile::remove(prefs);
        ModalCloser closer;
        // The thank-you box is modal, so the closer has to be waiting before the handler is
        // called.
        closer.arm();
        QCOMPARE(mw->DonateLink1_MouseDown(3, 3), false);
        QCOMPARE(closer.seen, 1);
        QVERIFY(closer.texts.contains(QStringLiteral("Thank you.")));
        QVERIFY(!mw->DonateLabel->isVisible());
        QVERIFY(!mw->DonateLink->isVisible());
        QVERIFY(!mw->DonateLink1->isVisible());
        // The choice is kept: the preferences file now says the prompt is hidden.
        const QStringList lines = TextFile::readLines(prefs);
        // The file is written complete, with 30 lines, and the donation setting is the last of
        // them.
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.last(), QStringLiteral("DonateVisible=False"));
    }

    // The set-up event applies the teacher's switches and places the window.
    void openSwitches_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("account");
        QTest::newRow("allowed") << false << false;
        QTest::newRow("all denied") << true << false;
        QTest::newRow("account mode") << false << true;
    }

    // The switches take effect when a window is set up, so each row closes the current window,
    // sets them and makes a new one.
    void openSwitches()
    {
        QFETCH(bool, all);
        QFETCH(bool, account);
        // Without this flag the window refuses to close and the wait below would fail.
        Module1::QuitWindowClose = true;
        mw->close();
        QVERIFY(TestEnv::waitFor([] { return !MainWindow::exists(); }));
        // For these four flags true means denied, so the "all denied" row turns them on together.
        Module1::DNumberWords = Module1::DIntegrate = Module1::DNewPupil = Module1::DTestSelecting = all;
        Module1::IndividualAccountMode = account;
        mw = MainWindow::shared();
        QCOMPARE(mw->NumberWords->isEnabled(), !all);
        QCOMPARE(mw->StaticNumWords->palette().color(QPalette::WindowText),
                 all ? QColor(128, 128, 128) : QColor(Qt::black));
        QCOMPARE(mw->NumberWords->currentText(), QStringLiteral("10"));
        // A new pupil needs both conditions: account mode alone disables this button, while
        // choosing a test stays possible.
        QCOMPARE(mw->NewPupilButton->isEnabled(), !all && !account);
        QCOMPARE(mw->ChooseTestButton->isEnabled(), !all);
        // Integrate stays disabled in every row, even where its switch allows it.
        QVERIFY(!mw->IntegrateCheckbox->isEnabled());
        const int h = QGuiApplication::primaryScreen()->geometry().height();
        // On a screen 1080 high the content starts at (1080 - 430) / 2 = 325. A height of 480
        // would give 25 by the same sum but is placed at 42 instead.
        QCOMPARE(mw->geometry().y(), h == 480 ? 42 : (h - 430) / 2); // the content's top edge
        QCOMPARE(Module1::OwlMode, 1);
        // init() doesn't reset these flags apart from DTestSelecting, so they are put back here
        // before another row or test makes a window.
        Module1::DNumberWords = Module1::DIntegrate = Module1::DNewPupil = Module1::DTestSelecting = false;
        Module1::IndividualAccountMode = false;
    }
};

QV_TEST_MAIN(TestHandlers)
#include "tst_handlers.moc"
