/*
 * Drives the password prompt, the new-password dialog and the password-change dialog as a user
 * would, and reads the results back from the shared strings in Module1. shared() yields the
 * dialog, creating it when none is open, and exists() tells whether one is open. Modal waits and
 * message boxes block the test, so a polling timer is set up beforehand to act on the window from
 * inside the wait. The Module1 state and the speech transcript outlive a case, so they are reset
 * before each one, and dialogs left open are cancelled after it.
 */
#include "platform/cipher.h"
#include "platform/speechengine.h"
#include "settings/newpassword.h"
#include "settings/passwordchangemodal.h"
#include "settings/passwordmodal.h"
#include "shell/formfont.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "labelfit.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <memory>

namespace
{
// Acts on the first visible window of class T, from a timer, while the test sits in a modal
// wait. Stops polling when the returned handle goes away.
template <typename T> std::shared_ptr<bool> whenShown(std::function<void(T *)> act)
{
    // This token is the poll's lifetime. The caller has to keep the returned handle in a local
    // variable, since a discarded result would expire at once and the action would not run.
    auto alive = std::make_shared<bool>(true);
    std::weak_ptr<bool> weak = alive;
    // The poll holds itself only weakly (the pending timer holds it), so it is freed when it stops.
    auto poll = std::make_shared<std::function<void()>>();
    // A strong copy inside the function's own capture would be a reference cycle, and the function
    // would not be freed.
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [weak, act, self]() {
        // Tested before anything else, because the action may capture locals of the test by
        // reference, and those are gone once the test has returned and dropped the handle.
        if (weak.expired())
            return;
        // A window that exists but is still hidden is passed over. After the first match the poll
        // returns without starting another timer, so the action runs at most once per call.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                act(window);
                return;
            }
        }
        // The lock succeeds because the timer callback now running still owns the function. The
        // strong copy taken here then keeps it alive for the 10 ms until the next try.
        QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
    };
    // Even with zero delay nothing runs until an event loop turns, so a test can set this up first
    // and enter its modal wait afterwards.
    QTimer::singleShot(0, [poll] { (*poll)(); });
    return alive;
}

// Presses OK on the message box when it comes and remembers its text.
std::shared_ptr<bool> answerMessage(QString *shown)
{
    // The string has to outlive the handle, so tests declare it first. It stays empty if no box
    // comes, which is how they recognise an accepted entry.
    return whenShown<MessageDialog1>([shown](MessageDialog1 *box) {
        *shown = box->StaticText1->text();
        box->PushButton1_Action();
    });
}

// Takes the full height of the primary screen, not the part left free by bars or docks, as the
// vertical centring of the dialogs is measured against it.
int screenHeight()
{
    return QGuiApplication::primaryScreen()->geometry().height();
}

// These texts are compared whole, so a change of wording in a dialog has to be repeated here.
const QString DisagreeMsg = "You entered your new password differently in one of the fields.";
const QString LengthMsg = "Passwords must be at least 3 characters and no more than 15 characters.";
// Not an echo of what was typed: the rows entering "lanterns" and "LanTERNS" both expect this same
// spelling.
const QString DefaultMsg = "\"Lanterns\" is not a valid password.";
const QString OldMsg = "You entered the old password incorrectly.";
} // namespace

