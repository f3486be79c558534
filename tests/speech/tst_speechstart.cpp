// espeak-ng started on a worker thread beside the program's own start. Its start sets the C
// library's character type locale, and setlocale is not thread-safe: the worker must find
// nothing left to change once startInBackground() has returned to the main thread.
#include "platform/speechengine.h"
#include "testenv.h"

#include <clocale>

class TestSpeechStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workerLeavesTheLocaleAlone()
    {
        qputenv("QV_SPEECH", "espeak");
        // A desktop whose locale is not the one espeak-ng picks.
        QVERIFY(std::setlocale(LC_CTYPE, "C"));
        SpeechEngine::startInBackground();
        const char *name = std::setlocale(LC_CTYPE, nullptr);
        const QByteArray before(name);
        // Made on the main thread, the engine waits for the worker to finish.
        const std::unique_ptr<SpeechEngine> engine = SpeechEngine::create(QStringLiteral("espeak"));
        QVERIFY2(engine->isAvailable(), "espeak-ng did not start");
        QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), before);
        // The same name, not a copy: the worker's call freed nothing another thread could hold.
        QCOMPARE(static_cast<const void *>(std::setlocale(LC_CTYPE, nullptr)), static_cast<const void *>(name));
        // And a locale in which espeak-ng's wide-character tests work.
        QVERIFY(before.endsWith("UTF-8") || before.endsWith("utf8"));
    }
};

QV_TEST_MAIN(TestSpeechStart)
#include "tst_speechstart.moc"
