#pragma once
// The pupil file: its text layout, reading and writing, apart from any window. The main
// window's LoadThePupil / SaveThePupil / PasswordCheck move the values between this record
// and the shared module and its own controls.
#include "shell/module1_pupil.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace PupilFileFormat
{

inline const QString Magic = QStringLiteral("Quorvel 3.5 Pupil File Format2");
inline const QString HistoryEndMarker = QStringLiteral("EndHistoryStartLastTest");
inline const QString MasteredMarker = QStringLiteral("StartMastered");
inline const QString Extension = QStringLiteral(".qvp");
inline const QString AccountFileName = QStringLiteral("Quorvel History");
inline const QString NoTest = QStringLiteral("None");
inline const QString DefaultMastery = Module1::NewPupilMastery;

constexpr int TroublerSlots = 50;
constexpr int HistoryRows = 200;
constexpr int LastDrillRows = 50;
constexpr int WordChoices = 7; // pop-up indexes 0..6: 10, 15, 20, 25, 30, 40, 50 words

struct HistoryRow {
    QString test, words, percent, date, time;
    bool operator==(const HistoryRow &) const = default;
};

struct LastDrillRow {
    QString attempt, firstTry, secondTry, saying;
    bool operator==(const LastDrillRow &) const = default;
};

// Everything a pupil file holds.
struct PupilData {
    QString namePronounce;
    QString mastery; // lines separated by carriage returns
    int masteryProgress = 0;
    int masteryQuota = 0;
    QString password; // plain text; scrambled only in the file
    // A scrambled line 5 that read as no password here (another key, damage): written back as it
    // was while the password stays empty, so a save never seals an empty password in its place.
    QString unreadPasswordLine;
    bool hangmanRead = true; // line 6 held two fields (otherwise the score keeps its values)
    int hangManWins = 0;
    int hangManLoses = 0;
    int numberWordsIndex = 0; // always 0..6
    bool integrate = false;
    QString testReference = NoTest; // "None", "Unit:Test" or "Test"
    QStringList troublers;          // TEntireLine(1..50): element i-1 is entry i; 50 elements
    QVector<HistoryRow> history;    // used rows, oldest first, at most 200
    int ltPercent = 0;
    QVector<LastDrillRow> lastDrill; // positions 1..m, at most 50
    QStringList mastered;            // in list order

    PupilData();
};

// The record of a pupil just made (also what a new file made by the class editor holds,
// but with the password given here).
PupilData newPupil(const QString &password);

// The whole file as lines (without line ends). Free text loses the separators of its field
// and line ends, so that the file always reads back as written.
QStringList compose(const PupilData &data);

enum class ReadResult {
    Ok,
    CannotOpen, // the file could not be opened for reading
    Damaged,    // no drill-log end marker, more than 200 drill-log rows or 50 last-drill rows
};

// Reads a whole pupil file from its lines. Damaged files leave data as it was.
ReadResult parse(const QStringList &lines, PupilData &data);
ReadResult readFile(const QString &path, PupilData &data);
// Writes the file atomically; a failure leaves the old file whole. error says why.
bool writeFile(const QString &path, const PupilData &data, QString *error = nullptr);

// Line 5 in its three forms: "EncryptedB:" + Base64, the older "Encrypted" form, plain.
QString passwordFromLine(const QString &line);
QString passwordLine(const QString &password);

// True when line 1 starts with the magic (the text before its first "|", letter case ignored).
bool isHeader(const QString &line1);

// What a ".qvp" file (or the account's history file) holds, told by its first line alone: the
// header (after a byte-order mark, up to the first "|", letter case ignored) makes it a pupil's;
// an empty file is a pupil's that was damaged; anything else is someone's own file, which is
// never loaded, listed or written as a pupil's. Every reader and writer of pupil files asks this.
enum class Holds { Pupil, DamagedPupil, SomethingElse };
// From the file's first bytes (its head, or the whole file).
Holds holdsOf(const QByteArray &head);
// From the file at path, its head alone read (a large file of someone's is as much theirs as a
// small one); nothing when it cannot be opened or is no regular file.
std::optional<Holds> holdsOfFile(const QString &path);
// True when path holds someone's own file. A missing file or one that cannot be read is not counted.
bool holdsSomethingElse(const QString &path);
// What an empty pupil file reads as: a new pupil's record without a password (it went with the
// damage), so that only the teacher password opens it until one is set.
PupilData recordOfEmptyFile();
// The pronunciation in line 1: between its first and second "|".
QString pronunciationFromHeader(const QString &line1);

// The number at the start of a line; 0 when there is none.
int numberAtStart(const QString &line);

// A chosen pupil item, as the chooser or the remembered pupil name it, resolved to its
// file: "Tom" becomes "Tom.qvp" when there is no Tom, or when Tom is a folder. Empty when
// no file results.
QString resolvePupilItem(const QString &path);

// The pupil's display name: the file name without its ".qvp" extension.
QString pupilNameOf(const QString &path);

// A name that becomes part of a path: not empty, not "." or "..", no "/" and no control
// character, so it can never climb out of its folder.
bool isSafeName(const QString &name);

// A test reference read against testsFolder, the one reading for the main window and the class
// editor: the unit (empty for a test directly in the Tests folder) and the test's name. Names may
// hold ":" themselves: the unit ends at the first one where a unit folder of that name is there;
// else the whole reference names a test of the Tests folder when there is one. A reference without
// ":" (also "None") is a test name alone; one whose unit is not there reads as unit and test.
struct TestReferenceParts {
    QString unit;
    QString test;
};
TestReferenceParts readTestReference(const QString &reference, const QString &testsFolder);
// The test a test reference names, inside testsFolder: the item of that name, or of that
// name followed by ".txt"; empty when the reference is "None" or names no usable item.
QString resolveTestReference(const QString &reference, const QString &testsFolder);
// The reference written for a test: "None", the test name, or unit ":" test name.
QString testReference(bool hasTestFile, const QString &unit, const QString &testName);

// Saving onto a file that may have changed since this program read it (the same pupil saved
// on another computer, the class editor): base is what this program held when it last read or
// wrote the file, ours what it holds now, theirs the file as it is now. Only what changed from
// base to ours is applied to theirs; everything else stays as theirs has it.
//   name pronunciation, words per drill, integrate, test reference: ours when changed, else theirs;
//   password (with a line that did not read here): the same, as one value;
//   mastery message, progress and quota: one value, ours when any of them changed;
//   last drill (percent and rows): one value, ours when changed;
//   hangman wins and losses: theirs plus what changed here (a clear takes off what was there);
//   troublers: ours' new entries first, then theirs without the entries ours dropped; 50 at most;
//   drill log: theirs without the rows ours dropped, then ours' new rows; the newest 200;
//   mastered words: theirs without the words ours dropped, then ours' new words not already there
//   in the same letters (words are compared letter for letter: "March" and "march" are two).
PupilData merge(const PupilData &base, const PupilData &ours, const PupilData &theirs);

namespace Merge
{
// Theirs without the items of base that ours no longer holds, with the items ours added (not
// in base) put first or last. Items are counted, so a repeated item stays apart; of equal items,
// the ones at the old end (the last of a list that takes new items first, else the first) are
// the ones dropped, and the ones at the new end the ones added.
QStringList items(const QStringList &base, const QStringList &ours, const QStringList &theirs, bool addedFirst);
// Theirs plus what changed from base to ours, never below 0.
int count(int base, int ours, int theirs);
} // namespace Merge

// Every save of a pupil file (the main window's and the class editor's) holds this lock for its
// read, merge and write, so that two programs saving the same pupil at the same instant take
// turns: a hidden file beside the pupil file (lockPathOf), made by exclusive create, which a
// shared folder lets only one computer make. Reading needs no lock: every write is atomic.
// The lock says who holds it: "host pid token boot/start" (the boot it runs in and the moment
// its process started there).
class SaveLock
{
public:
    // A lock that stays in place unchanged this long was left by a program that died.
    static constexpr int StaleMs = 10000;
    // A lock with nothing in it names no holder: its maker was killed before it wrote its line,
    // or, in a folder without links where the lock is made and then written, is still writing
    // (this version never shows a lock half made where the folder takes links). One that stays
    // empty this long, or four times the longest such write seen in its folder, is taken over;
    // others left empty before it was found so, at once. A maker whose lock was taken before its
    // line landed finds another's lock in its place, and waits.
    static constexpr int EmptyMs = 500;

    // Takes the lock, waiting while another save holds it (on a fiber it yields; on the main
    // stack events run, so the windows stay responsive). A folder where no lock can be made (a
    // read-only folder, a name too long) is saved without one: the write then fails and says why.
    // A lock made on this computer, in this boot, by a process that no longer runs (or whose
    // number now belongs to a process started later) was left by a crash and is taken over at
    // once. A program found dead by the wait above is remembered: its other locks, made before
    // it was found so, are taken over at once too, so one crash costs one wait.
    explicit SaveLock(const QString &pupilPath);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;
    bool held() const { return m_held; }
    // True while a save, somewhere in this program, waits for another's lock to go.
    static bool anyWaiting();
    // Gives the lock back before the end of the scope (a message is never shown while held).
    void release();

private:
    void hold(quint64 device, quint64 inode);

    QString m_lockPath;
    QByteArray m_content;
    bool m_held = false;
    quint64 m_device = 0; // of the lock held
    quint64 m_inode = 0;
};

// ".Ann.qvp.lock" beside "Ann.qvp".
QString lockPathOf(const QString &pupilPath);
// What saves killed before their last step left beside path: the writer's marked temporaries of
// this file alone (see TextFile::writeAll), all of them; never a name a person gives a file.
// Called only under the save lock, when no save of the file runs. Returns how many went.
int removeLeftoverTemporaries(const QString &path);

// Tests replace the writer to simulate a failing disk; an empty function restores it.
using Writer = std::function<bool(const QString &path, const QStringList &lines, QString *error)>;
void setWriterForTests(Writer writer);

} // namespace PupilFileFormat

