/*
 * Finds a word's recording and loads it into a player at the raised gain. The word is checked
 * first, then the Audio folder is chosen, and either step can end the search with an empty path.
 * The loader treats an empty path like a missing file: the player is emptied and false comes back.
 */
#include "speech/recordedword.h"

#include "platform/movieplayer.h"
#include "shell/module1.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace RecordedWord
{

QString audioFolder()
{
    if (Module1::NetworkActive) {
        if (Module1::NetworkFolder.isEmpty())
            return {};
        return Module1::NetworkFolder + QStringLiteral("/Audio");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel/Audio");
}

bool isUsableWord(const QString &word)
{
    if (word.isEmpty() || word == QLatin1String(".") || word == QLatin1String(".."))
        return false;
    for (const QChar c : word) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString recordingPath(const QString &word)
{
    if (!isUsableWord(word))
        return {};
    const QString audio = audioFolder();
    if (audio.isEmpty())
        return {};
    // The first character, kept whole when it lies outside the basic plane.
    const int firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    // Only the folder is upper-cased, the file keeps the word's own case: "cat" is looked for as
    // C/cat.wav. Upper-casing may lengthen the name, as "ß" becomes "SS".
    const QString letter = word.left(firstLength).toUpper();
    return audio + QLatin1Char('/') + letter + QLatin1Char('/') + word + QStringLiteral(".wav");
}

} // namespace RecordedWord

namespace Module1
{

bool CheckForVoiceRecording(const QString &word, MoviePlayer *player)
{
    if (!player)
        return false;
    const QString path = RecordedWord::recordingPath(word);
    // The gain is set only once setMovie has accepted the file.
    if (!path.isEmpty() && QFileInfo(path).isFile() && player->setMovie(path)) {
        SetMovieAudioGain(player);
        return true;
    }
    player->setMovie(QString()); // an earlier word's recording must not play for this one
    return false;
}

void SetMovieAudioGain(MoviePlayer *movie)
{
    if (movie)
        movie->setGain(RecordedWord::PlaybackGain);
}

} // namespace Module1