// Qt Test runs the slots in the order they are declared. A slot ending in _data supplies the rows
// for the slot of the same name, and init and cleanup run around each row, not just around each
// function.
class TestPasswordDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first case, so all cases share this one speech channel.
    void initTestCase() { Module1::sc = new SpeechChannel(); }

    // Gives each row the same starting point: speech off, queue empty, no pending password and a
    // known teacher password.
    void init()
    {
        Module1::Talkative = false;
        // One empty string is the empty state of the queue. Slot 0 is a placeholder and real
        // entries start at 1, so an upper bound of 0 means nothing is waiting.
        Module1::SayQueue = QStringList(1);
        // A recognisable leftover, so a prompt that failed to write its answer would not pass for
        // one that did.
        Module1::PasswordEntry = "left from before";
        Module1::TempPassword.clear();
        // The password-change rows that get in with "owl42" and "Owl42" depend on this value.
        Module1::TeacherPassword = TestEnv::teacherPassword("Owl42");
        SpeechEngine::instance()->clearTranscript();
    }

    // exists() is asked before shared(), because shared() would otherwise create a dialog just to
    // cancel it.
    void cleanup()
    {
        // A failed case must not leave its dialog to the next one.
        if (PasswordModal::exists())
            PasswordModal::shared()->CancelButton_Action();
        if (NewPassword::exists())
            NewPassword::shared()->CancelButton_Action();
        if (PasswordChangeModal::exists())
            PasswordChangeModal::shared()->CancelButton_Action();
    }

    // ---- The password prompt ----

    void promptOkFollowsTheLength()
    {
        // OK wakes at two characters: "a" leaves it disabled, "ab" enables it, and Backspace to
        // "a" disables it again. The prompt thus admits entries shorter than the three characters
        // demanded of a new password.
        PasswordModal *prompt = PasswordModal::shared();
        QCOMPARE(prompt->PasswordField->text(), QString());
        QVERIFY(!prompt->OKButton->isEnabled());
        QTest::keyClick(prompt->PasswordField, Qt::Key_Return);
        QVERIFY(PasswordModal::exists()); // Return does nothing while OK is disabled
        QTest::keyClicks(prompt->PasswordField, "a");
        QVERIFY(!prompt->OKButton->isEnabled());
        QTest::keyClicks(prompt->PasswordField, "b");
        QVERIFY(prompt->OKButton->isEnabled());
        QTest::keyClick(prompt->PasswordField, Qt::Key_Backspace);
        QVERIFY(!prompt->OKButton->isEnabled());
        prompt->CancelButton_Action();
        // Checked without waiting for the event loop: exists() has to be false as soon as the
        // cancel has returned.
        QVERIFY(!PasswordModal::exists());
    }

    void promptFiltersKeys()
    {
        PasswordModal *prompt = PasswordModal::shared();
        prompt->show();
        // Letters and the blank pass, while "!", "?" and "," are dropped, which turns nine keys
        // into the six characters "abcd e".
        QTest::keyClicks(prompt->PasswordField, "ab!c?,d e");
        QCOMPARE(prompt->PasswordField->text(), QString("abcd e"));
        // If both keys worked, the caret would step before the final "e" and Delete would remove
        // it. The unchanged text shows that the pair has no effect, though not which of the two
        // was refused.
        QTest::keyClick(prompt->PasswordField, Qt::Key_Left);
        QTest::keyClick(prompt->PasswordField, Qt::Key_Delete);
        QCOMPARE(prompt->PasswordField->text(), QString("abcd e"));
        prompt->CancelButton_Action();
    }

    void promptAnswers_data()
    {
        // "how" selects the action taken in the driver, and the other two columns are the expected
        // PasswordEntry and Cancelled flag.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("OK keeps blanks and case") << "ok"
                                                  << " Ab c " << false;
        QTest::newRow("Return presses OK") << "return"
                                           << "Tiger7" << false;
        QTest::newRow("Cancel") << "cancel"
                                << "no entry made" << true;
        QTest::newRow("Escape") << "escape"
                                << "no entry made" << true;
        QTest::newRow("close box") << "close"
                                   << "no entry made" << true;
        // A cancelled prompt leaves the text "no entry made" as its answer, and a user can type
        // the same words. Callers therefore have to look at Cancelled, not at the text, to tell
        // the two apart.
        QTest::newRow("typing the marker is not a cancel") << "marker"
                                                           << "no entry made" << false;
    }
    void promptAnswers()
    {
        QFETCH(QString, how);
        QFETCH(QString, entry);
        QFETCH(bool, cancelled);
        // Starts as the opposite of the expected value, so the later comparison cannot pass on a
        // flag that was simply left alone.
        PasswordModal::Cancelled = !cancelled;
        PasswordModal *prompt = PasswordModal::shared();
        prompt->setWindowTitle("Please Enter Password For Tom");
        // Has to be in place before showModal(), which does not return until the prompt is closed.
        // Capturing by reference works because the test function is still waiting inside that call
        // when the action runs.
        auto driver = whenShown<PasswordModal>([&](PasswordModal *p) {
            QCOMPARE(p->windowTitle(), QString("Please Enter Password For Tom"));
            if (how == "ok") {
                // Set directly and not typed, with a blank at both ends and one in the middle, to
                // show that OK neither trims the entry nor changes its case.
                p->PasswordField->setText(" Ab c ");
                QTest::mouseClick(p->OKButton, Qt::LeftButton);
            } else if (how == "return") {
                QTest::keyClicks(p->PasswordField, "Tiger7");
                QTest::keyClick(p->PasswordField, Qt::Key_Return);
            } else if (how == "marker") {
                QTest::keyClicks(p->PasswordField, "no entry made");
                p->OKButton_Action();
            } else if (how == "cancel") {
                QTest::mouseClick(p->CancelButton, Qt::LeftButton);
            } else if (how == "escape") {
                QTest::keyClick(p->PasswordField, Qt::Key_Escape);
            } else {
                p->close();
            }
        });
        prompt->showModal();
        QCOMPARE(Module1::PasswordEntry, entry);
        QCOMPARE(PasswordModal::Cancelled, cancelled);
        // The dialog may go away only after the event loop has run again, so this polls for a
        // while instead of checking once.
        QTRY_VERIFY(!PasswordModal::exists());
    }

    void promptSpeaksWhenTalkative_data()
    {
        QTest::addColumn<bool>("talkative");
        QTest::newRow("talkative") << true;
        QTest::newRow("quiet") << false;
    }
    void promptSpeaksWhenTalkative()
    {
        QFETCH(bool, talkative);
        Module1::Talkative = talkative;
        // Lands in slot 1, behind the empty placeholder, as speech still waiting when the prompt
        // opens.
        Module1::SayQueue << "Hello Tom";
        PasswordModal *prompt = PasswordModal::shared();
        if (talkative) {
            // Opening the prompt drops what was waiting and speaks its own request at once: the
            // queue is back to its placeholder and "Hello Tom" is absent from the transcript.
            QCOMPARE(ubound(Module1::SayQueue), 0);
            QCOMPARE(SpeechEngine::instance()->transcript(), QStringList{"Please enter your password."});
        } else {
            // With speech off, the queue has to be left exactly as it was, including the entry of
            // someone else.
            QCOMPARE(Module1::SayQueue, (QStringList{"", "Hello Tom"}));
            QVERIFY(SpeechEngine::instance()->transcript().isEmpty());
        }
        prompt->CancelButton_Action();
    }

    void promptIsFreshAndCentred()
    {
        PasswordModal *first = PasswordModal::shared();
        first->PasswordField->setText("typed");
        // Integer halves of the free height: on a screen 1080 high, (1080 - 100) / 2 puts the top
        // at 490.
        QCOMPARE(first->y(), (screenHeight() - 100) / 2);
        QCOMPARE(first->size(), QSize(342, 100));
        first->OKButton_Action();
        QVERIFY(!PasswordModal::exists());
        // Has to be a blank prompt with OK disabled. If the answered one were handed out again,
        // "typed" would still be in the field for the next user.
        PasswordModal *second = PasswordModal::shared();
        QCOMPARE(second->PasswordField->text(), QString());
        QVERIFY(!second->OKButton->isEnabled());
        second->CancelButton_Action();
    }

    // ---- The new-password dialog ----

    void newPasswordRules_data()
    {
        // An empty message means the pair is accepted. The rows sit on both sides of the lower
        // limit (2 and 3 characters) and on the upper one (15). Sixteen is not tried here because
        // the fields themselves stop at fifteen.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::newRow("both empty") << ""
                                    << "" << LengthMsg;
        // The two fields are compared without regard to case, so "abc" and "ABC" agree.
        QTest::newRow("case differs between the fields") << "abc"
                                                         << "ABC"
                                                         << "";
        QTest::newRow("fields disagree") << "abcd"
                                         << "abce" << DisagreeMsg;
        QTest::newRow("two characters") << "ab"
                                        << "ab" << LengthMsg;
        QTest::newRow("three characters") << "abc"
                                          << "abc"
                                          << "";
        QTest::newRow("fifteen characters") << "abcdefghijklmno"
                                            << "abcdefghijklmno"
                                            << "";
        QTest::newRow("the default") << "lanterns"
                                     << "lanterns" << DefaultMsg;
        // The default is refused in whatever mix of capitals, but only as the whole password, so
        // "lanterns2" in the next row is accepted.
        QTest::newRow("the default in capitals") << "LanTERNS"
                                                 << "lanterns" << DefaultMsg;
        QTest::newRow("containing the default") << "lanterns2"
                                                << "lanterns2"
                                                << "";
        // Blanks count as characters and are not trimmed, so three of them meet the minimum.
        QTest::newRow("three blanks") << "   "
                                      << "   "
                                      << "";
    }
    void newPasswordRules()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, message);
        // A non-empty value, so that the check after opening shows it was really cleared.
        Module1::TempPassword = "stale";
        NewPassword *dialog = NewPassword::shared();
        QCOMPARE(Module1::TempPassword, QString()); // opening empties it
        dialog->show();
        dialog->NewPasswordField->setText(first);
        dialog->NewPasswordAgainField->setText(again);
        // Puts the focus on the second field, so finding it on the first after a refusal proves
        // that the dialog moved it.
        dialog->NewPasswordAgainField->setFocus();
        QString shown;
        // A refusal blocks inside the OK action until its message box is answered, so the answer
        // has to be arranged before that call.
        auto driver = answerMessage(&shown);
        dialog->OKButton_Action();
        QCOMPARE(shown, message);
        if (message.isEmpty()) {
            // The spelling in the first field is the one kept: "abc" confirmed by "ABC" stores
            // "abc".
            QCOMPARE(Module1::TempPassword, first);
            QTRY_VERIFY(!NewPassword::exists());
            return;
        }
        // Refused: still open, nothing cleared, focus on the first field.
        QVERIFY(NewPassword::exists());
        QCOMPARE(dialog->NewPasswordField->text(), first);
        QCOMPARE(dialog->NewPasswordAgainField->text(), again);
        QCOMPARE(dialog->focusWidget(), dialog->NewPasswordField);
        // A refused entry must not leak out, neither now nor after the cancel below, as an empty
        // string is what the caller finds when no password was chosen.
        QCOMPARE(Module1::TempPassword, QString());
        dialog->CancelButton_Action();
        QCOMPARE(Module1::TempPassword, QString());
        QTRY_VERIFY(!NewPassword::exists());
    }

    void newPasswordFieldsTakeFifteen()
    {
        NewPassword *dialog = NewPassword::shared();
        dialog->show();
        // Sixteen letters are typed and the "p" is lost. The second field is sent a "!" as well
        // and ends with the same fifteen.
        QTest::keyClicks(dialog->NewPasswordField, "abcdefghijklmnop");
        QTest::keyClicks(dialog->NewPasswordAgainField, "abcdefghijklmnop!");
        QCOMPARE(dialog->NewPasswordField->text(), QString("abcdefghijklmno"));
        QCOMPARE(dialog->NewPasswordAgainField->text(), QString("abcdefghijklmno"));
        dialog->CancelButton_Action();
    }

    // The rules above the fields are read whole in both dialogs that carry them.
    void passwordFormsShowWholeTexts()
    {
        // The casts give the list a single element type, which the range loop needs to deduce it.
        // Both dialogs are open together here, and both are cancelled after the loop.
        for (QDialog *dialog : {static_cast<QDialog *>(NewPassword::shared()),
                                static_cast<QDialog *>(PasswordChangeModal::shared())}) {
            // An empty list means that no label text was cut off. Otherwise the failure message
            // names the dialog and the texts concerned.
            const QStringList clipped = LabelFit::clipped(dialog);
            QVERIFY2(clipped.isEmpty(), qPrintable(dialog->objectName() + ": " + clipped.join("; ")));
        }
        NewPassword::shared()->CancelButton_Action();
        PasswordChangeModal::shared()->CancelButton_Action();
    }

    // Goes through the steps of a real caller: place the main window, open the dialog, set its
    // title, wait modally, then read TempPassword.
    void newPasswordThroughTheCallerProtocol()
    {
        QMainWindow mainWindow;
        mainWindow.setObjectName("MainWindow");
        mainWindow.move(100, 80);
        QMainWindow *main = &mainWindow;
        Module1::TempPassword = "Tom";
        NewPassword *dialog = NewPassword::shared();
        dialog->setWindowTitle("Password for Tom");
        // The dialog stands 165 to the right of the main window and level with its top: a window
        // at (100, 80) puts it at (265, 80). The window has to be in position before the dialog is
        // made.
        QCOMPARE(dialog->pos(), QPoint(main->x() + 165, main->y()));
        QString shown;
        // No message is expected, but one that did come would block the modal wait. Answering it
        // lets the test go on and fail on the non-empty text.
        auto messages = answerMessage(&shown);
        auto driver = whenShown<NewPassword>([](NewPassword *d) {
            QTest::keyClicks(d->NewPasswordField, "rocket");
            QTest::keyClicks(d->NewPasswordAgainField, "ROCKET");
            // Return in the second field has to act as OK. The fields differ in case, so "rocket"
            // and not "ROCKET" is expected afterwards.
            QTest::keyClick(d->NewPasswordAgainField, Qt::Key_Return);
        });
        dialog->showModal();
        QCOMPARE(shown, QString());
        QCOMPARE(Module1::TempPassword, QString("rocket"));
    }

    // ---- The password-change dialog ----

    void passwordChange_data()
    {
        // "stored" is the password in force when the dialog opens, "old" is what the user claims
        // it to be, and "focus" names the field that should have the keyboard after a refusal. An
        // empty message again means acceptance.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("right old password") << "Tiger7"
                                            << "Tiger7"
                                            << "zebra"
                                            << "zebra"
                                            << ""
                                            << "";
        QTest::newRow("old password in other case") << "Tiger7"
                                                    << "tIGER7"
                                                    << "zebra"
                                                    << "zebra"
                                                    << ""
                                                    << "";
        // The teacher password is accepted in place of the user's own, and its case is ignored
        // too: "owl42" matches "Owl42".
        QTest::newRow("teacher password as old") << "Tiger7"
                                                 << "owl42"
                                                 << "zebra"
                                                 << "zebra"
                                                 << ""
                                                 << "";
        // Choosing the same password again is allowed, and the first field's "Tiger7" is what gets
        // stored.
        QTest::newRow("new equal to old") << "Tiger7"
                                          << "Tiger7"
                                          << "Tiger7"
                                          << "tiger7"
                                          << ""
                                          << "";
        QTest::newRow("wrong old") << "Tiger7"
                                   << "Tiger8"
                                   << "zebra"
                                   << "zebra" << OldMsg << "OldPasswordField";
        // The old password is checked before the new ones, so of the two faults only this one is
        // reported, and the focus goes to the old field.
        QTest::newRow("two faults give the first") << "Tiger7"
                                                   << "x"
                                                   << "zebra"
                                                   << "zebu" << OldMsg << "OldPasswordField";
        QTest::newRow("disagreeing") << "Tiger7"
                                     << "Tiger7"
                                     << "zebra"
                                     << "zebu" << DisagreeMsg << "NewPasswordField";
        QTest::newRow("too short") << "Tiger7"
                                   << "Tiger7"
                                   << "ze"
                                   << "ze" << LengthMsg << "NewPasswordField";
        QTest::newRow("the default") << "Tiger7"
                                     << "Tiger7"
                                     << "Lanterns"
                                     << "lanterns" << DefaultMsg << "NewPasswordField";
        // An empty stored password is not matched by an empty entry. The next row shows that the
        // teacher password is the way in.
        QTest::newRow("empty stored password needs the teacher") << ""
                                                                 << ""
                                                                 << "zebra"
                                                                 << "zebra" << OldMsg << "OldPasswordField";
        QTest::newRow("empty stored password, teacher password") << ""
                                                                 << "Owl42"
                                                                 << "zebra"
                                                                 << "zebra"
                                                                 << ""
                                                                 << "";
    }
    void passwordChange()
    {
        QFETCH(QString, stored);
        QFETCH(QString, old);
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // TempPassword carries data both ways here: the current password goes in and the new one
        // comes out. Opening must not empty it, unlike in the new-password dialog.
        Module1::TempPassword = stored;
        PasswordChangeModal *dialog = PasswordChangeModal::shared();
        QCOMPARE(Module1::TempPassword, stored); // opening leaves it
        dialog->show();
        dialog->OldPasswordField->setText(old);
        dialog->NewPasswordField->setText(first);
        dialog->NewPasswordAgainField->setText(again);
        QString shown;
        auto driver = answerMessage(&shown);
        dialog->OKButton_Action();
        QCOMPARE(shown, message);
        if (message.isEmpty()) {
            QCOMPARE(Module1::TempPassword, first);
            QTRY_VERIFY(!PasswordChangeModal::exists());
            return;
        }
        QVERIFY(PasswordChangeModal::exists());
        // The focus follows the fault: the old field for a wrong old password, the first new field
        // for the other refusals.
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
        QCOMPARE(dialog->OldPasswordField->text(), old);
        dialog->CancelButton_Action();
        // Neither the refusal nor the cancel may touch the stored password, or the caller would
        // save a change that was not made.
        QCOMPARE(Module1::TempPassword, stored);
        QTRY_VERIFY(!PasswordChangeModal::exists());
    }

    // Both forms, control by control as laid out: kind, text, place and size, text size,
    // masking and length limit; the window's title, size and buttons; the tab order.
    void formsAsLaidOut_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // label, wrapped, field, button
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("maxLength"); // fields only; 0: no limit
        const QString n = "NewPassword";
        const QString c = "PasswordChangeModal";
        QTest::newRow("new: rules") << n << "StaticText1" << "wrapped"
                                    << "Choose a new password that you will remember and enter it twice in the "
                                       "fields below. Passwords must be at least 3 letters or numbers and no "
                                       "more than 15 letters or numbers."
                                    << QRect(18, 13, 252, 60) << 0;
        QTest::newRow("new: label") << n << "StaticText2" << "label" << "Password:" << QRect(18, 76, 107, 16) << 0;
        QTest::newRow("new: field") << n << "NewPasswordField" << "field" << "" << QRect(18, 97, 264, 22) << 15;
        QTest::newRow("new: label again")
            << n << "StaticText3" << "label" << "Password again:" << QRect(18, 130, 173, 16) << 0;
        QTest::newRow("new: field again")
            << n << "NewPasswordAgainField" << "field" << "" << QRect(18, 151, 264, 22) << 15;
        QTest::newRow("new: Cancel") << n << "CancelButton" << "button" << "Cancel" << QRect(136, 193, 69, 20) << 0;
        QTest::newRow("new: OK") << n << "OKButton" << "button" << "OK" << QRect(217, 193, 69, 20) << 0;
        QTest::newRow("change: old label")
            << c << "StaticText1" << "label" << "Old Password:" << QRect(16, 15, 107, 16) << 0;
        QTest::newRow("change: old field") << c << "OldPasswordField" << "field" << "" << QRect(16, 36, 267, 22) << 0;
        QTest::newRow("change: label") << c << "StaticText2" << "label" << "New Password:" << QRect(16, 86, 107, 16)
                                       << 0;
        QTest::newRow("change: field") << c << "NewPasswordField" << "field" << "" << QRect(16, 107, 267, 22) << 15;
        QTest::newRow("change: label again")
            << c << "StaticText3" << "label" << "New Password again:" << QRect(16, 140, 173, 16) << 0;
        QTest::newRow("change: field again")
            << c << "NewPasswordAgainField" << "field" << "" << QRect(16, 161, 267, 22) << 15;
        QTest::newRow("change: rules")
            << c << "StaticText4" << "wrapped"
            << "Passwords must be at least 3 characters and no more than 15 characters." << QRect(16, 195, 221, 29)
            << 0;
        QTest::newRow("change: Cancel") << c << "CancelButton" << "button" << "Cancel" << QRect(137, 236, 69, 20)
                                        << 0;
        QTest::newRow("change: OK") << c << "OKButton" << "button" << "OK" << QRect(218, 236, 69, 20) << 0;
    }
    void formsAsLaidOut()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(int, maxLength);
        const bool isNew = dialog == "NewPassword";
        QDialog *d = isNew ? static_cast<QDialog *>(NewPassword::shared())
                           : static_cast<QDialog *>(PasswordChangeModal::shared());
        // QCOMPARE and QVERIFY return from the function when they fail. The guard closes the
        // dialog on those exits as well as at the normal end.
        const auto closeIt = qScopeGuard([isNew] {
            if (isNew)
                NewPassword::shared()->CancelButton_Action();
            else
                PasswordChangeModal::shared()->CancelButton_Action();
        });
        QCOMPARE(d->objectName(), dialog);
        QCOMPARE(d->windowTitle(), isNew ? QString("Please Enter a Password") : QString("Password Change"));
        QCOMPARE(d->size(), isNew ? QSize(299, 228) : QSize(300, 270));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which the
        // fixed control positions rely on.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QVERIFY(d->isModal());
        // Closing also frees the dialog, so a pointer got from shared() must not be used once the
        // dialog has been closed.
        QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));

        // Controls are found by object name, so renaming one breaks its row here even if nothing
        // changes on screen.
        QWidget *w = d->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->geometry(), geometry);
        if (kind == "label" || kind == "wrapped") {
            auto *label = qobject_cast<QLabel *>(w);
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->wordWrap(), kind == "wrapped");
            QCOMPARE(FormFont::formSize(label), kind == "wrapped" ? 10 : 12);
        } else if (kind == "field") {
            auto *field = qobject_cast<QLineEdit *>(w);
            QVERIFY(field);
            QCOMPARE(field->text(), QString());
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // For a row with 0, the expected limit is taken from a fresh QLineEdit, that is, Qt's
            // own default and not zero.
            QCOMPARE(field->maxLength(), maxLength ? maxLength : QLineEdit().maxLength());
            QCOMPARE(FormFont::pixelSize(field->font()), 12);
        } else {
            auto *button = qobject_cast<QPushButton *>(w);
            QVERIFY(button);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->isDefault(), name == "OKButton");
            // Qt makes push buttons in a dialog auto-default unless told otherwise, and Return
            // would then press Cancel while it has the focus. Cancel therefore has to have this
            // switched off.
            QVERIFY(!button->autoDefault() || name == "OKButton");
            QVERIFY(button->isEnabled());
            QCOMPARE(FormFont::pixelSize(button->font()), 12);
        }

        // Tab order: the fields top to bottom, then OK, then Cancel; the first field has the keyboard.
        d->show();
        QVERIFY(TestEnv::waitExposed(d));
        d->activateWindow();
        // The first name is repeated at the end, so the walk also checks that Tab wraps round from
        // Cancel to the top field.
        const QStringList order = isNew ? QStringList{"NewPasswordField", "NewPasswordAgainField", "OKButton",
                                                      "CancelButton", "NewPasswordField"}
                                        : QStringList{"OldPasswordField", "NewPasswordField",
                                                      "NewPasswordAgainField", "OKButton", "CancelButton",
                                                      "OldPasswordField"};
        QCOMPARE(d->focusWidget()->objectName(), order.first());
        QWidget *at = d->focusWidget();
        for (int i = 1; i < order.size(); ++i) {
            at = at->nextInFocusChain();
            // The focus chain runs through all widgets of the window, labels included. Those that
            // take no focus or are hidden are stepped over to leave the stops a user would meet.
            while (at->focusPolicy() == Qt::NoFocus || !at->isVisibleTo(d))
                at = at->nextInFocusChain();
            QCOMPARE(at->objectName(), order.at(i));
        }
    }

    void passwordChangeFormAndPlacement()
    {
        PasswordChangeModal *dialog = PasswordChangeModal::shared();
        // On a screen 1080 high this gives (1080 - 270) / 2 = 405.
        QCOMPARE(dialog->y(), (screenHeight() - 270) / 2);
        QCOMPARE(dialog->size(), QSize(300, 270));
        dialog->show();
        // The same nineteen letters go into both fields. The old one keeps them all, while the new
        // one stops at fifteen.
        QTest::keyClicks(dialog->OldPasswordField, "abcdefghijklmnopqrs");
        QTest::keyClicks(dialog->NewPasswordField, "abcdefghijklmnopqrs");
        QCOMPARE(dialog->OldPasswordField->text().size(), 19); // no limit on the old password
        QCOMPARE(dialog->NewPasswordField->text().size(), 15);
        QCOMPARE(dialog->OldPasswordField->echoMode(), QLineEdit::Password);
        dialog->CancelButton_Action();
    }
};

// The generated moc code is included after this line because the Q_OBJECT class is declared in
// this source file and not in a header.
QV_TEST_MAIN(TestPasswordDialogs)
#include "tst_passworddialogs.moc"
