// The owl shows one pose at a time: after praise, after the wing animation, after cheering in
// hangman and after a drill stopped during its cheer, what the window draws where the owl stands
// is the resting owl on the form's own background, and nothing of the poses before it.
#include "../shell/dialogdriver.h"
#include "drill/thread1.h"
#include "hangman/hangwin.h"
#include "hangman/thread3.h"
#include "mainwindow/formcontrols.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/timers.h"
#include "platform/coopthread.h"
#include "platform/sound.h"
#include "platform/speechengine.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"
#include "testenv.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <functional>

namespace
{
class BodyThread : public CoopThread
{
public:
    std::function<void()> body;

protected:
    void Event_Run() override { body(); }
};

// What the window shows in the canvas's place.
QImage shown(QWidget *canvas)
{
    QWidget *window = canvas->window();
    return window->grab(QRect(canvas->mapTo(window, QPoint(0, 0)), canvas->size()))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The resting owl alone on what the window shows behind the canvas.
QImage restingOnBackground(QWidget *canvas)
{
    canvas->hide();
    QImage expected = shown(canvas);
    canvas->show();
    QPainter p(&expected);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, 100, 118), *Resources::owlbody1());
    return expected;
}

// Pixels that differ by more than a rounding step in any channel.
int differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2)
                ++count;
        }
    return count;
}

SilentSpeechEngine *engine()
{
    return qobject_cast<SilentSpeechEngine *>(SpeechEngine::instance());
}

// A silent mono WAV file of the given length in the test's home.
QString silenceWav(int ms)
{
    const QString path = TestEnv::home() + QStringLiteral("/silence-%1.wav").arg(ms);
    const quint32 rate = 8000, dataBytes = rate * quint32(ms) / 1000 * 2;
    QByteArray wav;
    auto put = [&wav](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    wav.append("RIFF");
    put(36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav.append("data");
    put(dataBytes, 4);
    wav.append(QByteArray(int(dataBytes), '\0'));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size())
        return QString();
    return path;
}

// The cheering faces the owl shows while it speaks in its cheering mode.
bool cheeringFace(const QImage &face)
{
    for (int n = 11; n <= 15; ++n) {
        QImage img(face.size(), face.format());
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, 100, 100), *Resources::owlface(n));
        p.end();
        if (img == face)
            return true;
    }
    return false;
}
} // namespace

class TestOwlPose : public QObject
{
    Q_OBJECT
    MainWindow *mw = nullptr;

    // The main window's owl, face left blank so that only the body is compared.
    CanvasControl *mainOwl()
    {
        mw->OwlFaceCanvas->surface().fill(Qt::transparent);
        return mw->OwlBodyCanvas;
    }

    CanvasControl *afterPraise()
    {
        Module1::test = true;
        Thread1 drill;
        BodyThread praise;
        praise.body = [&drill] { drill.RightSound(); };
        praise.Run();
        if (!TestEnv::waitFor([&praise] { return !praise.isRunning(); }, 20000))
            return nullptr;
        Module1::test = false;
        return mainOwl();
    }

    CanvasControl *afterWings()
    {
        TimerC *t = mw->Timer3;
        Module1::OwlBodyFrame = 0;
        Module1::OwlMode = 2; // wings out, frame by frame
        t->setMode(2);
        for (int frame = 0; frame < 4; ++frame)
            t->Event_Action();
        Module1::OwlMode = 4; // and back to rest
        t->setMode(2);
        for (int frame = 0; frame < 4; ++frame)
            t->Event_Action();
        if (Module1::OwlMode != 1)
            return nullptr;
        return mainOwl();
    }

    CanvasControl *afterHangmanCheer()
    {
        Module1::Word = QStringList{QString(), QStringLiteral("Banana")};
        Module1::Saying = QStringList{QString(), QStringLiteral("A banana is a yellow fruit.")};
        Module1::TestFile = TestEnv::home() + QStringLiteral("/Tests/Fruit/Fruit.txt");
        mw->LoadTestLabel->setText(QStringLiteral("Fruit"));
        HangWin *w = HangWin::shared();
        w->show();
        auto ready = [w] { return Module1::InPlay && !Module1::spk && !w->Threadt->isRunning(); };
        w->NewGame();
        if (!TestEnv::waitFor(ready, 20000))
            return nullptr;
        w->AButton[0]->click(); // a right letter: the owl cheers, then rests again
        if (Module1::OwlMode != 3 || !TestEnv::waitFor(ready, 20000))
            return nullptr;
        if (auto *face = w->findChild<CanvasControl *>(QStringLiteral("OwlFaceCanvas")))
            face->surface().fill(Qt::transparent);
        return w->OwlBodyCanvas;
    }

