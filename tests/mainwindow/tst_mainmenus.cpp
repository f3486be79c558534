// The main window's menu items: which are usable during and outside a drill, what they run,
// and the teacher gate in front of the teacher's commands.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "drilltestkit.h"
#include "mainwindow/testimport.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "testenv.h"

using namespace Module1;

namespace
{
// The items whose state enabledItems reports. A name that is not listed here is not checked by the
// enabling test, so a new menu item has to be added here and to the rows that expect it.
const QStringList kWindowItems = {"TestResultsMenu", "NewPupilMenu", "RepeatMenu",
                                  "EditTestMenu",    "NewTestMenu",  "ImportTextTestMenu",
                                  "StartTestMenu",   "StopTestMenu", "ChangePupilPasswordMenu",
                                  "PupilGroupsMenu", "Unload",       "HangNewGame",
                                  "TestChoose",      "PupilChoose",  "CreateNetworkMenu",
                                  "AboutQuorvelMenu"};

const QStringList kIdleAlways = {"AboutQuorvelMenu",   "HangNewGame",      "NewPupilMenu", "TestChoose",
                                 "PupilChoose",        "StartTestMenu",    "NewTestMenu",  "PupilGroupsMenu",
                                 "ImportTextTestMenu", "CreateNetworkMenu"};
} // namespace

// Commands are sent by name through MenuBar1::dispatch and judged by what they leave behind:
// globals, labels, spoken sentences and windows. A command may wait inside a modal dialog, so the
// answer is arranged before dispatch is called and given while it is still running.
class MainMenusTest : public QObject
{
    Q_OBJECT
    MainWindow *w = nullptr;
    MenuBar1 *bar = nullptr;

    QStringList enabledItems()
    {
        bar->updateEnabling();
        QStringList on;
        for (const QString &name : kWindowItems) {
            QAction *a = bar->item(name);
            // Returned as the whole result, so the comparison fails and shows the name instead of
            // a null pointer being used.
            if (!a)
                return {QStringLiteral("missing item ") + name};
            if (a->isEnabled())
                on << name;
        }
        on.sort();
        return on;
    }

    // Watches for the message box of the last answered prompt until the next test begins.
    std::shared_ptr<bool> watchingMessages;

    // Answers the teacher prompt with entry, or cancels it when entry is empty; records what the
    // wrong-password message said.
    void answerPrompt(const QString &entry, bool *prompted, QString *message)
    {
        // The value of the flag is not read, its lifetime is what counts: the polling holds a weak
        // pointer, so dropping or replacing this one ends it.
        watchingMessages = std::make_shared<bool>(true);
        const std::weak_ptr<bool> watching = watchingMessages;
        DrillKit::whenShown<PasswordModal>([=](PasswordModal *p) {
            *prompted = true;
            QCOMPARE(p->windowTitle(), QStringLiteral("Please Enter Your Teacher Password"));
            if (entry.isEmpty()) {
                p->CancelButton->click();
                return;
            }
            p->PasswordField->setText(entry);
            // However long the check takes, a message box that comes is answered and read.
            auto poll = std::make_shared<std::function<void()>>();
            // A function holding a strong pointer to itself would not be freed. It keeps a weak
            // one, and the pending timer call holds the strong one that keeps it alive until the
            // next look.
            std::weak_ptr<std::function<void()>> self = poll;
            *poll = [=]() {
                if (watching.expired())
                    return;
                if (auto *box = DrillKit::visibleWindow<MessageDialog1>()) {
                    *message = box->StaticText1->text();
                    box->PushButton1->click();
                    return;
                }
                QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
            };
            // The first look is queued before OK is clicked, so that polling goes on even if the
            // click does not return until the message box has been answered.
            QTimer::singleShot(0, [poll] { (*poll)(); });
            p->OKButton->click();
        });
    }

private Q_SLOTS:
    void initTestCase();
    void init();

    void enabling_data();
    void enabling();
    void teacherGate_data();
    void teacherGate();
    void everyTeacherCommandIsGated_data();
    void everyTeacherCommandIsGated();
    void startOnlyWhileButtonEnabled();
    void historyNotDuringDrill();
    void repeatPressesTheButton();
    void logoffSaysGoodbyeAndForgetsFanfare();
    void logoffWithoutPupilFileSaysWhatIsMissing();
    void changePupilPassword();
};

void MainMenusTest::initTestCase()
{
    w = DrillKit::program();
    bar = MenuBar1::shared();
    bar->installOn(w);
    w->activateWindow();
    QVERIFY(TestEnv::waitActive(w));
    QCOMPARE(MenuBar1::frontWindow(), w);
}

