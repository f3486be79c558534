/*
 * Turns a spelling into the path of its recording, on request making the two folders above the
 * file, and gives an empty path when the letter folder is not there.
 */
#include "testeditor/wordrecordingfile.h"

#include <QDir>
#include <QFileInfo>

#include "speech/recordedword.h"

namespace WordRecordingFile
{

QString locate(const QString &spelling, bool create)
{
    const QString path = RecordedWord::recordingPath(spelling.trimmed());
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    const QString letterFolder = file.absolutePath();
    if (create) {
        const QString audio = QFileInfo(letterFolder).absolutePath();
        const QString root = QFileInfo(audio).absolutePath();
        // The data root is not made here; Audio and the letter folder are.
        if (QFileInfo(root).isDir()) {
            // mkdir makes one level, so Audio has to come before the letter folder in it.
            QDir(root).mkdir(QFileInfo(audio).fileName());
            QDir(audio).mkdir(file.dir().dirName());
        }
    }
    if (!QFileInfo(letterFolder).isDir())
        return {};
    return path;
}

} // namespace WordRecordingFile