    // A drill stopped with Stop and Yes while the owl cheers a 90 % verdict.
    CanvasControl *afterStoppedCheer()
    {
        Sound *cheer = Resources::Cheer2(); // the cheer of a score between 85 and 94
        const QString longCheer = silenceWav(3000);
        if (!cheer || longCheer.isEmpty() || !cheer->load(longCheer))
            return nullptr;
        Module1::TestFile.clear();
        Module1::NoCancelTest = false;
        Module1::Percentage = 90;
        Module1::test = true;
        Thread1 drill;
        BodyThread verdict;
        verdict.body = [&drill] { drill.EndTestSound(); };
        verdict.Run();
        if (!TestEnv::waitFor([cheer] { return cheer->IsPlaying(); }, 20000) || Module1::OwlMode != 3)
            return nullptr;
        bool timedOut = false;
        DialogDriver::whenShown<SureModal>([](SureModal *q) { q->YesButton->click(); }, &timedOut);
        mw->StartTestMethod();
        if (timedOut || Module1::test)
            return nullptr;
        if (!TestEnv::waitFor([&verdict] { return !verdict.isRunning() && !Module1::StillSpeaking(); }, 30000))
            return nullptr;
        return mainOwl();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(engine());
        engine()->setTimeScale(0.02);
        Module1::sc = new SpeechChannel();
        QVERIFY(Resources::owlbody1() && Resources::owlbody5());
        mw = MainWindow::shared();
        mw->setWindowTitle(QStringLiteral("Quorvel")); // the animation runs while the drill screen is in front
        mw->show();
        mw->activateWindow();
        QVERIFY(TestEnv::waitActive(mw));
        mw->Timer3->setMode(0); // the animation is stepped by hand
    }

    void restingPoseOnly_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("praise on the drill screen") << "praise";
        QTest::newRow("the wing animation on the drill screen") << "wings";
        QTest::newRow("cheering in hangman") << "hangman";
        QTest::newRow("a drill stopped during its cheer") << "stopped cheer";
    }
    void restingPoseOnly()
    {
        QFETCH(QString, after);
        Module1::Talkative = false;
        Module1::OwlMode = 1;
        CanvasControl *canvas = after == "praise"          ? afterPraise()
                                : after == "wings"         ? afterWings()
                                : after == "stopped cheer" ? afterStoppedCheer()
                                                           : afterHangmanCheer();
        QVERIFY(canvas);
        const QImage expected = restingOnBackground(canvas);
        const QImage actual = shown(canvas);
        const int wrong = differing(actual, expected);
        if (wrong) {
            // Beside the test's own files, never where another run could write.
            const QString stem = TestEnv::home() + QStringLiteral("/owlpose-") + QString(after).replace(' ', '-');
            QVERIFY(actual.save(stem + QStringLiteral("-shown.png")));
            QVERIFY(expected.save(stem + QStringLiteral("-expected.png")));
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ from the resting owl").arg(wrong)));
    }

    // After the stop the owl answers a poke with its ordinary talking face, never the cheering one.
    void pokeAfterStoppedCheer()
    {
        Module1::Talkative = false;
        Module1::OwlMode = 1;
        QVERIFY(afterStoppedCheer());
        Module1::Talkative = true;
        engine()->setTimeScale(1); // a reply long enough for several face frames
        engine()->clearTranscript();
        CanvasControl *face = mw->OwlFaceCanvas;
        face->surface().fill(Qt::transparent);
        mw->OwlBodyCanvas_MouseDown(60, 50);
        const QStringList said = engine()->transcript();
        QCOMPARE(said.size(), 1);
        QImage blank = face->surface();
        blank.fill(Qt::transparent);
        int frames = 0, cheering = 0;
        QImage last = blank;
        const bool ended = TestEnv::waitFor(
            [&] {
                const QImage now = face->surface();
                if (now != last) {
                    last = now;
                    ++frames;
                    if (cheeringFace(now))
                        ++cheering;
                }
                return !Module1::StillSpeaking();
            },
            30000);
        engine()->setTimeScale(0.02);
        QVERIFY(ended);
        QVERIFY2(frames > 1, "no face was drawn while the owl answered");
        QCOMPARE(cheering, 0);
    }

    void cleanup()
    {
        if (HangWin::exists()) {
            Module1::QuitWindowClose = true;
            Module1::InPlay = false;
            HangWin::shared()->close();
            TestEnv::waitFor([] { return !HangWin::exists(); });
        }
    }
};

QV_TEST_MAIN(TestOwlPose)
#include "tst_owlpose.moc"