void MainMenusTest::init()
{
    // Must stop any polling left from the previous test, whose pointers lead to local variables of
    // a function that has returned.
    watchingMessages.reset();
    test = false;
    NoCancelTest = DNewPupil = DTestSelecting = RequirePupilPasswords = DPassword = NetworkActive = false;
    TeacherMode = true;
    TeacherPassword = TestEnv::teacherPassword(QStringLiteral("Owl"));
    // The choosers set by the tests refer to their local variables, so none may stay installed
    // after its test.
    TestImport::setChooserForTests(nullptr);
    w->LoadPupilLabel->clear();
    w->LoadTestLabel->clear();
    w->StartTestButton->setEnabled(true);
    DrillKit::clearSpoken();
}

void MainMenusTest::enabling_data()
{
    QTest::addColumn<bool>("drill");
    QTest::addColumn<bool>("noCancel");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<bool>("testLoaded");
    QTest::addColumn<bool>("requirePasswords");
    QTest::addColumn<bool>("denyPassword");
    QTest::addColumn<bool>("denials");
    QTest::addColumn<QStringList>("expected");
    // A drill overrules the rest: pupil and test are loaded and passwords are required, yet just
    // three items remain.
    QTest::newRow("drill") << true << false << true << true << true << false << false
                           << QStringList{"AboutQuorvelMenu", "RepeatMenu", "StopTestMenu"};
    QTest::newRow("drill, pupils may not stop") << true << true << true << true << true << false << false
                                                << QStringList{"AboutQuorvelMenu", "RepeatMenu"};
    QTest::newRow("idle, nothing loaded")
        << false << false << false << false << true << false << false << kIdleAlways;
    // Each loaded thing adds its own items: the pupil brings TestResultsMenu and Unload, the test
    // brings EditTestMenu. ChangePupilPasswordMenu needs a pupil, passwords required and no
    // denial, as the next two rows show by leaving out one of these.
    QTest::newRow("pupil and test, passwords required")
        << false << false << true << true << true << false << false
        << kIdleAlways + QStringList{"TestResultsMenu", "Unload", "ChangePupilPasswordMenu", "EditTestMenu"};
    QTest::newRow("pupil, password change denied") << false << false << true << false << true << true << false
                                                   << kIdleAlways + QStringList{"TestResultsMenu", "Unload"};
    QTest::newRow("pupil, no passwords") << false << false << true << false << false << false << false
                                         << kIdleAlways + QStringList{"TestResultsMenu", "Unload"};
    QStringList denied = kIdleAlways;
    denied.removeAll("NewPupilMenu");
    denied.removeAll("TestChoose");
    denied.removeAll("CreateNetworkMenu");
    // The three switches are set together from one column, so this row shows their joint effect.
    // EditTestMenu is still expected, since a test is loaded.
    QTest::newRow("new pupil and tests denied, network mode")
        << false << false << false << true << false << false << true << denied + QStringList{"EditTestMenu"};
}

void MainMenusTest::enabling()
{
    QFETCH(bool, drill);
    QFETCH(bool, noCancel);
    QFETCH(bool, pupil);
    QFETCH(bool, testLoaded);
    QFETCH(bool, requirePasswords);
    QFETCH(bool, denyPassword);
    QFETCH(bool, denials);
    QFETCH(QStringList, expected);
    test = drill;
    NoCancelTest = noCancel;
    RequirePupilPasswords = requirePasswords;
    DPassword = denyPassword;
    DNewPupil = DTestSelecting = NetworkActive = denials;
    // The labels alone are filled in, with no file read: their text is what tells the menu that a
    // pupil or a test is loaded.
    w->LoadPupilLabel->setText(pupil ? QStringLiteral("Ann") : QString());
    w->LoadTestLabel->setText(testLoaded ? QStringLiteral("Animals") : QString());
    expected.sort();
    QCOMPARE(enabledItems(), expected);
    test = false;
}

