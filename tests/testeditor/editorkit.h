#pragma once
// Shared by the test-editor tests: opening the editor the way the main window does, on a test
// written to disk, and closing it again between cases.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTextEdit>

#include "../mainwindow/drilltestkit.h"
#include "platform/soundfile.h"
#include "shell/module1.h"
#include "speech/recordedword.h"
#include "testeditor/testeditor.h"
#include "testenv.h"

namespace EditorKit
{

inline const QString S17 = QString(QChar(17));

// Closes the "No device found." notice when it is up (there is no sound input in most tests).
inline void dismissNoDevice()
{
    QCoreApplication::processEvents();
    if (!TestEditor::exists())
        return;
    for (auto *box : TestEditor::shared()->findChildren<QMessageBox *>(QStringLiteral("NoDeviceMessage")))
        box->done(QMessageBox::Ok);
    QCoreApplication::processEvents();
}

// Loads the test of the given entries ("word[/alt]" or "word|saying") and opens the editor on it
// through the main window's Edit command.
inline TestEditor *openOn(const QStringList &entries, const QString &name = QStringLiteral("Animals"))
{
    MainWindow *main = DrillKit::program();
    Module1::TestFile = DrillKit::writeTest(QString(), name, entries);
    main->ParseLoadTest();
    main->EditTestMethod();
    dismissNoDevice();
    return TestEditor::shared();
}

// Closes the editor without any question and waits until it is gone.
inline bool closeQuietly()
{
    if (!TestEditor::exists())
        return true;
    Module1::changed = false;
    Module1::QuitWindowClose = true;
    Module1::quitwindow = false;
    TestEditor::shared()->close();
    return TestEnv::waitFor([] { return !TestEditor::exists(); });
}

// Types text into a line field as a user does: the key press opens the edit gate.
inline void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    for (const QChar c : text) {
        if (c.isPrint())
            QTest::keyClick(field, c.toLatin1());
        else
            field->insert(QString(c)); // no key types it; a paste does
    }
}

// A recording of seconds of a tone, written as a word recording (or to path).
inline SoundData tone(double seconds, int rate = 44100, int amplitude = 8000)
{
    SoundData data;
    data.sampleRate = rate;
    data.channels = 1;
    const int n = int(seconds * rate);
    data.samples.resize(n);
    for (int i = 0; i < n; ++i)
        data.samples[i] = qint16(amplitude * ((i / 50) % 2 ? 1 : -1));
    return data;
}

inline QString writeRecording(const QString &word, double seconds)
{
    const QString path = RecordedWord::recordingPath(word);
    QDir().mkpath(QFileInfo(path).absolutePath());
    SoundFile::writeWav(path, tone(seconds));
    return path;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

} // namespace EditorKit
