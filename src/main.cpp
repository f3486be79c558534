#include "platform/processexit.h"
#include "platform/sessionlink.h"
#include "platform/speechengine.h"
#include "platform/termsignals.h"
#include "shell/benchprobe.h"
#include "shell/class1.h"
#include "shell/resourcefolder.h"

#include <QTimer>

namespace
{
int run(int argc, char *argv[])
{
    Class1 app(argc, argv);
    // The run's own folder is made at once, and what killed runs left in the temporary folder goes.
    Resources::runFolder();
    // Qt ends the process with exit() when its X server goes away (a logout, the display
    // server's crash): that ends it at once, before the libraries' exit-time teardown.
    Platform::endAtOnceOnLibraryExit();
    // There, what a signal's end writes is written first, with no window.
    Platform::setWorkOnAtOnceEnd(&Class1::EndWithoutDisplay, Class1::EndLockLimitMs);
    // The session's end by signal is Quit without a question.
    TermSignals::watch(&app, [&app](int) { app.Event_EndSignal(); });
    // So is the session manager going away under the program.
    Platform::watchSessionManagerLoss([&app] { app.Event_EndSignal(); });
    // espeak-ng starts beside the main window's set-up; the greeting waits for it, so nothing is
    // said out of turn. Only now: Qt has set the locale, which espeak-ng's start changes too.
    SpeechEngine::startInBackground();
    // There is no command line: anything handed over is a document the file manager opened.
    const QStringList documents = app.arguments().mid(1);
    QTimer::singleShot(0, &app, [&app, documents] {
        app.Event_Open();
        for (const QString &doc : documents)
            app.Event_OpenDocument(doc);
        BenchProbe::installIfAsked();
    });
    return app.exec();
}
} // namespace

int main(int argc, char *argv[])
{
    const int status = run(argc, argv);
    // Everything of ours is saved and gone with the application object; see leaveProcess for
    // why the libraries' own exit-time teardown is skipped.
    Platform::leaveProcess(status);
}
