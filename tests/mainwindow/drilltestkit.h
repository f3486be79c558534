#pragma once
// Shared by the drill-road tests: the program objects a drill needs, a scripted drill step in
// place of the real one, test files on disk, and a driver for modal windows.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "drill/thread1.h"
#include "drill/thread5.h"
#include "mainwindow/mainwindow.h"
#include "platform/speechengine.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testeditor/testfile.h"
#include "testenv.h"

namespace DrillKit
{

// A drill step whose body the test writes; counts its runs.
class ScriptedStep : public Thread1
{
public:
    std::function<void()> body;
    int runs = 0;
    void Event_Run() override
    {
        ++runs;
        // A copy, so that the test may set the next body while this one runs.
        const std::function<void()> run = body;
        if (run)
            run();
    }
};

inline ScriptedStep *step()
{
    return static_cast<ScriptedStep *>(Module1::Threader);
}

// The speech object, the drill and repeat threads and the main window, once per process.
inline MainWindow *program()
{
    if (!Module1::sc)
        Module1::sc = new SpeechChannel();
    if (!Module1::Threader)
        Module1::Threader = new ScriptedStep();
    if (!Module1::Threadz)
        Module1::Threadz = new Thread5();
    return MainWindow::shared();
}

inline QStringList spoken()
{
    return SpeechEngine::instance()->transcript();
}

inline void clearSpoken()
{
    SpeechEngine::instance()->clearTranscript();
}

// Writes a test of the given word fields (each "word[/alt]" or "word|saying") into the Tests
// folder in force, in unit (empty: directly in Tests); returns its path.
inline QString writeTest(const QString &unit, const QString &name, const QStringList &entries)
{
    QString folder = Module1::NetActiveFol(false);
    if (!unit.isEmpty()) {
        QDir(folder).mkpath(unit);
        folder += QLatin1Char('/') + unit;
    }
    TestFileFormat::TestWords t;
    for (const QString &entry : entries) {
        const QString full = entry.section(QLatin1Char('|'), 0, 0);
        t.FullWord << full;
        t.Saying << entry.section(QLatin1Char('|'), 1);
        t.Word << full.section(QLatin1Char('/'), 0, 0);
        t.AltWord << full.section(QLatin1Char('/'), 1);
        t.EntireLine << QString();
    }
    const QString path = folder + QLatin1Char('/') + name + TestFileFormat::Extension;
    TestFileFormat::write(path, t);
    return path;
}

// Numbered words "w1" … "wn".
inline QStringList numberedWords(int n)
{
    QStringList words;
    for (int i = 1; i <= n; ++i)
        words << QStringLiteral("w%1").arg(i);
    return words;
}

// The visible top-level window of class T, or nullptr.
template <typename T> T *visibleWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *candidate = qobject_cast<T *>(w);
        if (candidate && candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// Calls act(window) once a visible T is up, from a timer, so the test may sit in the window's
// modal wait meanwhile. When none comes within timeoutMs, every modal window is closed and
// *timedOut is set, so that a test fails instead of hanging.
template <typename T>
void whenShown(std::function<void(T *)> act, bool *timedOut = nullptr, int timeoutMs = TestEnv::WindowWaitMs)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    // The poll holds itself only weakly; the pending timer holds it, so it is freed once it stops.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=]() {
        if (T *window = visibleWindow<T>()) {
            act(window);
            return;
        }
        if (deadline->hasExpired()) {
            if (timedOut)
                *timedOut = true;
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        QTimer::singleShot(10, [next = self.lock()] { (*next)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

} // namespace DrillKit
