// The chooser's hand-back in the modes that need no pupil or test loading, Cancel, New Class,
// and the wait that outlives the chooser's own hide.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "../shell/dialogdriver.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "platform/coopthread.h"
#include "selection/chooserlists.h"
#include "selection/newclass.h"
#include "selection/subgroup.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "nametable.h"
#include "testenv.h"

using DialogDriver::whenShown;
using Fixtures::rows;

namespace
{
// Wraps a callable as the body of a cooperative thread, so that a test can write inline what the
// thread runs. body has to be set before Run(), because calling an empty std::function throws.
// Whatever it captures by reference has to live until the thread has stopped.
class BodyThread : public CoopThread
{
public:
    std::function<void()> body;

protected:
    void Event_Run() override { body(); }
};
} // namespace

// Each case starts from folders rebuilt in init(), opens the chooser in one mode, drives it
// through its own widgets and handlers, and reads the outcome from the Module1 globals. The
// chooser is a shared instance, so a form left from one case would be handed to the next;
// cleanup() therefore waits until it is gone.
class TestChooser : public QObject
{
    Q_OBJECT

    SubGroup *open(int mode)
    {
        // The mode reaches the form through this global and nothing else, so it has to be set
        // before shared() builds the form.
        Module1::Selector = mode;
        return SubGroup::shared();
    }

    static void selectRow(QListWidget *list, const QString &text)
    {
        // indexOf() minds case and gives -1 for a text that is not listed. No row is then current,
        // and a misspelt name shows up only in the checks that follow.
        list->setCurrentRow(rows(list).indexOf(text));
    }

private Q_SLOTS:
    // The main window has to exist before the cases run: they write its labels, and the chooser
    // takes its preselection from them.
    void initTestCase() { MainWindow::shared(); }

    // Leaves classes Blue (with Zed) and Red (no pupils), and Ann directly in Pupils. Tests gets
    // the unit Grade 2 with Week 3, and Loose outside a unit.
    void init()
    {
        Fixtures::clear();
        const QString p = Fixtures::pupils();
        Fixtures::folder(p + "/Blue");
        Fixtures::folder(p + "/Red");
        Fixtures::pupilFile(p + "/Blue/Zed.qvp");
        Fixtures::pupilFile(p + "/Ann.qvp");
        const QString t = Fixtures::tests();
        Fixtures::file(t + "/Grade 2/Week 3.txt");
        Fixtures::file(t + "/Loose.txt");
        // "unset" is a marker that no hand-back produces. It separates "not written" from "written
        // as empty": Cancel in mode 4 leaves "", Cancel in mode 3 leaves "unset".
        Module1::ClassPupilFolSel = QStringLiteral("unset");
        Module1::TempSelTest = QStringLiteral("unset");
        Module1::ClassEdFix = false;
        Module1::TempPassword.clear();
        // mode3HandBack() installs a lambda that refers to its own local variables. They end with
        // that case, so the hook is dropped before another chooser can call it.
        ClassEditorLinks::setTestLabels = nullptr;
    }

