#pragma once
// The preferences file "Quorvel Preferences": the teacher's settings, 30 lines in fixed order.
#include <QColor>
#include <QString>
#include <QStringList>

namespace Module1
{
// Writes all 30 lines into the network folder in network mode, else into the support folder.
// False (the old file whole, error saying why) when the file cannot be written.
bool SavePreferences(QString *error = nullptr);
// Reads the file at path into the settings, applies the voice, sets the main window's title,
// PrefsRead and PupilFolSel. False, with nothing changed, when the file cannot be opened.
bool ReadPreferences(const QString &path);
// Applies Voice to the speech object, falling back to voices this system has.
void InitSpeech();
} // namespace Module1

namespace PreferencesFile
{
// Where SavePreferences() writes: the network folder's file in network mode, else the support folder's.
QString savePath();
// The default background colour: hue 0.66, saturation 0.9, value 0.48.
QColor defaultColor();
// "h,s,v" with a point as decimal separator.
QString colorText(const QColor &color);
// The reader's rule: empty gives the default colour; missing or bad numbers count as 0.
QColor colorFromText(const QString &text);
// True when lines read as a preferences file: no control character nor undecodable byte, and
// no more than two lines of fixed words ("True", "AccountMode", …) holding something else.
// Anything else is a damaged file, or another file in its place.
bool readsWhole(const QStringList &lines);
// The 30 lines for the current settings.
QStringList preferenceLines();
// Writes lines as a preferences file at path, atomically, first removing what killed writes of
// it left: all of them in this account's own folders, only old ones elsewhere (the network
// folder, where another computer may be writing it now). False (the old file whole) on failure.
bool write(const QString &path, const QStringList &lines, QString *error = nullptr);
// The voices tried, in order, when the chosen one is not installed.
QStringList fallbackVoices();
// The voice a first run chooses.
QString firstRunVoice();
} // namespace PreferencesFile
