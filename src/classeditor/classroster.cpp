#include "classeditor/classroster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "platform/textfile.h"
#include "selection/chooserlists.h"
#include "shell/savefailure.h"

namespace ClassRoster
{
using namespace PupilFileFormat;

namespace
{
const QChar CR(13);

QString joined(const QStringList &lines)
{
    return lines.join(CR);
}

// A block held as text goes back as the lines it was read from.
QStringList linesOfBlock(const QString &block)
{
    return block.split(CR);
}
} // namespace

QString clearedTroublers()
{
    return QString(TroublerSlots - 1, CR);
}

QString clearedHistory()
{
    return HistoryEndMarker;
}

bool isPupilFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.fileName().endsWith(Extension, Qt::CaseInsensitive);
}

QStringList pupilFilesOf(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    ChooserLists::sortRows(names);
    QStringList files;
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.filePath(name);
        if (isPupilFile(path))
            files << path;
    }
    return files;
}

void splitTestReference(const QString &reference, const QString &testsFolder, QString &unit, QString &test)
{
    const TestReferenceParts parts = readTestReference(reference, testsFolder);
    unit = parts.unit.isEmpty() ? NoTest : parts.unit;
    test = parts.test;
}

ClassPupilEntry entryFromLines(const QStringList &lines, const QString &testsFolder)
{
    int next = 0;
    auto atEnd = [&] { return next >= lines.size(); };
    auto read = [&]() -> QString { return atEnd() ? (++next, QString()) : lines.at(next++); };

    ClassPupilEntry e;
    e.ClassPronounce = pronunciationFromHeader(read());
    e.ClassMastery = read();
    e.ClassMasteryProg = read();
    e.ClassQuota = read();
    // The same reading as the main window's, so both see one password (also in older forms).
    e.ClassPasswordLine = read();
    e.ClassPassword = passwordFromLine(e.ClassPasswordLine);
    e.ClassHangScore = read();
    e.ClassNumWrdsInd = numberAtStart(read());
    if (e.ClassNumWrdsInd < 0 || e.ClassNumWrdsInd >= WordChoices)
        e.ClassNumWrdsInd = 0; // the pop-up has no item for it
    read();                    // the integrate flag: not the class editor's
    e.ClassTestFI = read();
    splitTestReference(e.ClassTestFI, testsFolder, e.ClassUnitName, e.ClassTestName);

    QStringList troublers;
    for (int i = 0; i < TroublerSlots; ++i)
        troublers << read();
    e.CTEntireLine = joined(troublers);

    QStringList history;
    while (!atEnd()) {
        const QString line = read();
        history << line;
        if (line.compare(HistoryEndMarker, Qt::CaseInsensitive) == 0)
            break;
    }
    e.ClassHistoryLine = joined(history);
    e.ClassLTPercent = read();
    QStringList rest;
    while (!atEnd())
        rest << read();
    e.ClassLastTest = joined(rest);
    return e;
}

bool readEntry(const QString &path, ClassPupilEntry &entry, bool *notPupilFile, const QString &testsFolder)
{
    if (notPupilFile)
        *notPupilFile = false;
    QFile file(path);
    QByteArray bytes;
    if (!TextFile::openForReading(file) || !TextFile::readCapped(file, &bytes))
        return false;
    switch (holdsOf(bytes)) {
    case Holds::SomethingElse:
        // Someone's own file with the extension: written over, it would be lost.
        if (notPupilFile)
            *notPupilFile = true;
        return false;
    case Holds::DamagedPupil:
        // Its record was lost: Save writes a whole one into it, as a new pupil's without a password.
        entry = newPupilEntry(path, QString());
        return true;
    case Holds::Pupil:
        break;
    }
    entry = entryFromLines(TextFile::splitLines(QString::fromUtf8(bytes)), testsFolder);
    entry.f = path;
    return true;
}

QString leftAloneMessage(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        shown << u'"' + name + u'"';
    if (names.size() == 1)
        return QStringLiteral("The file ") + shown.first() +
               QStringLiteral(
                   " was left as it is: it is not a pupil file, so none of its contents could be read.");
    return QStringLiteral("The files ") + shown.join(QStringLiteral(", ")) +
           QStringLiteral(
               " were left as they are: they are not pupil files, so none of their contents could be read.");
}

