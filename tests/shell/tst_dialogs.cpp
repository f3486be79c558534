/*
 * Answers the message box, the Yes/No question and the alert as a user would, from the main stack
 * and from cooperative threads, and checks what remains once each wait ends. A modal call on the
 * main stack blocks the test, so those cases first arm whenShown with a callback that notes what
 * is on screen and clicks, and compare after the call returns. On a cooperative thread the wait
 * hands control back to the test, which finds the window with visibleWindow and answers it
 * directly. The shared windows outlive a case unless closed, so each case has to dismiss what it
 * opened.
 */
#include "dialogdriver.h"
#include "platform/coopthread.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/suremodal.h"
#include "testenv.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using DialogDriver::visibleWindow;
using DialogDriver::whenShown;

// A cooperative thread running whatever the test gives it.
class BodyThread : public CoopThread
{
public:
    // Must be set before Run(), since an empty std::function throws when called. The cases capture
    // their locals by reference, so the thread has to finish before those locals go out of scope.
    std::function<void()> body;

protected:
    void Event_Run() override { body(); }
};

// Module1::Sure is shared by the whole process, so a case that asks a question sets it first and
// never relies on what an earlier case left there.
class TestDialogs : public QObject
{
    Q_OBJECT

    static int screenHeight() { return QGuiApplication::primaryScreen()->geometry().height(); }

private Q_SLOTS:
    // Also runs after a failed case. Closing one modal window can uncover another, hence the loop.
    // A notice that is not modal is missed by the loop, so if a case leaves one open the wait
    // below fails.
    void cleanup()
    {
        // Nothing from one case may linger into the next.
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists() && !SureModal::exists(); }));
        QVERIFY(TestEnv::waitFor([] { return !visibleWindow<QDialog>(); }));
    }

    void messageBoxForm()
    {
        MessageDialog1 *box = MessageDialog1::shared();
        QVERIFY(box->isVisible()); // shown as soon as it is taken
        QCOMPARE(box->windowTitle(), QStringLiteral("Message"));
        QCOMPARE(box->size(), QSize(376, 142));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        QCOMPARE(box->minimumSize(), box->maximumSize());
        // On a screen 1080 high this gives (1080 - 142) / 2 = 469. geometry() leaves out the
        // window frame, so the title bar does not shift the figure.
        QCOMPARE(box->geometry().y(), (screenHeight() - 142) / 2); // the content's top edge
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));

        // Looked up by object name, so the names are checked along with the layout; the comparison
        // further down ties the public member to the same label.
        auto *label = box->findChild<QLabel *>("StaticText1");
        auto *ok = box->findChild<QPushButton *>("PushButton1");
        QVERIFY(label && ok);
        QCOMPARE(label->geometry(), QRect(71, 13, 280, 80));
        QVERIFY(label->text().isEmpty());
        QVERIFY(label->wordWrap());
        QCOMPARE(ok->geometry(), QRect(276, 105, 80, 20));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(box->StaticText1, label);

        // Escape does not dismiss it; Return presses OK.
        QTest::keyClick(box, Qt::Key_Escape);
        // A plain QDialog is rejected by Escape, so this guards the box's own handling of the key.
        QVERIFY(MessageDialog1::exists());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!MessageDialog1::exists());
    }

    void messageBoxModalWaitsForOk()
    {
        bool timedOut = false;
        QString shownText;
        bool wasModal = false;
        // Armed before showModal(), which does not return until OK is pressed; nothing after that
        // call could press it.
        whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                shownText = box->StaticText1->text();
                wasModal = QApplication::activeModalWidget() == box;
                box->PushButton1->click();
            },
            &timedOut);
        // A QPointer, because the box is deleted after it closes and the case watches for that.
        QPointer<MessageDialog1> box = MessageDialog1::shared();
        box->StaticText1->setText("A pupil by that name already exists.");
        box->showModal();
        QVERIFY(!timedOut);
        QCOMPARE(shownText, QStringLiteral("A pupil by that name already exists."));
        QVERIFY(wasModal);
        // exists() turns false as soon as the box is answered, while the object itself may go
        // later from the event loop. That is why the next line waits instead of checking once.
        QVERIFY(!MessageDialog1::exists());
        QVERIFY(TestEnv::waitFor([&] { return box.isNull(); }));
        // The next use makes a fresh, empty box.
        MessageDialog1 *next = MessageDialog1::shared();
        QVERIFY(next->StaticText1->text().isEmpty());
        next->PushButton1->click();
    }

    void noticeStaysOpenWhileCallerGoesOn()
    {
        MessageDialog1 *box = MessageDialog1::shared();
        box->StaticText1->setText("The network folder could not be found.");
        // The caller went on: the box is up, not modal, and nothing waited.
        QVERIFY(box->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        // Lets the event loop run for a while, so a box that was closed or deleted by a pending
        // event would be caught.
        QTest::qWait(50);
        QVERIFY(MessageDialog1::exists());

        // A second notice reuses the same box and replaces its text.
        QCOMPARE(MessageDialog1::shared(), box);
        box->StaticText1->setText("That file has been moved.");
        // Counts visible boxes among all top-level windows, which would reveal a second box that
        // shared() does not know of.
        int boxes = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            boxes += qobject_cast<MessageDialog1 *>(w) && w->isVisible() ? 1 : 0;
        QCOMPARE(boxes, 1);

        // One OK closes it.
        box->PushButton1->click();
        QVERIFY(!MessageDialog1::exists());
    }

    // The notice is already on screen when a second caller takes the same box and waits on it. The
    // newer text replaces the older, and one click serves both uses.
    void modalCallerOverNotice()
    {
        MessageDialog1 *notice = MessageDialog1::shared();
        notice->StaticText1->setText("first");
        bool timedOut = false;
        QString shownText;
        whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                shownText = box->StaticText1->text();
                box->PushButton1->click();
            },
            &timedOut);
        MessageDialog1 *box = MessageDialog1::shared();
        QCOMPARE(box, notice);
        box->StaticText1->setText("second");
        box->showModal();
        QVERIFY(!timedOut);
        QCOMPARE(shownText, QStringLiteral("second"));
        QVERIFY(!MessageDialog1::exists());
    }

    // A cooperative thread waits for OK without a nested event loop: the main loop goes on.
    void messageBoxModalFromFiber()
    {
        BodyThread thread;
        bool onFiber = false, returned = false;
        thread.body = [&] {
            onFiber = Fibers::onFiber();
            MessageDialog1 *box = MessageDialog1::shared();
            box->StaticText1->setText("The master test could not be read.");
            box->showModal();
            returned = true;
        };
        // Counts timer events on the main loop; they can only arrive if the waiting thread has
        // given control back.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);

        thread.Run(); // returns at the body's first wait
        QVERIFY(onFiber);
        QVERIFY(!returned);
        QVERIFY(thread.isRunning());
        MessageDialog1 *box = visibleWindow<MessageDialog1>();
        QVERIFY(box);
        QCOMPARE(QApplication::activeModalWidget(), box);
        // Needs at least three ticks of 10 ms, and the thread must still be waiting after them.
        QVERIFY(TestEnv::waitFor([&] { return ticks > 2; })); // the main loop is not blocked
        QVERIFY(!returned);
        box->PushButton1->click();
        // The click closes the box, but the thread goes on to its end only when the event loop
        // runs again, so its finish is waited for.
        QVERIFY(TestEnv::waitFor([&] { return !thread.isRunning(); }));
        QVERIFY(returned);
        QVERIFY(!MessageDialog1::exists());
    }

    // A notice from a thread leaves the box up while the thread runs on to its end.
    void noticeFromFiber()
    {
        BodyThread thread;
        bool returned = false;
        thread.body = [&] {
            // There is no showModal() here: taking the shared box already shows it, so the thread
            // has nothing to wait for. The box outlives the thread and is closed from the main
            // stack.
            MessageDialog1::shared()->StaticText1->setText("Network folder created.");
            returned = true;
        };
        thread.Run();
        QVERIFY(TestEnv::waitFor([&] { return !thread.isRunning(); }));
        QVERIFY(returned);
        MessageDialog1 *box = visibleWindow<MessageDialog1>();
        QVERIFY(box);
        QCOMPARE(box->StaticText1->text(), QStringLiteral("Network folder created."));
        box->PushButton1->click();
        QVERIFY(!MessageDialog1::exists());
    }

    // A thread and the main stack wait on the same box: one OK releases both.
    void twoWaitersOneOk()
    {
        BodyThread thread;
        bool threadReturned = false;
        thread.body = [&] {
            MessageDialog1::shared()->StaticText1->setText("first");
            MessageDialog1::shared()->showModal();
            threadReturned = true;
        };
        // The thread has to reach its wait first. Only then does the main stack take the same box,
        // replace "first" with "second" and begin its own wait.
        thread.Run();
        QVERIFY(visibleWindow<MessageDialog1>());
        bool timedOut = false;
        QString shownText;
        whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                shownText = box->StaticText1->text();
                box->PushButton1->click();
            },
            &timedOut);
        MessageDialog1 *box = MessageDialog1::shared();
        box->StaticText1->setText("second");
        box->showModal();
        QVERIFY(!timedOut);
        QCOMPARE(shownText, QStringLiteral("second"));
        // The main stack's wait is over when showModal() returns; the thread may need further
        // turns of the event loop to be resumed.
        QVERIFY(TestEnv::waitFor([&] { return !thread.isRunning(); }));
        QVERIFY(threadReturned);
    }

    void questionFromFiber()
    {
        BodyThread thread;
        bool answered = false;
        thread.body = [&] {
            auto *question = new SureModal;
            // Set to false so that true at the end can only come from the Return key, which
            // presses the default Yes button.
            Module1::Sure = false;
            question->label1->setText("Are you sure you want to clear your HangMan scores?");
            question->showModal();
            answered = true;
        };
        thread.Run();
        QVERIFY(thread.isRunning());
        SureModal *question = visibleWindow<SureModal>();
        QVERIFY(question);
        QCOMPARE(question->label1->text(),
                 QStringLiteral("Are you sure you want to clear your HangMan scores?"));
        QTest::keyClick(question, Qt::Key_Return);
        QVERIFY(TestEnv::waitFor([&] { return !thread.isRunning(); }));
        QVERIFY(answered);
        QVERIFY(Module1::Sure);
    }

    // A thread killed in its wait: nobody reads the answer, so the window goes.
    void threadKilledWhileWaiting()
    {
        BodyThread asker;
        asker.body = [&] {
            Module1::Sure = false;
            SureModal::shared()->label1->setText("Are you sure?");
            SureModal::shared()->showModal();
        };
        asker.Run();
        QVERIFY(visibleWindow<SureModal>());
        // Ends the thread inside showModal(), so nothing after that call in the body runs. Closing
        // the window this way must not count as an answer, hence Sure is still false below.
        asker.Kill();
        QVERIFY(TestEnv::waitFor([&] { return !asker.isRunning(); }));
        QVERIFY(TestEnv::waitFor([] { return !SureModal::exists() && !visibleWindow<SureModal>(); }));
        QVERIFY(!Module1::Sure);

        BodyThread teller;
        teller.body = [&] {
            MessageDialog1::shared()->StaticText1->setText("Copying failed.");
            MessageDialog1::shared()->showModal();
        };
        teller.Run();
        // Watches for the deletion itself: exists() alone would not show that the abandoned box
        // was freed.
        QPointer<MessageDialog1> box = visibleWindow<MessageDialog1>();
        QVERIFY(box);
        teller.Kill();
        QVERIFY(TestEnv::waitFor([&] { return !teller.isRunning(); }));
        QVERIFY(TestEnv::waitFor([&] { return box.isNull(); }));
        QVERIFY(!MessageDialog1::exists());
        QVERIFY(!QApplication::activeModalWidget());
        // The next message gets a fresh box.
        MessageDialog1 *next = MessageDialog1::shared();
        QVERIFY(next->StaticText1->text().isEmpty());
        next->PushButton1->click();
    }

    // Icon 0 becomes the information icon and 1 the warning icon. The second row also checks that
    // an empty explanation stays empty.
    void alert_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedIcon");
        QTest::newRow("note with explanation")
            << "Switching to Account Mode."
            << "The Pupils folder is not writable." << 0 << int(QMessageBox::Information);
        QTest::newRow("caution, message alone") << "The pupil file was moved."
                                                << "" << 1 << int(QMessageBox::Warning);
    }
    void alert()
    {
        QFETCH(QString, message);
        QFETCH(QString, explanation);
        QFETCH(int, icon);
        QFETCH(int, expectedIcon);
        bool timedOut = false;
        QString shownText, shownExplanation, button;
        // Matches no QMessageBox icon, so a callback that never ran cannot pass for a right
        // answer.
        int shownIcon = -1;
        int buttons = 0;
        whenShown<QMessageBox>(
            [&](QMessageBox *alert) {
                shownText = alert->text();
                shownExplanation = alert->informativeText();
                shownIcon = int(alert->icon());
                buttons = int(alert->buttons().size());
                auto *ok = alert->findChild<QPushButton *>("OK");
                button = ok ? ok->text() : QString();
                if (ok)
                    ok->click();
            },
            &timedOut);
        // Blocks until the callback has clicked OK, which is why everything is noted in locals and
        // compared afterwards.
        Module1::Alert(message, explanation, icon, false);
        QVERIFY(!timedOut);
        QCOMPARE(shownText, message);
        QCOMPARE(shownExplanation, explanation);
        QCOMPARE(shownIcon, expectedIcon);
        QCOMPARE(buttons, 1);
        QCOMPARE(button, QStringLiteral("OK"));
    }

    void questionForm()
    {
        SureModal *question = SureModal::shared();
        QCOMPARE(question->size(), QSize(376, 110));
        QCOMPARE(question->minimumSize(), question->maximumSize());
        QVERIFY(question->windowTitle().isEmpty());
        // On a screen 1080 high this gives (1080 - 110) / 2 = 485. It is read before the window is
        // shown, while no frame can shift pos().
        QCOMPARE(question->pos().y(), (screenHeight() - 110) / 2);
        struct Expected {
            const char *name;
            QRect geometry;
            QString text;
        };
        // Each control is found by its object name, so renaming one fails here even if it looks
        // the same. The label is expected to start out empty.
        for (const Expected &e : {Expected{"YesButton", QRect(294, 75, 69, 20), "Yes"},
                                  Expected{"NoButton", QRect(213, 75, 69, 20), "No"},
                                  Expected{"label1", QRect(71, 13, 280, 53), ""}}) {
            auto *control = question->findChild<QWidget *>(e.name);
            QVERIFY2(control, e.name);
            QCOMPARE(control->geometry(), e.geometry);
            QCOMPARE(control->font().pixelSize(), 12); // the form's 12 points, as pixels
            if (auto *button = qobject_cast<QPushButton *>(control))
                QCOMPARE(button->text(), e.text);
            else
                QCOMPARE(qobject_cast<QLabel *>(control)->text(), e.text);
        }
        QVERIFY(question->YesButton->isDefault());
        QVERIFY(!question->NoButton->isDefault());
        // A long question wraps inside the label; the window does not grow.
        question->label1->setText(QString("Are you sure you want to delete the sound file ").repeated(3));
        question->show();
        QVERIFY(TestEnv::waitExposed(question));
        QCOMPARE(question->size(), QSize(376, 110));
        QCOMPARE(question->label1->size(), QSize(280, 53));
        QVERIFY(question->label1->wordWrap());
        question->close();
    }

    // In the rows that give an answer, the flag starts as the opposite of the expected result, so
    // an answer that fails to set it is noticed. The two closing rows need both starting values to
    // show that the flag is left alone.
    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("sure");
        QTest::newRow("yes button") << "yes" << false << true;
        QTest::newRow("no button") << "no" << true << false;
        QTest::newRow("return key") << "return" << false << true;
        QTest::newRow("escape key") << "escape" << true << false;
        // Closing without an answer leaves Sure as the caller left it.
        QTest::newRow("closed, was false") << "close" << false << false;
        QTest::newRow("closed, was true") << "close" << true << true;
    }
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, before);
        QFETCH(bool, sure);
        bool timedOut = false;
        QString shownText;
        bool wasModal = false;
        whenShown<SureModal>(
            [&](SureModal *question) {
                shownText = question->label1->text();
                wasModal = QApplication::activeModalWidget() == question;
                if (how == "yes")
                    question->YesButton->click();
                else if (how == "no")
                    question->NoButton->click();
                else if (how == "return")
                    QTest::keyClick(question, Qt::Key_Return);
                else if (how == "escape")
                    QTest::keyClick(question, Qt::Key_Escape);
                else
                    question->close();
            },
            &timedOut);
        QPointer<SureModal> question = new SureModal;
        // Set before showModal(), as callers must do: a window closed without an answer leaves
        // this value to be read as the result.
        Module1::Sure = before;
        question->label1->setText("Are you sure you want to clear your Drill Log?");
        question->showModal();
        QVERIFY(!timedOut);
        QVERIFY(wasModal);
        QCOMPARE(shownText, QStringLiteral("Are you sure you want to clear your Drill Log?"));
        QCOMPARE(Module1::Sure, sure);
        QVERIFY(TestEnv::waitFor([&] { return question.isNull(); }));
    }

    void sharedQuestionWithinParent()
    {
        QWidget mainWindow;
        mainWindow.setObjectName("MainWindow");
        mainWindow.resize(600, 400);
        mainWindow.show();

        // Both calls before showing give the same window, so the text set first is shown.
        SureModal *first = SureModal::shared();
        first->label1->setText("Are you sure you want to stop this drill?");
        Module1::Sure = false;
        QCOMPARE(SureModal::shared(), first);

        bool timedOut = false;
        QString shownText;
        // This and the null parent below differ from the expected values, so the comparisons fail
        // if the callback never runs.
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *parent = nullptr;
        whenShown<SureModal>(
            [&](SureModal *question) {
                shownText = question->label1->text();
                modality = question->windowModality();
                parent = question->parentWidget();
                question->YesButton->click();
            },
            &timedOut);
        // Taken from shared() again rather than through the earlier pointer, as a caller would.
        // Passing a parent makes the question modal to that window only, not to the whole
        // application.
        SureModal::shared()->showModal(&mainWindow);
        QVERIFY(!timedOut);
        QCOMPARE(shownText, QStringLiteral("Are you sure you want to stop this drill?"));
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(parent, &mainWindow);
        QVERIFY(Module1::Sure);

        // The next question through the shared instance is a new window with no text.
        QVERIFY(!SureModal::exists());
        // The answered question is no longer the shared one, so its text cannot leak into the
        // next. The new window is centred on the screen again, not over the earlier parent.
        SureModal *second = SureModal::shared();
        QVERIFY(second->label1->text().isEmpty());
        QCOMPARE(second->pos().y(), (screenHeight() - 110) / 2);
        second->close();
    }
};

QV_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
