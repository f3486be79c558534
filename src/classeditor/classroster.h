#pragma once
// One pupil of the class editor as the editor holds it, apart from any window: the lines it
// shows or edits taken apart, and the blocks it only clears or passes on kept as text (lines
// joined by carriage returns), so that a save writes them back exactly as they were read.
#include <QString>
#include <QStringList>

namespace ClassRoster
{

struct ClassPupilEntry {
    QString f; // the pupil file; empty: none
    QString ClassMastery;
    QString ClassMasteryProg;
    QString ClassQuota;
    QString ClassPassword;     // plain text
    QString ClassPasswordLine; // the password line as read: kept when it did not open here
    int ClassNumWrdsInd = 0;
    QString ClassTestFI;
    QString ClassTestName;
    QString CTEntireLine;
    QString ClassHistoryLine;
    QString ClassLastTest;
    QString ClassLTPercent;
    QString ClassUnitName;
    QString ClassHangScore;
    QString ClassPronounce;
    unsigned changes = 0; // the Change values the teacher made to this pupil
};

// What the teacher can change in a pupil, each on its own.
enum Change : unsigned {
    PasswordChanged = 1u << 0,
    PronounceChanged = 1u << 1,
    WordsChanged = 1u << 2,
    TestChanged = 1u << 3,
    HistoryCleared = 1u << 4,
    MasteryCleared = 1u << 5,
    LastTestCleared = 1u << 6,
    TroublersCleared = 1u << 7,
    HangScoreCleared = 1u << 8,
};

// The entry as read from its file now, with only the changes of edited taken over, so that
// what was written meanwhile (a drill finished on another computer) stays. asRead is the file
// as the editor read it: a clear takes off only what was there then, through the pupil file's
// own merge (a file that does not read whole is cleared block by block as the editor holds it).
ClassPupilEntry withChanges(const ClassPupilEntry &asRead, const ClassPupilEntry &onDisk,
                            const ClassPupilEntry &edited);

// The fixed values of a cleared record.
QString clearedTroublers(); // 50 empty lines: 49 carriage returns
QString clearedHistory();   // the drill log's end marker alone
inline const QString ClearedHangScore = QStringLiteral("0/0");
inline const QString Zero = QStringLiteral("0");

// Whether a folder item is read as a pupil file: a file whose name ends in ".qvp" (any case).
bool isPupilFile(const QString &path);
// The pupil files of a class folder, sorted by name (letter case ignored); none when the
// folder does not exist.
QStringList pupilFilesOf(const QString &folder);

// Takes a pupil file's lines apart; lines beyond the end read as empty text. The test reference
// is read against testsFolder, the Tests folder in force (see splitTestReference).
ClassPupilEntry entryFromLines(const QStringList &lines, const QString &testsFolder = QString());
// Reads a pupil file. False when it cannot be read, or when it holds someone's own file
// (PupilFileFormat::holdsOf: *notPupilFile is then set); the entry is then left alone. An empty
// file (a damaged pupil file) reads as a new pupil's entry without a password.
bool readEntry(const QString &path, ClassPupilEntry &entry, bool *notPupilFile = nullptr,
               const QString &testsFolder = QString());
// What the editor says of the files of names that it left as they are, not being pupil files.
QString leftAloneMessage(const QStringList &names);

// The unit and test halves of a test reference as the main window reads it against testsFolder
// (PupilFileFormat::readTestReference), the unit "None" for a test directly in the Tests folder.
// Without a Tests folder the unit ends at the first ":".
void splitTestReference(const QString &reference, const QString &testsFolder, QString &unit, QString &test);

// The lines a save writes for an entry (without line ends). Line 8 is always "False" and the
// password is scrambled, but for a scrambled line that did not open here (another key, damage):
// that goes back as it was read unless the teacher set a new password.
QStringList linesOf(const ClassPupilEntry &entry);
// The default password as a new pupil's file holds it: the built-in default, capitalised.
QString newPupilPassword();
// The lines of a new pupil's file (the default password written plain).
QStringList newPupilLines(const QString &password);
// What reading a new pupil's file gives.
ClassPupilEntry newPupilEntry(const QString &file, const QString &password);

// Why a pupil file could not be saved (SaveFailure::cause; error: what the write said), in
// words for the teacher and ending in a full stop; empty when the file or its folder may not be
// written, which the usual message ("… is not locked.") names.
QString saveFailureCause(const QString &path, const QString &error);

// The pronunciation as it may be stored: no "|" (it ends the header field) and no line end.
QString storablePronunciation(const QString &text);

} // namespace ClassRoster
