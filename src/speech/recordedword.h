#pragma once
// A test word's recording: where it lives, loading it into a movie player, and the raised gain
// at which every recording plays.
//
// The recording of word w is <Audio folder>/<first character of w in upper case>/<w>.wav. The
// Audio folder is the network folder's while network mode is on, else the support folder's.
#include <QString>

class MoviePlayer;

namespace RecordedWord
{
// Recordings are quiet; they play this much louder, or as much louder as their loudest sample
// allows without clipping.
inline constexpr double PlaybackGain = 2.5;

// The Audio folder in force; nothing is created. Empty in network mode without a network folder.
QString audioFolder();
// False for a word that cannot name a file inside its letter folder: empty, "." or "..",
// containing "/", or holding control characters. Such a word has no recording.
bool isUsableWord(const QString &word);
// The recording's path by the rule above, whether or not the file exists; empty when the word
// is not usable or there is no Audio folder.
QString recordingPath(const QString &word);
} // namespace RecordedWord

namespace Module1
{
// Loads word's recording into the main window's MoviePlayer1 (creating the window when it does
// not exist yet), as below. Defined apart, so the look-up itself needs no main window.
bool CheckForVoiceRecording(const QString &word);
// Loads word's recording into player at the playback gain and returns true; otherwise leaves
// the player without a movie and returns false.
bool CheckForVoiceRecording(const QString &word, MoviePlayer *player);
// Sets the playback gain on the player's recording; nothing for a null player.
void SetMovieAudioGain(MoviePlayer *movie);
} // namespace Module1
