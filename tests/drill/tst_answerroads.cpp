// An answer holds only what the answer field's keys let in, whatever road the text takes into the
// field on a real X display: the clipboard (Ctrl+V), the primary selection (a middle click), a drag
// from another window, typing. What the files join their fields with (character 17, "\", line ends)
// never gets in, so the wrong answer reaches the pupil file as one troubler entry that reads back
// whole after a restart: the misspelling, the word, the saying, as History ▸ Troublers shows them.
// The test runs itself again on an X server of its own: it owns that server's clipboard, primary
// selection and pointer.
#include "drillfixture.h"
#include "mainwindow/pupilfile.h"
#include "ownxdisplay.h"
#include "platform/textfile.h"
#include "results/resultscontrols.h"
#include "results/resultswindow.h"
#include "shell/datafolders.h"
#include "xview.h"

#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

using namespace DrillBench;
using namespace Module1;

namespace
{
const char *ChildVar = "QV_ANSWERROADS_CHILD";

// The drill waits for answer number n.
bool awaiting(int n)
{
    MainWindow *w = MainWindow::shared();
    return TestEnv::waitFor(
        [w, n] { return Counter == n && !Threader->isRunning() && !Submitted && !w->SpellAttempt->isReadOnly(); },
        30000);
}

// Shows text as the visible characters and the codes of the others.
QString shown(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.isPrint() && c != u'\\' ? QString(c) : QStringLiteral("<%1>").arg(c.unicode());
    return out;
}
} // namespace

