#include "platform/speechengine.h"
#include "shell/benchprobe.h"
#include "shell/class1.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    // espeak-ng starts beside the window system's set-up and the main window's; the greeting
    // waits for it, so nothing is said out of turn.
    SpeechEngine::startInBackground();
    Class1 app(argc, argv);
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
