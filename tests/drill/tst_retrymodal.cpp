// The preview and retry question sheet.
#include "drill/retrymodal.h"
#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "platform/ticks.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testenv.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace Module1;

// Shows the question sheet under the settings that choose its text and checks what is written,
// what is spoken and what each way of closing it leaves behind. The tests reach the sheet through
// shared globals: Preview, test and Incorrect go in, Retry and qanswered come out. Because these
// outlive a row, init and cleanup run around each one, clearing the transcript and the flags and
// waiting until the sheet is gone.
class TstRetryModal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void wording_data();
    void wording();
    void answers_data();
    void answers();
    void answerCutsSpeech();
    void form();
};

void TstRetryModal::initTestCase()
{
    if (!sc)
        sc = new SpeechChannel();
    idlecount = Ticks() + 1000000;
    // The sheet is a window-modal child of the main window, so its parent is put on screen first.
    MainWindow::shared()->show();
}

void TstRetryModal::init()
{
    // wording compares the whole transcript, so a sentence left from an earlier row would fail it.
    SpeechEngine::instance()->clearTranscript();
    // Left true by an earlier row, this would let answers pass without any answer given.
    qanswered = false;
}

void TstRetryModal::cleanup()
{
    // shared() builds a sheet when there is none, so exists() is asked first.
    if (RetryModal::exists())
        RetryModal::shared()->close();
    // A closed sheet does not vanish at once; without the wait the next row could be handed the
    // one going away.
    QVERIFY(TestEnv::waitFor([] { return !RetryModal::exists(); }, 5000));
    test = false;
}

void TstRetryModal::wording_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("drill");
    QTest::addColumn<int>("incorrect");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("spoken");
    const QString previewText = "Would you like to first take a look at the words you will spell?";
    QTest::newRow("preview") << true << true << 1 << previewText << previewText;
    QTest::newRow("preview, no drill") << true << false << 3 << previewText << previewText;
    // Written and spoken texts differ here, unlike the preview question, which uses one text for
    // both.
    QTest::newRow("one miss")
        << false << true << 1 << "Would you like to retry the word you missed for half credit?"
        << "Would you like to re-try the word you missed for a chance at a better score?";
    QTest::newRow("two misses")
        << false << true << 2 << "Would you like to retry the words you missed for half credit?"
        << "Would you like to re-try the words you missed for a chance at a better score?";
    QTest::newRow("no preview, no drill") << false << false << 1 << ""
                                          << "";
}

void TstRetryModal::wording()
{
    QFETCH(bool, preview);
    QFETCH(bool, drill);
    QFETCH(int, incorrect);
    QFETCH(QString, written);
    QFETCH(QString, spoken);
    Preview = preview;
    test = drill;
    Incorrect = incorrect;
    Talkative = false; // spoken all the same
    RetryModal *q = RetryModal::shared();
    q->showSheet();
    QCOMPARE(q->label1->text(), written);
    // No text means no entry in the transcript at all, not an empty one.
    QCOMPARE(SpeechEngine::instance()->transcript(), spoken.isEmpty() ? QStringList() : QStringList{spoken});
    QVERIFY(!qanswered);
}

// The button and key rows start Retry at the opposite of the expected value, so they pass only if
// the answer is really stored. The two close rows try both values, since there Retry must stay as
// it was.
void TstRetryModal::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("retryBefore");
    QTest::addColumn<bool>("retryAfter");
    QTest::newRow("Yes button") << "yes" << false << true;
    QTest::newRow("No button") << "no" << true << false;
    QTest::newRow("Return answers Yes") << "return" << false << true;
    QTest::newRow("Escape answers No") << "escape" << true << false;
    QTest::newRow("closed otherwise: answer unchanged (true)") << "close" << true << true;
    QTest::newRow("closed otherwise: answer unchanged (false)") << "close" << false << false;
}

void TstRetryModal::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, retryBefore);
    QFETCH(bool, retryAfter);
    Preview = false;
    test = true;
    Incorrect = 2;
    Retry = retryBefore;
    RetryModal *q = RetryModal::shared();
    q->showSheet();
    QVERIFY(TestEnv::waitExposed(q));
    if (how == "yes")
        q->YesButton->click();
    else if (how == "no")
        q->NoButton->click();
    else if (how == "return")
        QTest::keyClick(q, Qt::Key_Return);
    else if (how == "escape")
        QTest::keyClick(q, Qt::Key_Escape);
    else
        q->close();
    // Checked without waiting: the flag is up when the click, key or close returns. It rises even
    // when no choice was made, so it does not tell Yes from No.
    QVERIFY(qanswered);
    QCOMPARE(Retry, retryAfter);
    QVERIFY(TestEnv::waitFor([] { return !RetryModal::exists(); }, 5000)); // the next use builds it anew
}

// No event loop runs between these steps, so showSheet must start the sentence before it returns
// and the click must stop it before it returns.
void TstRetryModal::answerCutsSpeech()
{
    Preview = true;
    RetryModal *q = RetryModal::shared();
    q->showSheet();
    QVERIFY(SpeechEngine::instance()->isBusy());
    q->YesButton->click();
    QVERIFY(!SpeechEngine::instance()->isBusy());
    QVERIFY(Retry);
}

void TstRetryModal::form()
{
    Preview = true;
    RetryModal *q = RetryModal::shared();
    QCOMPARE(q->windowTitle(), QStringLiteral("Retry?"));
    QCOMPARE(q->size(), QSize(376, 116));
    QCOMPARE(q->YesButton->objectName(), QStringLiteral("YesButton"));
    QCOMPARE(q->YesButton->geometry(), QRect(276, 76, 80, 20));
    QCOMPARE(q->NoButton->geometry(), QRect(184, 76, 80, 20));
    QCOMPARE(q->label1->geometry(), QRect(71, 13, 280, 53));
    QVERIFY(q->YesButton->isDefault());
    // The height used for centring is 110, not the 116 of the window size: on a screen 1080 high,
    // y is 485.
    QCOMPARE(q->y(), (QGuiApplication::primaryScreen()->geometry().height() - 110) / 2);
    QCOMPARE(q->parentWidget(), static_cast<QWidget *>(MainWindow::shared()));
    QCOMPARE(q->windowModality(), Qt::WindowModal);
}

QV_TEST_MAIN(TstRetryModal)
#include "tst_retrymodal.moc"
