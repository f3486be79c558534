// Speak Letters with a keyboard layout that has dead keys (us intl: ' then e gives é, ' then space
// gives '): every letter the answer field takes is said once, whether it came as a key or composed
// through the input method, typed into an empty field or over a selection, and heard from the
// sound server; a Backspace in an empty field is not heard at all. The layout is set on an X server of the test's own, where the test runs itself
// again: the shared display's layout is every other test's too.
#include "drillfixture.h"
#include "ownxdisplay.h"
#include "shell/resourcefolder.h"
#include "sinkcapture.h"
#include "xview.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <numeric>

using namespace SinkCapture;

namespace
{
const char *ChildVar = "QV_REALDEADKEYS_CHILD";
// What the recording must reach to count as heard, and the pause inside one spoken name.
constexpr int Loud = 1200;
constexpr qsizetype MergeGap = 22050 * 3 / 10;

// Counts the key releases that reach a widget: a key has been taken in once its release has come
// after it.
class KeyReleases : public QObject
{
public:
    explicit KeyReleases(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~KeyReleases() override { m_widget->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease)
            ++count;
        return false;
    }

private:
    QWidget *m_widget;
};
} // namespace

// The child, on its own X server with the us intl layout.
class DeadKeyEcho : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QV_NEED_SOUND(!QMediaDevices::defaultAudioOutput().isNull(), "no sound server reachable");
        qputenv("QV_SPEECH", "espeak");
        SpeechEngine::setInstance(nullptr);
        QVERIFY2(SpeechEngine::instance()->isAvailable(), "espeak-ng is needed");
        Resources::initBuiltIn();
        Module1::sc = new SpeechChannel;
        MainWindow *mw = MainWindow::shared();
        mw->Timer1->stop();
        mw->move(0, 0);
        mw->show();
        QVERIFY(TestEnv::waitExposed(mw));
        mw->activateWindow();
        QVERIFY2(TestEnv::waitFor([mw] { return XView::hasKeyboard(mw); }),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
    }
    void cleanup() { Module1::test = false; }

    void everyLetterSaidOnce_data()
    {
        QTest::addColumn<QStringList>("keys");   // each item one letter's keys (xdotool key names)
        QTest::addColumn<QStringList>("fields"); // the field after each item
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QList<int>>("heard"); // sounds heard after each item
        QTest::newRow("' then e") << QStringList{"dead_acute e"} << QStringList{"é"} << QStringList{"é"}
                                  << QList<int>{1};
        QTest::newRow("' then space") << QStringList{"dead_acute space"} << QStringList{"'"}
                                      << QStringList{"apostrophe"} << QList<int>{1};
        QTest::newRow("\" then u") << QStringList{"dead_diaeresis u"} << QStringList{"ü"} << QStringList{"ü"}
                                   << QList<int>{1};
        QTest::newRow("a plain key, then a composed letter") << QStringList{"c", "dead_acute e"}
                                                             << QStringList{"c", "cé"} << QStringList{"c", "é"}
                                                             << QList<int>{1, 1};
        QTest::newRow("Backspace in an empty field") << QStringList{"BackSpace"} << QStringList{""} << QStringList{}
                                                     << QList<int>{0};
        QTest::newRow("Backspace after a composed letter") << QStringList{"dead_acute a", "BackSpace"}
                                                           << QStringList{"á", ""} << QStringList{"á"}
                                                           << QList<int>{1, 1};
    }
    void everyLetterSaidOnce()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, said);
        QFETCH(QList<int>, heard);
        QCOMPARE(fields.size(), keys.size());
        QCOMPARE(heard.size(), keys.size());
        MainWindow *mw = MainWindow::shared();
        SpellField *answer = mw->SpellAttempt;
        // A drill awaits an answer; the teacher's Speak Letters is on.
        Module1::test = true;
        Module1::SpellingOut = false;
        Module1::SpeakLetters = true;
        answer->setReadOnly(false);
        answer->clear();
        answer->setFocus();
        QVERIFY(TestEnv::waitFor([mw, answer] { return XView::hasKeyboard(mw) && answer->hasFocus(); }));
        SpeechEngine::instance()->clearTranscript();
        KeyReleases released(answer);

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        QVERIFY(rec.waitQuiet(300, Loud, 10000));
        QStringList seen;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            // One name at a time: each key comes once what the last one made has been heard out.
            const qsizetype from = rec.size();
            const QStringList names = keys.at(k).split(u' ');
            const int releases = released.count + int(names.size());
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                   QStringLiteral("120")} + names),
                     0);
            // The field has taken the key in, and with it given the key its echo.
            QVERIFY2(TestEnv::waitFor([&] { return released.count >= releases && answer->text() == fields.at(k); }),
                     qPrintable(QStringLiteral("after \"%1\" the field holds \"%2\", %3 of %4 keys released")
                                    .arg(keys.at(k), answer->text())
                                    .arg(released.count)
                                    .arg(releases)));
            QVERIFY(TestEnv::waitFor([] {
                return Module1::sc->NumSpeaking() == 0 && !Resources::BSSound()->IsPlaying();
            }));
            // The server may play it later than the program is done with it on a busy machine: a
            // sound is waited for until it is heard, and then the quiet after it.
            if (heard.at(k) > 0 && !TestEnv::waitFor([&] { return rec.peakSince(from) >= Loud; }))
                seen << QStringLiteral("nothing heard after \"%1\"").arg(keys.at(k));
            QVERIFY(rec.waitQuiet(600, Loud, TestEnv::WindowWaitMs, heard.at(k) > 0 ? from : rec.size()));
        }
        const QVector<Burst> sounds = bursts(rec.stop(), Loud, MergeGap);

        QCOMPARE(answer->text(), fields.last());
        QCOMPARE(SpeechEngine::instance()->transcript(), said);
        for (const Burst &b : sounds)
            seen << QStringLiteral("%1 ms long at %2 ms").arg(b.length() * 1000 / 22050).arg(b.from * 1000 / 22050);
        const int wanted = std::accumulate(heard.cbegin(), heard.cend(), 0);
        QVERIFY2(sounds.size() == wanted, qPrintable(QStringLiteral("%1 sounds heard, %2 wanted (%3)")
                                                         .arg(sounds.size())
                                                         .arg(wanted)
                                                         .arg(seen.join(QStringLiteral(", ")))));
    }

    // A letter typed over a selection takes its place and is said once, heard from the sound
    // server, whichever letter of the selection it is: the first, the last or one between, a plain
    // key or a composed letter. The selection is made as a person makes it: every letter (Ctrl+A),
    // back to the start (Shift+Home), a double click on the word, the last letters (Shift+Left).
    void letterOverASelectionSaidOnce_data()
    {
        QTest::addColumn<QString>("before"); // put in by the program, not said
        QTest::addColumn<QString>("select"); // xdotool key names, or "double click"
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("keys"); // the letter's keys
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("said");
        const struct {
            const char *how;
            const char *select;
        } ways[] = {{"Ctrl+A", "ctrl+a"}, {"Shift+Home", "shift+Home"}, {"a double click", "double click"}};
        const struct {
            const char *which;
            const char *letter;
            const char *said;
        } letters[] = {{"its first letter", "c", "c"}, {"its last letter", "t", "t"}, {"the letter between", "a", "eh"}};
        for (const auto &way : ways)
            for (const auto &l : letters)
                QTest::newRow(qPrintable(QStringLiteral("all selected by %1, %2").arg(way.how, l.which)))
                    << "cat" << way.select << "cat" << l.letter << l.letter << l.said;
        QTest::newRow("the last two selected by Shift+Left, their first")
            << "cat" << "shift+Left shift+Left" << "at" << "a" << "ca" << "eh";
        QTest::newRow("the last two selected by Shift+Left, their last")
            << "cat" << "shift+Left shift+Left" << "at" << "t" << "ct" << "t";
        QTest::newRow("all selected by Ctrl+A, ' then e, its first and last letter")
            << "été" << "ctrl+a" << "été" << "dead_acute e" << "é" << "é";
    }
    void letterOverASelectionSaidOnce()
    {
        QFETCH(QString, before);
        QFETCH(QString, select);
        QFETCH(QString, selected);
        QFETCH(QString, keys);
        QFETCH(QString, field);
        QFETCH(QString, said);
        MainWindow *mw = MainWindow::shared();
        SpellField *answer = mw->SpellAttempt;
        Module1::test = true;
        Module1::SpellingOut = false;
        Module1::SpeakLetters = true;
        answer->setReadOnly(false);
        answer->setText(before);
        answer->setFocus();
        QVERIFY(TestEnv::waitFor([mw, answer] { return XView::hasKeyboard(mw) && answer->hasFocus(); }));
        if (select == QLatin1String("double click")) {
            // On the word's second letter.
            const QFontMetrics metrics = answer->fontMetrics();
            const QPoint at = XView::contentOrigin(mw) +
                              answer->mapTo(mw, QPoint(4 + metrics.horizontalAdvance(before.left(1)) +
                                                           metrics.horizontalAdvance(before.at(1)) / 2,
                                                       answer->height() / 2));
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}),
                     0);
        } else {
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + select.split(u' ')),
                     0);
        }
        QVERIFY2(TestEnv::waitFor([&] { return answer->selectedText() == selected; }),
                 qPrintable(QStringLiteral("\"%1\" selected").arg(answer->selectedText())));
        SpeechEngine::instance()->clearTranscript();

        Recorder rec;
        QV_NEED_SOUND(rec.start(), "the sink cannot be recorded");
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")} +
                                       keys.split(u' ')),
                 0);
        // The letter is echoed as the field takes it in, and heard until the sound has played.
        QVERIFY2(TestEnv::waitFor([&] { return answer->text() == field; }),
                 qPrintable(QStringLiteral("the field holds \"%1\"").arg(answer->text())));
        QVERIFY(TestEnv::waitFor([] { return Module1::sc->NumSpeaking() == 0; }, 10000));
        // The program is done once the server has the letter's name; the server may play it later
        // on a busy machine, and the quiet after it is what counts.
        QVERIFY2(TestEnv::waitFor([&] { return rec.peakSince(0) >= Loud; }), "0 sounds heard");
        QVERIFY(rec.waitQuiet(600, Loud, 10000));
        const QVector<Burst> sounds = bursts(rec.stop(), Loud, MergeGap);

        QCOMPARE(SpeechEngine::instance()->transcript(), QStringList{said});
        QVERIFY2(sounds.size() == 1, qPrintable(QStringLiteral("%1 sounds heard").arg(sounds.size())));
    }
};

// The parent: the child run on an X server of its own with the us intl layout.
class TestRealDeadKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onALayoutWithDeadKeys()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty(), "setxkbmap is needed");
        const QString failed = OwnXDisplay::runChild(ChildVar, {}, [](const QString &display) {
            return OwnXDisplay::runOn(display, QStringLiteral("setxkbmap"),
                                      {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
                                       QStringLiteral("intl")});
        });
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

QV_OWN_X_DISPLAY_MAIN(ChildVar, DeadKeyEcho, TestRealDeadKeys)
#include "tst_realdeadkeys.moc"