namespace
{
// The blocks the clears in changes name, taken from one entry into another.
void takeClearedBlocks(unsigned changes, const ClassPupilEntry &from, ClassPupilEntry &to)
{
    if (changes & HistoryCleared)
        to.ClassHistoryLine = from.ClassHistoryLine;
    if (changes & TroublersCleared)
        to.CTEntireLine = from.CTEntireLine;
    if (changes & LastTestCleared) {
        to.ClassLTPercent = from.ClassLTPercent;
        to.ClassLastTest = from.ClassLastTest;
    }
    if (changes & HangScoreCleared)
        to.ClassHangScore = from.ClassHangScore;
}

// The clears of edited made through PupilFileFormat::merge: what the file holds now, less what
// it held when the editor read it. False when either does not read as a whole pupil file.
bool mergeClears(const ClassPupilEntry &asRead, const ClassPupilEntry &onDisk, unsigned changes,
                 ClassPupilEntry &e)
{
    PupilData base;
    PupilData now;
    if (parse(linesOf(asRead), base) != ReadResult::Ok || parse(linesOf(onDisk), now) != ReadResult::Ok)
        return false;
    PupilData ours = base;
    if (changes & HistoryCleared)
        ours.history.clear();
    if (changes & TroublersCleared)
        ours.troublers = QStringList(TroublerSlots, QString());
    if (changes & LastTestCleared) {
        ours.ltPercent = 0;
        ours.lastDrill.clear();
        ours.mastered.clear();
    }
    if (changes & HangScoreCleared) {
        ours.hangManWins = 0;
        ours.hangManLoses = 0;
    }
    ClassPupilEntry m = entryFromLines(compose(merge(base, ours, now)));
    // Nothing left after the percent: the file ends there, as a cleared one always did.
    if (m.ClassLastTest == MasteredMarker)
        m.ClassLastTest.clear();
    takeClearedBlocks(changes, m, e);
    return true;
}
} // namespace

ClassPupilEntry withChanges(const ClassPupilEntry &asRead, const ClassPupilEntry &onDisk,
                            const ClassPupilEntry &edited)
{
    ClassPupilEntry e = onDisk;
    const unsigned c = edited.changes;
    if (c & PasswordChanged)
        e.ClassPassword = edited.ClassPassword;
    if (c & PronounceChanged)
        e.ClassPronounce = edited.ClassPronounce;
    if (c & WordsChanged)
        e.ClassNumWrdsInd = edited.ClassNumWrdsInd;
    if (c & TestChanged) {
        e.ClassTestFI = edited.ClassTestFI;
        e.ClassTestName = edited.ClassTestName;
        e.ClassUnitName = edited.ClassUnitName;
    }
    // The mastery message, progress and quota are one value: the teacher's clear wins.
    if (c & MasteryCleared) {
        e.ClassMastery = edited.ClassMastery;
        e.ClassMasteryProg = edited.ClassMasteryProg;
        e.ClassQuota = edited.ClassQuota;
    }
    constexpr unsigned merged = HistoryCleared | LastTestCleared | TroublersCleared | HangScoreCleared;
    if ((c & merged) && !mergeClears(asRead, onDisk, c, e))
        takeClearedBlocks(c, edited, e);
    e.changes = c;
    return e;
}

QString saveFailureCause(const QString &path, const QString &error)
{
    return SaveFailure::cause(path, error);
}

QString storablePronunciation(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'|' && c != u'\r' && c != u'\n')
            out += c;
    }
    return out;
}

namespace
{
// A sealed password that read as nothing here: sealed under another key text, or damaged. Writing
// it anew would give the pupil an empty password.
bool unopenedPassword(const ClassPupilEntry &e)
{
    return !(e.changes & PasswordChanged) && e.ClassPassword.isEmpty() &&
           e.ClassPasswordLine.contains(QLatin1String("Encrypted"), Qt::CaseInsensitive);
}
} // namespace

QStringList linesOf(const ClassPupilEntry &e)
{
    QStringList lines;
    lines << Magic + u'|' + storablePronunciation(e.ClassPronounce) << e.ClassMastery << e.ClassMasteryProg
          << e.ClassQuota << (unopenedPassword(e) ? e.ClassPasswordLine : passwordLine(e.ClassPassword))
          << e.ClassHangScore << QString::number(e.ClassNumWrdsInd) << QStringLiteral("False")
          << e.ClassTestFI;
    lines << linesOfBlock(e.CTEntireLine) << linesOfBlock(e.ClassHistoryLine) << e.ClassLTPercent;
    if (!e.ClassLastTest.isEmpty())
        lines << linesOfBlock(e.ClassLastTest);
    return lines;
}

QString newPupilPassword()
{
    QString word = Cipher::defaultPassword().toLower();
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

QStringList newPupilLines(const QString &password)
{
    QStringList lines;
    // Sealed like every other password line: the default password is still a password.
    lines << Magic + u'|' << DefaultMastery << Zero << Zero << passwordLine(password) << ClearedHangScore << Zero
          << QStringLiteral("False") << NoTest;
    for (int i = 0; i < TroublerSlots; ++i)
        lines << QString();
    lines << HistoryEndMarker << Zero;
    return lines;
}

ClassPupilEntry newPupilEntry(const QString &file, const QString &password)
{
    ClassPupilEntry e = entryFromLines(newPupilLines(password));
    e.f = file;
    return e;
}

} // namespace ClassRoster