void MainMenusTest::teacherGate_data()
{
    QTest::addColumn<bool>("teacherMode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("entry"); // empty: cancel
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no teacher password asked") << true << "Owl"
                                               << "" << true << false;
    QTest::newRow("right password, other case") << false << "Owl"
                                                << "oWL" << true << false;
    QTest::newRow("wrong password") << false << "Owl"
                                    << "bird" << false << true;
    QTest::newRow("cancelled") << false << "Owl"
                               << "" << false << false;
    // These two rows keep a cancelled prompt apart from a typed entry. Typing the text that stands
    // for cancelling is simply a wrong password and brings the message; cancelling must not count
    // as a match even when the password is that same text, and brings no message.
    QTest::newRow("typed the cancel text") << false << "Owl"
                                           << "no entry made" << false << true;
    QTest::newRow("cancelled, password is the cancel text") << false << "no entry made"
                                                            << "" << false << false;
}

void MainMenusTest::teacherGate()
{
    QFETCH(bool, teacherMode);
    QFETCH(QString, entry);
    QFETCH(bool, runs);
    QFETCH(bool, refused);
    TeacherMode = teacherMode;
    QFETCH(QString, password);
    TeacherPassword = TestEnv::teacherPassword(password);
    bool imported = false;
    // Reaching the chooser proves that the command got through the gate. It hands back no file
    // name.
    TestImport::setChooserForTests([&](QWidget *) {
        imported = true;
        return QString();
    });
    bool prompted = false;
    QString message;
    if (!teacherMode)
        answerPrompt(entry, &prompted, &message);
    // True is expected in every row, also when the entry is refused or cancelled: the result does
    // not tell whether the command ran, which is why imported is checked.
    QVERIFY(bar->dispatch(QStringLiteral("ImportTextTestMenu")));
    QCOMPARE(prompted, !teacherMode);
    QCOMPARE(imported, runs);
    QCOMPARE(message, refused ? QStringLiteral("Sorry, that's not the correct password.") : QString());
    // A checked entry is not kept.
    if (!teacherMode && !entry.isEmpty())
        QCOMPARE(PasswordEntry, QString());
    QVERIFY(!PasswordModal::exists());
    QVERIFY(!MessageDialog1::exists());
}

void MainMenusTest::everyTeacherCommandIsGated_data()
{
    QTest::addColumn<QString>("item");
    for (const char *item :
         {"EditTestMenu", "NewTestMenu", "ImportTextTestMenu", "PupilGroupsMenu", "CreateNetworkMenu"})
        QTest::newRow(item) << QString::fromLatin1(item);
}

void MainMenusTest::everyTeacherCommandIsGated()
{
    QFETCH(QString, item);
    TeacherMode = false;
    // A loaded test, the changed flag and Selector serve as witnesses: the command could disturb
    // them if it got past the gate, and the checks at the end expect each as it was set here.
    TestFile = DrillKit::writeTest(QString(), QStringLiteral("Gated"), {"cat"});
    w->ParseLoadTest();
    changed = true;
    Selector = 0;
    bool imported = false;
    TestImport::setChooserForTests([&](QWidget *) {
        imported = true;
        return QString();
    });
    bool prompted = false;
    QString message;
    answerPrompt(QStringLiteral("wrong"), &prompted, &message);
    bar->dispatch(item);
    QVERIFY(prompted);
    QCOMPARE(message, QStringLiteral("Sorry, that's not the correct password."));
    // Nothing of the command ran.
    QVERIFY(!imported);
    QVERIFY(changed);
    QCOMPARE(Selector, 0);
    QCOMPARE(w->LoadTestLabel->text(), QStringLiteral("Gated"));
    QCOMPARE(Word.value(1), QStringLiteral("cat"));
}

void MainMenusTest::startOnlyWhileButtonEnabled()
{
    // With the button disabled the menu command has to do nothing; the silence is set against the
    // sentence that follows once the button is enabled.
    w->StartTestButton->setEnabled(false);
    bar->dispatch(QStringLiteral("StartTestMenu"));
    QVERIFY(DrillKit::spoken().isEmpty());
    w->StartTestButton->setEnabled(true);
    bar->dispatch(QStringLiteral("StartTestMenu"));
    // value() gives an empty string for an index out of range, so an empty transcript, index -1,
    // fails the comparison instead of crashing.
    QCOMPARE(DrillKit::spoken().value(DrillKit::spoken().size() - 1),
             QStringLiteral("You must choose a pupil and a test before starting the drill."));
    // Stop runs the same routine.
    DrillKit::clearSpoken();
    bar->dispatch(QStringLiteral("StopTestMenu"));
    QCOMPARE(DrillKit::spoken().value(DrillKit::spoken().size() - 1),
             QStringLiteral("You must choose a pupil and a test before starting the drill."));
}

void MainMenusTest::historyNotDuringDrill()
{
    test = true;
    bar->dispatch(QStringLiteral("TestResultsMenu"));
    QVERIFY(!MessageDialog1::exists());
    test = false;
    // No pupil: the refusal waits modally over the main window, answered from inside its wait.
    bool modal = false, timedOut = false;
    // Set up before dispatch, which does not return until the box is answered. The modality is
    // read while the box is still open.
    DrillKit::whenShown<MessageDialog1>(
        [&](MessageDialog1 *box) {
            modal = box->windowModality() != Qt::NonModal;
            box->PushButton1->click();
        },
        &timedOut);
    bar->dispatch(QStringLiteral("TestResultsMenu"));
    QVERIFY(!timedOut);
    QVERIFY2(modal, "the refusal did not wait to be answered");
    QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
}

void MainMenusTest::repeatPressesTheButton()
{
    QSignalSpy pressed(w->RepeatButton, &QPushButton::clicked);
    QSignalSpy repeated(Threadz, &CoopThread::finished);
    Submitted = false;
    bar->dispatch(QStringLiteral("RepeatMenu"));
    QCOMPARE(pressed.count(), 1);
    // The click is counted at once, but the repetition runs on in Threadz; waiting for its end
    // also keeps it out of the next test.
    QVERIFY(TestEnv::waitFor([&] { return repeated.count() == 1; }));
}

void MainMenusTest::logoffSaysGoodbyeAndForgetsFanfare()
{
    Talkative = true;
    // Stands for a fanfare still to come, which logging off must drop.
    congrats = true;
    w->LoadPupilLabel->setText(QStringLiteral("Ann"));
    PupilFile = TestEnv::home() + QStringLiteral("/Ann.qvp"); // saved at log-off, without a message
    // Differs from the label's "Ann", so the sentence shows which of the two names is spoken.
    NamePronounce = QStringLiteral("Anne");
    bar->dispatch(QStringLiteral("Unload"));
    QCOMPARE(DrillKit::spoken().value(DrillKit::spoken().size() - 1),
             QStringLiteral("See you next time Anne."));
    QVERIFY(w->LoadPupilLabel->text().isEmpty());
    QVERIFY(!congrats);
    // init leaves this flag alone, so the test switches it off itself.
    Talkative = false;
}

// The file went away while the pupil was loaded: the teacher is told, and the pupil still logs off.
void MainMenusTest::logoffWithoutPupilFileSaysWhatIsMissing()
{
    Talkative = true;
    w->LoadPupilLabel->setText(QStringLiteral("Ann"));
    // With no path left to save to, the message names the pupil from the label, "Ann", while the
    // goodbye uses "Anne".
    PupilFile.clear();
    NamePronounce = QStringLiteral("Anne");
    QString message;
    DrillKit::whenShown<MessageDialog1>(
        [&](MessageDialog1 *box) {
            message = box->StaticText1->text();
            box->PushButton1->click();
        },
        nullptr, 1500);
    bar->dispatch(QStringLiteral("Unload"));
    QCOMPARE(message,
             QStringLiteral("Sorry. The file \"Ann\" couldn't be found because it has been moved or deleted."));
    QCOMPARE(DrillKit::spoken().value(DrillKit::spoken().size() - 1),
             QStringLiteral("See you next time Anne."));
    QVERIFY(w->LoadPupilLabel->text().isEmpty());
    Talkative = false;
}

void MainMenusTest::changePupilPassword()
{
    w->LoadPupilLabel->setText(QStringLiteral("Ann"));
    PupilPassword = QStringLiteral("apple");
    QString title;
    DrillKit::whenShown<PasswordChangeModal>([&](PasswordChangeModal *d) {
        title = d->windowTitle();
        d->CancelButton->click();
    });
    // RequirePupilPasswords is false here, so the menu item would be disabled, yet dispatch is
    // expected to open the dialog: calling it by name goes past the enabling that enabling_data
    // describes.
    bar->dispatch(QStringLiteral("ChangePupilPasswordMenu"));
    QCOMPARE(title, QStringLiteral("Change Password for Ann"));
    // Cancelling keeps "apple", which the second round then needs as the old password.
    QCOMPARE(PupilPassword, QStringLiteral("apple"));

    DrillKit::whenShown<PasswordChangeModal>([&](PasswordChangeModal *d) {
        d->OldPasswordField->setText(QStringLiteral("apple"));
        d->NewPasswordField->setText(QStringLiteral("pear"));
        d->NewPasswordAgainField->setText(QStringLiteral("pear"));
        d->OKButton->click();
    });
    bar->dispatch(QStringLiteral("ChangePupilPasswordMenu"));
    QCOMPARE(PupilPassword, QStringLiteral("pear"));
}

QV_TEST_MAIN(MainMenusTest)
#include "tst_mainmenus.moc"