// The child, on its own X server.
class AnswerRoads : public QObject
{
    Q_OBJECT
    QString m_file;
    QLineEdit *m_source = nullptr; // another window to drag from
    QProcess m_owner;              // xclip, holding a selection

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        for (const char *tool : {"xdotool", "xclip"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        benchInitTestCase();
        QuitWindowClose = true;
        RequirePupilPasswords = false;
        IndividualAccountMode = false;
        NetworkActive = false;
        PupilFolSel = NetActiveFol(true);
        m_file = PupilFolSel + QStringLiteral("/Ann.qvp");
        MainWindow *main = MainWindow::shared();
        main->move(0, 0);
        QVERIFY(TestEnv::waitExposed(main));
        m_source = new QLineEdit;
        m_source->setWindowTitle(QStringLiteral("Source"));
        m_source->setDragEnabled(true);
        m_source->setGeometry(200, 850, 400, 40);
        m_source->show();
        QVERIFY(TestEnv::waitExposed(m_source));
    }
    void cleanupTestCase()
    {
        delete m_source;
        DpiServer::end(m_owner);
    }
    void init()
    {
        benchInit();
        Talkative = false;
        QVERIFY(PupilFileFormat::writeFile(m_file, PupilFileFormat::newPupil(QString())));
        PupilFile = m_file;
        MainWindow *main = MainWindow::shared();
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QStringLiteral("Ann"));
        loadWords({{"dog", "", "A dog barks."}, {"sun", "", ""}});
        test = true;
        beginDrill(2, {1, 2});
        QVERIFY(awaiting(1));
        main->activateWindow();
        main->SpellAttempt->setFocus();
        QVERIFY2(TestEnv::waitFor([main] { return XView::hasKeyboard(main); }),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
    }
    void cleanup()
    {
        SpeakLetters = false;
        DpiServer::end(m_owner);
        QVERIFY(benchCleanup());
        MainWindow::shared()->UnloadMethod();
    }

    void onlyWhatTheKeysLetInReachesTheFile_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("text");
        const QString c17(QChar(17));
        QTest::newRow("clipboard, character 17") << "clipboard" << QString("ca" + c17 + "t");
        QTest::newRow("clipboard, backslash and line ends") << "clipboard" << QString("c\\a\r\nt\n");
        QTest::newRow("primary selection, character 17") << "primary" << QString("ca" + c17 + "t");
        QTest::newRow("primary selection, backslash") << "primary" << QString("\\ca\\t\\");
        QTest::newRow("dragged, character 17") << "drag" << QString("ca" + c17 + "t");
        QTest::newRow("dragged, backslash and character 17") << "drag" << QString(c17 + "c\\at" + c17);
        QTest::newRow("typed, backslash") << "typed" << QString("c\\a\\t");
    }
    void onlyWhatTheKeysLetInReachesTheFile()
    {
        QFETCH(QString, road);
        QFETCH(QString, text);
        MainWindow *main = MainWindow::shared();
        SpellField *field = main->SpellAttempt;
        const QPoint fieldAt = XView::centreOnScreen(field);
        // Speak Letters on: each letter the field takes is said once, whatever road it came by.
        SpeakLetters = true;
        SpellingOut = false;
        engine()->clearTranscript();
        if (road == QLatin1String("clipboard") || road == QLatin1String("primary")) {
            // Another program holds the text, as a page or a document copied from would.
            const QClipboard::Mode mode = road == QLatin1String("primary") ? QClipboard::Selection : QClipboard::Clipboard;
            m_owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                    road == QLatin1String("primary") ? QStringLiteral("primary")
                                                                                     : QStringLiteral("clipboard"),
                                                    QStringLiteral("-i")});
            QVERIFY(m_owner.waitForStarted(10000));
            m_owner.write(text.toUtf8());
            m_owner.closeWriteChannel();
            QVERIFY2(TestEnv::waitFor([&] { return QGuiApplication::clipboard()->text(mode) == text; }, 10000),
                     qPrintable(shown(QGuiApplication::clipboard()->text(mode))));
            if (mode == QClipboard::Clipboard)
                QVERIFY(XView::pressKey(QStringLiteral("ctrl+v")));
            else
                QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                           {QStringLiteral("mousemove"), QString::number(fieldAt.x()),
                                            QString::number(fieldAt.y()), QStringLiteral("click"), QStringLiteral("2")}),
                         0);
        } else if (road == QLatin1String("drag")) {
            m_source->setText(text);
            m_source->selectAll();
            // Pressed on the selected text itself (its first letter), where a drag begins.
            qsizetype letter = 0;
            while (!text.at(letter).isLetter())
                ++letter;
            const QFontMetrics metrics = m_source->fontMetrics();
            const QPoint from = XView::contentOrigin(m_source) +
                                QPoint(6 + metrics.horizontalAdvance(text.left(letter)) +
                                           metrics.horizontalAdvance(text.at(letter)) / 2,
                                       m_source->height() / 2);
            // One run of the pointer, pressed on the selection and let go over the answer field,
            // started without waiting: the drag runs in the program's own loop meanwhile.
            QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                              QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                              QStringLiteral("0.4")};
            for (int i = 1; i <= 6; ++i) {
                const QPoint p = from + (fieldAt - from) * i / 6;
                steps << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
                      << QStringLiteral("sleep") << QStringLiteral("0.2");
            }
            steps << QStringLiteral("sleep") << QStringLiteral("0.4") << QStringLiteral("mouseup") << QStringLiteral("1");
            QProcess pointer;
            pointer.start(QStringLiteral("xdotool"), steps);
            QVERIFY(TestEnv::waitFor([&] { return pointer.state() == QProcess::NotRunning; }, 20000));
            QCOMPARE(pointer.exitCode(), 0);
        } else {
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}),
                     0);
        }
        // The field took the letters and nothing else.
        TestEnv::waitFor([&] { return field->text().size() >= 3; }, 10000);
        QTest::qWait(300);
        QVERIFY2(field->text() == QStringLiteral("cat"), qPrintable(QStringLiteral("the field holds \"%1\" after %2")
                                                                         .arg(shown(field->text()), road)));
        QVERIFY(TestEnv::waitFor([] { return engine()->transcript().size() >= 3; }, 5000));
        QCOMPARE(engine()->transcript(), (QStringList{"c", "eh", "t"}));
        SpeakLetters = false;

        // Submitted, by a person's click: a wrong answer, booked as a troubler and saved.
        QVERIFY(XView::clickAt(XView::centreOnScreen(main->SubmitButton)));
        QVERIFY2(awaiting(2), qPrintable(shown(field->text())));
        QCOMPARE(TIncorrect.value(1), QStringLiteral("cat"));
        main->SaveThePupil();
        const QString entry = QStringLiteral("cat") + QChar(17) + QStringLiteral("dog") + QChar(17) +
                              QStringLiteral("A dog barks.");
        const QStringList lines = TextFile::readLines(m_file);
        QVERIFY2(lines.value(9) == entry, qPrintable(shown(lines.value(9))));

        // A restart: nothing held but what the file gives back.
        QVERIFY(benchCleanup());
        main->UnloadMethod();
        resetPupil();
        PupilFile = m_file;
        main->LoadThePupil();
        QCOMPARE(TIncorrect.value(1), QStringLiteral("cat"));
        QCOMPARE(TFullWord.value(1), QStringLiteral("dog"));
        QCOMPARE(TSaying.value(1), QStringLiteral("A dog barks."));
        QVERIFY(TIncorrect.value(2).isEmpty());
        main->ShowResultsMethod();
        QVERIFY(ResultsWindow::exists());
        ResultsWindow *results = ResultsWindow::shared();
        QCOMPARE(results->TroubListbox->rowCount(), 1);
        QCOMPARE(results->TroubListbox->Cell(0, 0), QStringLiteral("cat"));
        QCOMPARE(results->TroubListbox->Cell(0, 1), QStringLiteral("dog"));
        results->close();
    }
};

// The parent: the child run on an X server of its own.
class TestAnswerRoads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyRoadOnItsOwnDisplay()
    {
        const QString failed = OwnXDisplay::runChild(ChildVar, {});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

QV_OWN_X_DISPLAY_MAIN(ChildVar, AnswerRoads, TestAnswerRoads)
#include "tst_answerroads.moc"
