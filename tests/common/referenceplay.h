#pragma once
// The same sound played by another player (paplay, on the same sound server) and recorded beside
// the program's plays: a sound server that starts a stream late on a busy machine cuts every
// player's head, so a cut heard in the program's play tells nothing until the other player's play
// of the same samples is heard whole.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "platform/soundfile.h"
#include "sinkcapture.h"
#include "testenv.h"

namespace ReferencePlay
{

class OtherPlayer
{
public:
    // Writes samples (16-bit mono at rate) to a WAV of its own for paplay; false, with why, when
    // there is no paplay or the file cannot be written.
    bool prepare(const QVector<qint16> &samples, int rate, QString *why)
    {
        m_paplay = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        if (m_paplay.isEmpty()) {
            *why = QStringLiteral("no paplay to play the sound by another player");
            return false;
        }
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder for the other player's sound: %1").arg(m_dir.errorString());
            return false;
        }
        SoundData data;
        data.sampleRate = rate;
        data.channels = 1;
        data.samples = samples;
        m_path = m_dir.filePath(QStringLiteral("reference.wav"));
        QString error;
        if (!SoundFile::writeWav(m_path, data, &error)) {
            *why = QStringLiteral("the other player's sound cannot be written: %1").arg(error);
            return false;
        }
        return true;
    }

    // Plays the sound once and waits for paplay to end, letting events run meanwhile (the
    // recorder reads on them); false, with why, when paplay cannot play it.
    bool play(QString *why)
    {
        QProcess paplay;
        paplay.setProgram(m_paplay);
        paplay.setArguments({m_path});
        paplay.start();
        if (!paplay.waitForStarted(TestEnv::WindowWaitMs)) {
            *why = QStringLiteral("paplay cannot start: %1").arg(paplay.errorString());
            return false;
        }
        TestEnv::waitFor([&] { return paplay.state() == QProcess::NotRunning; });
        if (paplay.state() != QProcess::NotRunning) {
            paplay.kill();
            paplay.waitForFinished(3000);
            *why = QStringLiteral("paplay did not end within %1 s").arg(TestEnv::WindowWaitMs / 1000);
            return false;
        }
        if (paplay.exitStatus() != QProcess::NormalExit || paplay.exitCode() != 0) {
            *why = QStringLiteral("paplay cannot play the sound (exit %1): %2")
                       .arg(paplay.exitCode())
                       .arg(QString::fromLocal8Bit(paplay.readAllStandardError()).trimmed());
            return false;
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    QString m_paplay;
    QString m_path;
};

// What a cut in the program's plays is owed to, by the other player's play of the same sound.
inline QString verdict(const SinkCapture::Whole &reference)
{
    if (reference.whole())
        return QStringLiteral("the same sound played by another player (paplay) on the same server was heard whole "
                              "(%1), so the cut is the program's")
            .arg(reference.describe());
    return QStringLiteral("the server cut the same sound played by another player (paplay) as well (%1), "
                          "so the cut is not told to be the program's")
        .arg(reference.describe());
}

} // namespace ReferencePlay