// The shared records of the loaded pupil (Module1), kept to their sizes.
namespace PupilRecords
{
// A new troubler at entry 1 of all six arrays; the oldest of 50 drops out.
void addTroubler(const QString &incorrect, const QString &fullWord, const QString &word,
                 const QString &altWord, const QString &saying);
// Books a drill into the first free drill-log row, or, when all 200 are used, moves rows
// 2..200 up and books into row 200.
void bookDrill(const QString &test, const QString &words, const QString &percent, const QString &date,
               const QString &time);
// Entries 1..50 of the troublers and of the last drill's texts, and every drill-log row,
// emptied; the arrays keep their sizes.
void clearEntries();
// The shared records (not the main window's controls) as a file record; the words-per-drill
// index and test reference come from the main window.
PupilFileFormat::PupilData capture(int numberWordsIndex, const QString &testReference);
// Copies a file record into the shared records. The words-per-drill index and the test
// reference are the main window's to apply.
void apply(const PupilFileFormat::PupilData &data);
// A new pupil's record values (all but identity, test and controls).
void resetForNewPupil(const QString &password);
// What this program held when it last read or wrote the pupil file at path: the base of the
// next save's merge. None (nullptr) for another file, or after forgetBase().
void setBase(const QString &path, const PupilFileFormat::PupilData &data);
const PupilFileFormat::PupilData *baseFor(const QString &path);
void forgetBase();
} // namespace PupilRecords