    // Also runs after a case that stopped at a failed check, when a dialog may still be open.
    // Modal windows go first, the active one each time, then the chooser is cancelled.
    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (SubGroup::exists())
            SubGroup::shared()->CancelButton->click();
        // The next open() gets a fresh form only once the old one no longer exists, so the case
        // does not end before that.
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists() && !NewClass::exists(); }));
    }

    // folder is what follows the Pupils path in the result: "Blue" gives Pupils + "/Blue", while
    // "None" adds nothing and gives the Pupils folder itself.
    void mode4HandBack_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("folder");
        QTest::newRow("class by OK") << "Blue" << false << "/Blue";
        QTest::newRow("class by double-click") << "Red" << true << "/Red";
        QTest::newRow("None is the Pupils folder") << "None" << false << "";
    }
    void mode4HandBack()
    {
        QFETCH(QString, row);
        QFETCH(bool, doubleClick);
        QFETCH(QString, folder);
        SubGroup *c = open(4);
        selectRow(c->ClassListBox, row);
        // In mode 4 the class is the whole choice, so a double-click in the first list confirms
        // just as OK does. In mode 3 the same handler leaves the chooser open.
        if (doubleClick)
            c->ClassListBox_DoubleClick();
        else
            c->OKButton->click();
        // Checked without a wait: the hand-back is complete when the click or handler returns. The
        // instance itself may go a little later, which is why its end is waited for below.
        QVERIFY(c->isFinished());
        QCOMPARE(Module1::ClassPupilFolSel, Fixtures::pupils() + folder);
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists(); }));
    }

    // Mode 4 overwrites the marker with an empty string on Cancel, so its caller can tell that no
    // class was chosen. Modes 3 and 1 leave the global as it was.
    void cancel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("classPupilFolSel");
        QTest::newRow("mode 4 hands back nothing") << 4 << "";
        QTest::newRow("mode 3 changes nothing") << 3 << "unset";
        QTest::newRow("mode 1 changes nothing") << 1 << "unset";
    }
    void cancel()
    {
        QFETCH(int, mode);
        QFETCH(QString, classPupilFolSel);
        // The label and PupilFolSel are given values as if class Blue were loaded, so that the
        // checks after Cancel can show that both survive it.
        MainWindow::shared()->ClassLabel->setText("Blue");
        Module1::PupilFolSel = Fixtures::pupils() + "/Blue";
        SubGroup *c = open(mode);
        QTest::keyClick(c, Qt::Key_Escape); // Escape is Cancel
        QVERIFY(c->isFinished());
        QCOMPARE(Module1::ClassPupilFolSel, classPupilFolSel);
        QCOMPARE(Module1::TempSelTest, QStringLiteral("unset"));
        QVERIFY(!Module1::ClassEdFix);
        QCOMPARE(MainWindow::shared()->ClassLabel->text(), QStringLiteral("Blue"));
        QCOMPARE(Module1::PupilFolSel, Fixtures::pupils() + "/Blue");
        // init() does not reset this label, and the chooser preselects the class it names. Left at
        // "Blue", it would change the starting row of later cases.
        MainWindow::shared()->ClassLabel->clear();
    }

    // category is the text of the row in the first list, path the place of the test under Tests.
    // For "None" the two part: the category is "None", but the path is "/Loose" with no folder
    // named None in it.
    void mode3HandBack_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("path");
        QTest::newRow("unit") << "Grade 2" << "Week 3" << "Grade 2" << "/Grade 2/Week 3";
        QTest::newRow("None") << "None" << "Loose" << "None" << "/Loose";
    }
    void mode3HandBack()
    {
        QFETCH(QString, unit);
        QFETCH(QString, test);
        QFETCH(QString, category);
        QFETCH(QString, path);
        QString shownCategory, shownTest;
        // Stands in for the class editor and records what it would be told. Capturing by reference
        // works because the hand-back calls it before the double-click below returns.
        ClassEditorLinks::setTestLabels = [&](const QString &c, const QString &t) {
            shownCategory = c;
            shownTest = t;
        };
        SubGroup *c = open(3);
        selectRow(c->ClassListBox, unit);
        // Selecting the unit has already filled the second list and selected its first test, so
        // the double-click needs no selection of its own.
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), test);
        c->ClassListBoxTwo_DoubleClick();
        QVERIFY(c->isFinished());
        QVERIFY(Module1::ClassEdFix);
        // Named as listed, without ".txt".
        QCOMPARE(Module1::TempSelTest, Fixtures::tests() + path);
        QCOMPARE(shownCategory, category);
        QCOMPARE(shownTest, test);
    }

    // Return follows the state of OK. In mode 1 a class without pupils disables OK and the key
    // does nothing; in mode 4 a class is enough and the key confirms.
    void returnPressesOkWhileEnabled()
    {
        Fixtures::folder(Fixtures::pupils() + "/Empty");
        SubGroup *c = open(1);
        selectRow(c->ClassListBox, "Empty");
        c->ClassListBox->setFocus();
        QTest::keyClick(c->ClassListBox, Qt::Key_Return);
        QVERIFY(!c->isFinished());
        // The mode 1 form has to be gone before open(4), or shared() would return it again with
        // the old lists.
        c->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists(); }));

        c = open(4);
        selectRow(c->ClassListBox, "Blue");
        c->ClassListBox->setFocus();
        QTest::keyClick(c->ClassListBox, Qt::Key_Return);
        QVERIFY(c->isFinished());
        QCOMPARE(Module1::ClassPupilFolSel, Fixtures::pupils() + "/Blue");
    }

    // A unit alone is no choice in mode 3, which needs a test. The double-click leaves the chooser
    // open and ClassEdFix false.
    void doubleClickInFirstListOnlySelects()
    {
        SubGroup *c = open(3);
        selectRow(c->ClassListBox, "Grade 2");
        c->ClassListBox_DoubleClick();
        QVERIFY(!c->isFinished());
        QVERIFY(c->isVisible());
        QVERIFY(!Module1::ClassEdFix);
    }

    // Two guards are tested: OK is disabled, and the second list's handler, called directly and so
    // not held back by the button, refuses by itself when there is no pupil.
    void emptyChoiceKeepsChooserOpen()
    {
        Fixtures::folder(Fixtures::pupils() + "/Empty");
        SubGroup *c = open(1);
        selectRow(c->ClassListBox, "Empty");
        QVERIFY(!c->OKButton->isEnabled());
        c->ClassListBoxTwo_DoubleClick(); // the hand-back has no pupil to take
        QVERIFY(!c->isFinished());
        QVERIFY(c->isVisible());
    }

    // The chooser hides itself during the password check; a caller's wait must outlast that.
    void waitOutlastsHide()
    {
        // Runs to a plan: hidden after about 50 ms, shown again 100 ms later, cancelled 100 ms
        // after that. A wait that ended at the hide would return with stage at 1 instead of 3. The
        // lambdas may refer to locals because ShowModalWithin() keeps this function on the stack
        // until the last one has run.
        SubGroup *c = open(4);
        int stage = 0;
        QTimer::singleShot(50, c, [&] {
            c->hide();
            stage = 1;
            QTimer::singleShot(100, c, [&] {
                c->show();
                stage = 2;
                QTimer::singleShot(100, c, [&] {
                    stage = 3;
                    c->CancelButton->click();
                });
            });
        });
        const int result = c->ShowModalWithin();
        QCOMPARE(stage, 3);
        QCOMPARE(result, int(QDialog::Rejected));
    }

    // The same promise for exec() called from a cooperative thread, while the test's own wait lets
    // the timers fire. QDialog's plain exec() ends when its dialog is hidden, so the chooser has
    // to do better here.
    void waitOnCooperativeThread()
    {
        SubGroup *c = open(4);
        int result = -1;
        bool returnedEarly = false;
        BodyThread thread;
        thread.body = [&] { result = c->exec(); };
        thread.Run();
        QTimer::singleShot(50, c, [&] {
            c->hide();
            QTimer::singleShot(80, c, [&] {
                // Sampled 80 ms after the hide and before show(). A thread that has already
                // stopped means exec() took the hide for the end.
                returnedEarly = !thread.isRunning();
                c->show();
                selectRow(c->ClassListBox, "Red");
                c->OKButton->click();
            });
        });
        QVERIFY(TestEnv::waitFor([&] { return !thread.isRunning(); }));
        QVERIFY(!returnedEarly);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(Module1::ClassPupilFolSel, Fixtures::pupils() + "/Red");
    }

    void sharedInstanceLifecycle()
    {
        SubGroup *c = open(4);
        QCOMPARE(SubGroup::shared(), c);
        // Marks this instance. A new form could be given the same address as the old one, so the
        // changed text, not the pointer, tells them apart further down.
        c->desc->setText("Pick one");
        c->CancelButton->click();
        QVERIFY(!SubGroup::exists());
        QVERIFY(TestEnv::waitFor([&] { return !SubGroup::exists(); }));
        SubGroup *again = open(4);
        QCOMPARE(again->desc->text(), QStringLiteral("Choose a Class")); // a fresh form
    }

    // An empty message means that the name is accepted and its folder made. Otherwise message is
    // the exact text the refusal has to show.
    void newClass_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString taken = "That name is already taken. Please choose a different name.";
        QTest::newRow("new") << "Purple" << "";
        QTest::newRow("blank inside") << "Room 4" << "";
        // The messages as written: each says what is wrong with the name.
        const QString unusable = "That name cannot be used. Please choose a name without \"/\" or control "
                                 "characters that is not \".\" or \"..\".";
        const QString leadingDot = "That name cannot be used. A name may not begin with \".\".";
        // A dot folder would be listed nowhere: refused, saying why.
        QTest::newRow("leading dot") << ".Later" << leadingDot;
        QTest::newRow("dot hidden") << ".hidden" << leadingDot;
        QTest::newRow("two dots and a letter") << "..x" << leadingDot;
        // Red exists, so "red" clashes without regard to case. In the next row the clash is with a
        // file: a name is taken whatever kind of item holds it.
        QTest::newRow("taken in other case") << "red" << taken;
        QTest::newRow("a pupil file's name") << "Ann.qvp" << taken;
        // This name and ".." begin with a dot as well, yet expect the general message. The check
        // for unusable names therefore has to come before the one for a leading dot, which still
        // catches "..x".
        QTest::newRow("climbs out") << "../x" << unusable;
        QTest::newRow("slash") << "a/b" << unusable;
        QTest::newRow("dot dot") << ".." << unusable;
        QTest::newRow("control character") << QString("ab\tc") << unusable;
        // The NUL is added as a QChar because a string literal converted to QString would end at
        // it and leave plain "ab".
        QTest::newRow("nul") << QString("ab") + QChar(0) << unusable;
    }
    void newClass()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        MainWindow::shared()->ClassLabel->clear();
        // The whole tree is compared, not just the class rows, so a refused name such as "a/b" is
        // also caught if it leaves a folder deeper down.
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        SubGroup *c = open(4);
        QString shownMessage;
        bool refusedDialogStayed = false;
        // Has to be set up before NewClassButton is clicked: that click does not return until the
        // New Class dialog has closed, so the dialog is driven from this callback.
        whenShown<NewClass>([&](NewClass *d) {
            d->NameEditField->setText(name); // as pasted: the key filter never sees it
            QVERIFY(d->OKButton->isEnabled());
            if (!message.isEmpty())
                whenShown<MessageDialog1>([&](MessageDialog1 *box) {
                    shownMessage = box->StaticText1->text();
                    box->PushButton1->click();
                    // The zero timer lets the message box close and the OK handler return before
                    // looking whether New Class stayed open. Cancel then ends the dialog, and with
                    // it the click that opened it.
                    QTimer::singleShot(0, d, [&, d] {
                        refusedDialogStayed = NewClass::exists() && d->isVisible();
                        d->CancelButton->click();
                    });
                });
            d->OKButton->click();
        });
        c->NewClassButton->click();
        QVERIFY(!NewClass::exists());
        QCOMPARE(Module1::TempPassword, QString()); // emptied after use, and by Cancel
        if (message.isEmpty()) {
            QVERIFY(QFileInfo(Fixtures::pupils() + "/" + name).isDir());
            QVERIFY(rows(c->ClassListBox).contains(name));
            // Row 0 is the fixed "None" and takes no part in the order. Sorting a copy of the rest
            // and finding it unchanged proves that the new class went to its sorted place: Blue,
            // Purple, Red.
            QStringList expected = rows(c->ClassListBox).mid(1);
            ChooserLists::sortRows(expected);
            QCOMPARE(rows(c->ClassListBox).mid(1), expected);
            // The new class is listed but not selected; the choice stays where it was.
            QCOMPARE(SubGroup::selectedText(c->ClassListBox), QStringLiteral("None"));
        } else {
            QCOMPARE(shownMessage, message);
            QVERIFY(refusedDialogStayed);
            QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
            QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue", "Red"}));
        }
        // Made or refused, the new class is no hand-back: the chooser stays open for the user to
        // choose.
        QVERIFY(c->isVisible());
        QVERIFY(!c->isFinished());
    }

    // Typed key by key and confirmed with Return, as a teacher does: the key filter lets a "."
    // through, the whole name is refused when it begins with one.
    void newClassTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("message");
        const QString leadingDot = "That name cannot be used. A name may not begin with \".\".";
        QTest::newRow(".hidden") << ".hidden" << false << leadingDot;
        QTest::newRow("..x") << "..x" << false << leadingDot;
        QTest::newRow("dot inside") << "Room 4.b" << true << "";
    }
    void newClassTyped()
    {
        QFETCH(QString, name);
        QFETCH(bool, made);
        QFETCH(QString, message);
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        SubGroup *c = open(4);
        QString shownMessage;
        whenShown<NewClass>([&](NewClass *d) {
            QTest::keyClicks(d->NameEditField, name);
            // Proves that the key filter let each character through, so a refusal below comes from
            // the check on the whole name.
            QCOMPARE(d->NameEditField->text(), name);
            // The watcher for the message has to be in place before Return is pressed, since the
            // box opens while that key is being handled.
            if (!made)
                whenShown<MessageDialog1>([&](MessageDialog1 *box) {
                    shownMessage = box->StaticText1->text();
                    box->PushButton1->click();
                    QTimer::singleShot(0, d, [d] { d->CancelButton->click(); });
                });
            QTest::keyClick(d->NameEditField, Qt::Key_Return);
        });
        c->NewClassButton->click();
        QVERIFY(!NewClass::exists());
        if (made) {
            QVERIFY(QFileInfo(Fixtures::pupils() + "/" + name).isDir());
            QVERIFY(rows(c->ClassListBox).contains(name));
        } else {
            QCOMPARE(shownMessage, message);
            QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
            QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue", "Red"}));
        }
    }

    // The name rules of every dialog that takes a name, as New Class keeps them: what is refused,
    // with which message, and which folder is made.
    void newClassNameRules_data() { NameTable::addRows(NameTable::Dialog::NewClass); }
    // okOff marks names for which OK stays disabled. The others are confirmed and either refused
    // with message or made as the folder in made.
    void newClassNameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, okOff);
        QFETCH(QString, made);
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        SubGroup *c = open(4);
        // Held by the polls too: one still waiting when the case ends writes nowhere it should not.
        struct Seen {
            QStringList shown;
            bool okWasOn = false;
            bool stayedOpen = false;
        };
        auto seen = std::make_shared<Seen>();
        whenShown<NewClass>([seen, name, okOff, message](NewClass *d) {
            d->NameEditField->setText(name); // as pasted
            seen->okWasOn = d->OKButton->isEnabled();
            // With OK disabled, both ways round the button are tried: Return in the field, and the
            // handler called directly. Neither may close the dialog.
            if (okOff) {
                QTest::keyClick(d->NameEditField, Qt::Key_Return);
                d->OKButton_Action(); // even when reached without the button
                seen->stayedOpen = NewClass::exists();
                d->CancelButton->click();
                return;
            }
            if (!message.isEmpty()) {
                // The timer below has no context object to cancel it, so it can fire after the
                // dialog is destroyed. The QPointer is null by then and the dialog is not touched.
                QPointer<NewClass> dialog(d);
                whenShown<MessageDialog1>(
                    [seen, dialog](MessageDialog1 *box) {
                        seen->shown << box->StaticText1->text();
                        box->PushButton1->click();
                        QTimer::singleShot(0, [seen, dialog] {
                            seen->stayedOpen = dialog && NewClass::exists() && dialog->isVisible();
                            if (dialog)
                                dialog->CancelButton->click();
                        });
                    },
                    nullptr, QString(), 1000);
            }
            d->OKButton->click();
        });
        c->NewClassButton->click();
        QVERIFY(!NewClass::exists());
        // 1100 ms outlasts the 1000 given to the message poll. Without an expected message no poll
        // was started and there is nothing to wait for.
        QTest::qWait(message.isEmpty() ? 0 : 1100); // the message poll is over
        QCOMPARE(seen->okWasOn, !okOff);
        QCOMPARE(seen->shown, message.isEmpty() ? QStringList() : QStringList{message});
        // The folder is looked up by made and not by the name typed, so a row can expect the two
        // to differ. An empty made stands for a refusal.
        if (made.isEmpty()) {
            QVERIFY(seen->stayedOpen);
            QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
            QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue", "Red"}));
        } else {
            QVERIFY(QFileInfo(Fixtures::pupils() + "/" + made).isDir());
            QVERIFY(rows(c->ClassListBox).contains(made));
        }
    }

    // Blue is selected first so that a fall back to "None" would show, and a usable name is
    // entered so that Cancel has something to discard.
    void newClassCancelled()
    {
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        SubGroup *c = open(4);
        selectRow(c->ClassListBox, "Blue");
        whenShown<NewClass>([](NewClass *d) {
            d->NameEditField->setText("Green");
            d->CancelButton->click();
        });
        c->NewClassButton->click();
        QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
        QCOMPARE(SubGroup::selectedText(c->ClassListBox), QStringLiteral("Blue"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
QV_TEST_MAIN(TestChooser)
#include "tst_chooser.moc"
