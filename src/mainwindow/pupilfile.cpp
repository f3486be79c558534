#include "mainwindow/pupilfile.h"

#include "platform/cipher.h"
#include "platform/coopthread.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "shell/module1_pupil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace PupilFileFormat
{

namespace
{
const QChar kSep17(17);
const QString kScrambled = QStringLiteral("EncryptedB:");
const QString kOlderScrambled = QStringLiteral("Encrypted");

Writer &writerOverride()
{
    static Writer writer;
    return writer;
}

// Drops line ends and the given separators from free text.
QString clean(const QString &text, const QString &separators = QString())
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || separators.contains(c))
            continue;
        out += c;
    }
    return out;
}

QString fieldOf(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}
} // namespace

PupilData::PupilData() : mastery(DefaultMastery), troublers(TroublerSlots) {}

PupilData newPupil(const QString &password)
{
    PupilData data;
    data.password = password;
    return data;
}

QString passwordLine(const QString &password)
{
    return kScrambled + Cipher::Base64Encode(Cipher::Encrypt(password, Cipher::keyText(), 0));
}

QString passwordFromLine(const QString &line)
{
    const QString field2 = line.section(u':', 1, 1);
    if (line.contains(kScrambled, Qt::CaseInsensitive))
        return Cipher::Decrypt(Cipher::Base64Decode(field2), Cipher::keyText(), 0);
    if (line.contains(kOlderScrambled, Qt::CaseInsensitive))
        return Cipher::Decrypt(field2.toUtf8(), Cipher::keyText(), 0);
    return line;
}

bool isHeader(const QString &line1)
{
    return line1.section(u'|', 0, 0).compare(Magic, Qt::CaseInsensitive) == 0;
}

Holds holdsOf(const QByteArray &head)
{
    QByteArrayView first(head);
    if (first.startsWith("\xEF\xBB\xBF"))
        first = first.sliced(3);
    if (first.isEmpty())
        return Holds::DamagedPupil;
    for (qsizetype i = 0; i < first.size(); ++i)
        if (first.at(i) == '\r' || first.at(i) == '\n') {
            first = first.first(i);
            break;
        }
    return isHeader(QString::fromUtf8(first)) ? Holds::Pupil : Holds::SomethingElse;
}

std::optional<Holds> holdsOfFile(const QString &path)
{
    // Nothing but a regular file is opened, so a pipe in the pupil's place cannot hold the reader.
    QFile file(path);
    if (!TextFile::openForReading(file))
        return std::nullopt;
    // The header's field is far shorter than this: a longer first line is no header either way.
    const QByteArray head = file.read(4096);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return holdsOf(head);
}

bool holdsSomethingElse(const QString &path)
{
    return holdsOfFile(path) == Holds::SomethingElse;
}

PupilData recordOfEmptyFile()
{
    return newPupil(QString());
}

QString pronunciationFromHeader(const QString &line1)
{
    if (!line1.contains(u'|'))
        return QString();
    return line1.section(u'|', 1, 1);
}

int numberAtStart(const QString &line)
{
    int i = 0;
    const int n = int(line.size());
    while (i < n && (line.at(i) == u' ' || line.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (line.at(i) == u'-' || line.at(i) == u'+')) {
        negative = line.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < n && line.at(i).isDigit() && line.at(i).unicode() < 128; ++i) {
        value = value * 10 + (line.at(i).unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

QStringList compose(const PupilData &d)
{
    QStringList lines;
    lines << Magic + u'|' + clean(d.namePronounce, QStringLiteral("|"));
    QString mastery = d.mastery;
    mastery.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    mastery.replace(u'\r', u'|');
    mastery.replace(u'\n', u'|');
    lines << mastery;
    lines << QString::number(d.masteryProgress) << QString::number(d.masteryQuota);
    const bool keepLine = d.password.isEmpty() && !d.unreadPasswordLine.isEmpty();
    lines << (keepLine ? clean(d.unreadPasswordLine) : passwordLine(d.password));
    lines << QString::number(d.hangManWins) + u'/' + QString::number(d.hangManLoses);
    lines << QString::number(d.numberWordsIndex);
    lines << (d.integrate ? QStringLiteral("True") : QStringLiteral("False"));
    const QString reference = clean(d.testReference);
    lines << (reference.isEmpty() ? NoTest : reference);
    for (int i = 0; i < TroublerSlots; ++i)
        lines << clean(fieldOf(d.troublers, i));
    int rows = 0;
    for (const HistoryRow &row : d.history) {
        if (rows == HistoryRows)
            break;
        const QString test = clean(row.test, QStringLiteral("\\"));
        if (test.isEmpty())
            continue;
        const QString sep = QStringLiteral("\\");
        lines << test + sep + clean(row.words, sep) + sep + clean(row.percent, sep) + sep +
                     clean(row.date, sep) + sep + clean(row.time, sep);
        ++rows;
    }
    lines << HistoryEndMarker << QString::number(d.ltPercent);
    for (int a = 0; a < d.lastDrill.size() && a < LastDrillRows; ++a) {
        const LastDrillRow &row = d.lastDrill.at(a);
        const QString sep = QStringLiteral("\\");
        // Every row goes back, one with an empty attempt too: the reader keeps reading past it.
        const QStringList fields = {clean(row.attempt, sep), clean(row.firstTry, sep), clean(row.secondTry, sep),
                                    clean(row.saying, sep)};
        lines << (fields.join(QString()).isEmpty() ? QString() : fields.join(sep));
    }
    lines << MasteredMarker;
    for (const QString &word : d.mastered)
        lines << clean(word);
    return lines;
}

ReadResult parse(const QStringList &lines, PupilData &out)
{
    int next = 0;
    // Past the end a file reads as empty lines.
    auto read = [&]() -> QString { return next < lines.size() ? lines.at(next++) : (++next, QString()); };
    auto atEnd = [&]() { return next >= lines.size(); };

    PupilData d;
    d.namePronounce = pronunciationFromHeader(read());
    d.mastery = read();
    d.mastery.replace(u'|', u'\r');
    d.masteryProgress = numberAtStart(read());
    d.masteryQuota = numberAtStart(read());
    const QString line5 = read();
    d.password = passwordFromLine(line5);
    if (d.password.isEmpty() && line5.contains(kOlderScrambled, Qt::CaseInsensitive))
        d.unreadPasswordLine = line5;
    const QStringList score = read().split(u'/');
    d.hangmanRead = score.size() == 2;
    if (d.hangmanRead) {
        d.hangManWins = numberAtStart(score.at(0));
        d.hangManLoses = numberAtStart(score.at(1));
    }
    d.numberWordsIndex = numberAtStart(read());
    if (d.numberWordsIndex < 0 || d.numberWordsIndex >= WordChoices)
        d.numberWordsIndex = 0;
    d.integrate = read().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
    d.testReference = read();
    for (int i = 0; i < TroublerSlots; ++i)
        d.troublers[i] = read();

    for (;;) {
        if (atEnd())
            return ReadResult::Damaged; // the drill log never ended
        const QString line = read();
        if (line.compare(HistoryEndMarker, Qt::CaseInsensitive) == 0)
            break;
        const QStringList f = line.split(u'\\');
        HistoryRow row{fieldOf(f, 0), fieldOf(f, 1), fieldOf(f, 2), fieldOf(f, 3), fieldOf(f, 4)};
        if (row.test.isEmpty())
            continue; // an unused row; used rows follow each other
        if (d.history.size() == HistoryRows)
            return ReadResult::Damaged;
        d.history << row;
    }
    d.ltPercent = numberAtStart(read());

    while (!atEnd()) {
        const QString line = read();
        if (line.compare(MasteredMarker, Qt::CaseInsensitive) == 0)
            break;
        if (d.lastDrill.size() == LastDrillRows)
            return ReadResult::Damaged;
        const QStringList f = line.split(u'\\');
        d.lastDrill << LastDrillRow{fieldOf(f, 0), fieldOf(f, 1), fieldOf(f, 2), fieldOf(f, 3)};
    }
    while (!atEnd()) {
        const QString word = read();
        if (!word.isEmpty())
            d.mastered << word;
    }
    out = d;
    return ReadResult::Ok;
}

ReadResult readFile(const QString &path, PupilData &data)
{
    bool ok = false;
    const QStringList lines = TextFile::readLines(path, &ok);
    if (!ok)
        return ReadResult::CannotOpen;
    return parse(lines, data);
}

namespace Merge
{
namespace
{
// Calls take(item) for each item from the list's old end; what it collects is then put back in
// list order.
void fromOldEnd(const QStringList &list, bool newFirst, QStringList &collected,
                const std::function<void(const QString &)> &take)
{
    if (!newFirst) {
        for (const QString &item : list)
            take(item);
        return;
    }
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        take(*it);
    std::reverse(collected.begin(), collected.end());
}
} // namespace

QStringList items(const QStringList &base, const QStringList &ours, const QStringList &theirs, bool addedFirst)
{
    QHash<QString, int> inBase;
    for (const QString &item : base)
        ++inBase[item];
    // Matched from the old end, so that of two equal entries the newer one counts as added.
    QStringList added;
    QHash<QString, int> kept = inBase;
    fromOldEnd(ours, addedFirst, added, [&](const QString &item) {
        int &left = kept[item];
        if (left > 0)
            --left;
        else
            added << item;
    });
    // What is left of base is what ours dropped (a clear, an entry pushed out). Entries are pushed
    // out at the old end: the last ones of a list that takes new entries first, else the first.
    QStringList result;
    fromOldEnd(theirs, addedFirst, result, [&](const QString &item) {
        int &dropped = kept[item];
        if (dropped > 0)
            --dropped;
        else
            result << item;
    });
    return addedFirst ? added + result : result + added;
}

int count(int base, int ours, int theirs)
{
    const qint64 value = qint64(theirs) + (qint64(ours) - qint64(base));
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}
} // namespace Merge

namespace
{
const QChar kFieldJoin(0);

QStringList nonEmpty(const QStringList &list)
{
    QStringList out;
    for (const QString &item : list) {
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

QStringList historyKeys(const QVector<HistoryRow> &rows)
{
    QStringList keys;
    for (const HistoryRow &r : rows)
        keys << QStringList{r.test, r.words, r.percent, r.date, r.time}.join(kFieldJoin);
    return keys;
}

QStringList masteredMerge(const QStringList &base, const QStringList &ours, const QStringList &theirs)
{
    // Letter for letter, as mastery is decided: "March" and "march" are two words. A word added
    // here that the file already holds is not added again.
    const QStringList added = Merge::items(base, ours, QStringList(), false);
    QStringList out = Merge::items(base, ours, theirs, false);
    out.resize(out.size() - added.size());
    QSet<QString> seen(out.cbegin(), out.cend()); // a list search per word would make a save quadratic
    for (const QString &word : added) {
        if (!seen.contains(word)) {
            seen.insert(word);
            out << word;
        }
    }
    return out;
}
} // namespace

PupilData merge(const PupilData &base, const PupilData &ours, const PupilData &theirs)
{
    PupilData m = theirs;
    auto scalar = [](const auto &b, const auto &o, const auto &t) { return o == b ? t : o; };
    m.namePronounce = scalar(base.namePronounce, ours.namePronounce, theirs.namePronounce);
    m.numberWordsIndex = scalar(base.numberWordsIndex, ours.numberWordsIndex, theirs.numberWordsIndex);
    m.integrate = scalar(base.integrate, ours.integrate, theirs.integrate);
    m.testReference = scalar(base.testReference, ours.testReference, theirs.testReference);
    if (ours.password != base.password || ours.unreadPasswordLine != base.unreadPasswordLine) {
        m.password = ours.password;
        m.unreadPasswordLine = ours.unreadPasswordLine;
    }
    if (ours.mastery != base.mastery || ours.masteryProgress != base.masteryProgress ||
        ours.masteryQuota != base.masteryQuota) {
        m.mastery = ours.mastery;
        m.masteryProgress = ours.masteryProgress;
        m.masteryQuota = ours.masteryQuota;
    }
    if (ours.ltPercent != base.ltPercent || ours.lastDrill != base.lastDrill) {
        m.ltPercent = ours.ltPercent;
        m.lastDrill = ours.lastDrill;
    }
    m.hangManWins = Merge::count(base.hangManWins, ours.hangManWins, theirs.hangManWins);
    m.hangManLoses = Merge::count(base.hangManLoses, ours.hangManLoses, theirs.hangManLoses);
    m.hangmanRead = true;

    if (ours.troublers != base.troublers) {
        QStringList troublers =
            Merge::items(nonEmpty(base.troublers), nonEmpty(ours.troublers), nonEmpty(theirs.troublers), true)
                .mid(0, TroublerSlots);
        while (troublers.size() < TroublerSlots)
            troublers << QString();
        m.troublers = troublers;
    }
    if (ours.history != base.history) {
        const QStringList keys =
            Merge::items(historyKeys(base.history), historyKeys(ours.history), historyKeys(theirs.history), false);
        m.history.clear();
        for (qsizetype i = std::max<qsizetype>(0, keys.size() - HistoryRows); i < keys.size(); ++i) {
            const QStringList f = keys.at(i).split(kFieldJoin);
            m.history << HistoryRow{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4)};
        }
    }
    if (ours.mastered != base.mastered)
        m.mastered = masteredMerge(base.mastered, ours.mastered, theirs.mastered);
    return m;
}

bool writeFile(const QString &path, const PupilData &data, QString *error)
{
    const QStringList lines = compose(data);
    if (writerOverride())
        return writerOverride()(path, lines, error);
    return TextFile::writeLines(path, lines, QStringLiteral("\r"), error);
}

namespace
{
constexpr int kLockPollMs = 20;

// What tells one holder of a lock file from the next: the file itself and what it says.
struct LockState {
    bool present = false;
    bool regular = false;
    ino_t inode = 0;
    qint64 modified = 0;
    QByteArray content;
    bool operator==(const LockState &) const = default;
};

QByteArray contentOf(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

LockState lockState(const QByteArray &path)
{
    LockState state;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return state;
    state.present = true;
    state.regular = S_ISREG(st.st_mode);
    state.inode = st.st_ino;
    state.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (state.regular)
        state.content = contentOf(path);
    return state;
}

// This running system: the boot it runs in and, for a process, the moment it started there, so
// that a process number that now belongs to another program is told apart.
QByteArray bootId()
{
    static const QByteArray id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
    }();
    return id;
}

QByteArray startOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray stat = file.read(4096);
    // The fields after the program's name (which may hold blanks and brackets); the start time is
    // the 22nd field of the line, the 20th after the name.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// Who made a lock: "host pid token", and since this version "boot/start" after it.
struct LockOwner {
    QByteArray host;
    qint64 pid = 0;
    QByteArray started; // boot id "/" start time; empty in locks that do not say it
    bool valid = false;

    QByteArray key() const { return host + ' ' + QByteArray::number(pid) + ' ' + started; }
};

LockOwner ownerOf(const QByteArray &content)
{
    LockOwner owner;
    const QList<QByteArray> fields = content.trimmed().split(' ');
    if (fields.size() < 3 || fields.at(0).isEmpty())
        return owner;
    bool ok = false;
    owner.pid = fields.at(1).toLongLong(&ok);
    if (!ok || owner.pid <= 0)
        return owner;
    owner.host = fields.at(0);
    if (fields.size() > 3)
        owner.started = fields.at(3);
    owner.valid = true;
    return owner;
}

QByteArray thisHost()
{
    return QSysInfo::machineHostName().toUtf8();
}

// A lock made here by a process that has ended (a crash, a kill): nobody will ever give it back.
// Judged only for locks that name this computer and this boot (computers installed from one image
// may share a name; a lock that does not say its boot is waited out); a process of that number
// that runs now but started at another moment is another program.
bool madeHereByTheDead(const LockOwner &owner)
{
    if (!owner.valid || owner.host != thisHost() || owner.pid == qint64(::getpid()))
        return false;
    const qsizetype slash = owner.started.indexOf('/');
    const QByteArray boot = owner.started.left(slash);
    if (owner.started.isEmpty() || bootId().isEmpty() || boot != bootId())
        return false; // another boot, or another computer that goes by the same name
    if (owner.pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(owner.pid), 0) == -1 && errno == ESRCH)
        return true;
    // The number runs a process: another program only when both start times are known and differ.
    const QByteArray start = slash < 0 ? QByteArray() : owner.started.mid(slash + 1);
    const QByteArray running = startOf(owner.pid);
    return !start.isEmpty() && !running.isEmpty() && running != start;
}

// Programs whose lock stayed unchanged until it was taken over, with the moment (on the clock of
// the folder that held it) it was found so: locks they made before that moment were left in the
// same crash and are not waited for again. A lock of theirs made later shows they live after all.
QMutex &deadMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QByteArray, qint64> &foundDead()
{
    static QHash<QByteArray, qint64> owners;
    return owners;
}

// A lock with nothing in it: its maker was killed between making it and writing its line (a
// maker fills it at once). Such locks are remembered under this name, which no owner's key has.
const QByteArray kEmptyLockKey("<empty>");

bool isEmptyLock(const LockState &lock)
{
    return lock.regular && lock.content.isEmpty();
}

// How long a lock made in place took to fill, at the longest, in each folder without links: the
// maker's own writes and the fills of others' locks seen while waiting. A share that was slow
// once may be slow again, so an empty lock there is left to its maker for several such fills.
QHash<QByteArray, qint64> &slowestFillMs()
{
    static QHash<QByteArray, qint64> folders;
    return folders;
}

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

void noteFill(const QByteArray &lockPath, int ticks)
{
    const qint64 ms = qint64(ticks) * 1000 / 60;
    QMutexLocker locker(&deadMutex());
    qint64 &slowest = slowestFillMs()[folderOf(lockPath)];
    slowest = std::max(slowest, ms);
}

qint64 emptyLimitMs(const QByteArray &lockPath)
{
    QMutexLocker locker(&deadMutex());
    return std::max<qint64>(SaveLock::EmptyMs, 4 * slowestFillMs().value(folderOf(lockPath)));
}

QByteArray deadKeyOf(const LockOwner &owner, const LockState &lock)
{
    if (owner.valid)
        return owner.key();
    return isEmptyLock(lock) ? kEmptyLockKey : QByteArray();
}

bool leftInAKnownCrash(const LockOwner &owner, const LockState &lock)
{
    const QByteArray key = deadKeyOf(owner, lock);
    if (key.isEmpty())
        return false;
    QMutexLocker locker(&deadMutex());
    const auto found = foundDead().constFind(key);
    if (found == foundDead().cend())
        return false;
    if (lock.modified <= *found)
        return true;
    if (key != kEmptyLockKey) // a lock of theirs made later: they live after all
        foundDead().remove(key);
    return false;
}

qint64 nanosecondsOf(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The locks this program holds now, by device and inode: a program taking over a lock it found
// stale may move one of them aside for a moment, under a leftover's name, before it puts it back.
QSet<QPair<quint64, quint64>> &heldLocks()
{
    static QSet<QPair<quint64, quint64>> locks;
    return locks;
}

// prefix and six letters or digits: the writer's mark.
QByteArray markedName(const QByteArray &prefix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = prefix;
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

// Renames from to a name no file has, trying new marked names while one is taken.
bool renameAside(const QByteArray &from, const QByteArray &prefix, QByteArray *aside)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *aside = markedName(prefix);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, aside->constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename (some shares): looked for first.
        struct stat st {};
        if (::lstat(aside->constData(), &st) == 0)
            continue;
        return ::rename(from.constData(), aside->constData()) == 0;
    }
    return false;
}

// Moves a lock that stayed unchanged out of the way, but only if it is still that lock: a
// program that took it meanwhile keeps its own. The lock goes aside under the name of a killed
// save's temporary of the pupil file (asidePrefix: ".Ann.qvp.qvsave-"), so that if this program
// is killed before it removes it, the next save under the lock does. foundAt: when the move was
// made, on the folder's clock (0 when it was not made).
bool takeOverStale(const QByteArray &path, const LockState &stale, const QByteArray &asidePrefix,
                   qint64 *foundAt = nullptr)
{
    QByteArray aside;
    if (!renameAside(path, asidePrefix, &aside))
        return false;
    bool taken = true;
    struct stat moved {};
    if (foundAt)
        *foundAt = ::stat(aside.constData(), &moved) == 0 ? nanosecondsOf(moved.st_ctim) : 0;
    if (contentOf(aside) != stale.content) {
        taken = false;
        // Another program's fresh lock: put it back unless yet another was made meanwhile.
        if (::link(aside.constData(), path.constData()) != 0 && errno != EEXIST)
            ::rename(aside.constData(), path.constData());
    }
    ::unlink(aside.constData());
    return taken;
}

enum class Placed { Held, Standing, NoLinks };

// Makes the lock whole before anyone can see it: its line goes into a private file with the
// writer's mark (removed as a leftover if this program is killed meanwhile), which is then linked
// to the lock's name. A folder that takes no links (some shares) says NoLinks.
Placed linkWhole(const QByteArray &path, const QByteArray &content, struct stat *made)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray prefix = path.left(slash + 1) + '.' + path.mid(slash + 1) + ".qvsave-";
    QByteArray mine;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        mine = markedName(prefix);
        fd = ::open(mine.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return Placed::NoLinks; // the plain way below says what is wrong
    }
    if (fd < 0)
        return Placed::NoLinks;
    const bool whole = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    const bool known = ::fstat(fd, made) == 0;
    ::close(fd);
    if (!whole || !known) {
        ::unlink(mine.constData());
        return Placed::NoLinks;
    }
    const int linked = ::link(mine.constData(), path.constData());
    const int error = errno;
    struct stat st {};
    // A share may answer a repeated request with an error although the link was made.
    const bool linkedThere = linked == 0 || (::stat(mine.constData(), &st) == 0 && st.st_nlink == 2);
    ::unlink(mine.constData());
    if (linkedThere)
        return Placed::Held;
    if (error == EEXIST || error == ENOENT || error == EINTR)
        return Placed::Standing;
    return Placed::NoLinks;
}
} // namespace

namespace
{
std::atomic<int> g_locksWaiting{0};
} // namespace

bool SaveLock::anyWaiting()
{
    return g_locksWaiting.load() > 0;
}

SaveLock::SaveLock(const QString &pupilPath) : m_lockPath(lockPathOf(pupilPath))
{
    bool waiting = false;
    const auto counted = qScopeGuard([&waiting] {
        if (waiting)
            --g_locksWaiting;
    });
    const QByteArray path = QFile::encodeName(m_lockPath);
    const QFileInfo pupil(pupilPath);
    const QByteArray asidePrefix = QFile::encodeName(pupil.absolutePath() + QStringLiteral("/.") +
                                                     pupil.fileName() + QStringLiteral(".qvsave-"));
    const QByteArray token = QByteArray::number(Platform::random().generate64(), 16);
    m_content = thisHost() + ' ' + QByteArray::number(qint64(::getpid())) + ' ' + token + ' ' + bootId() + '/' +
                startOf(qint64(::getpid())) + '\n';
    LockState seen;
    int seenSince = 0;
    bool links = true;
    for (;;) {
        if (links && !lockState(path).present) {
            struct stat made {};
            const Placed placed = linkWhole(path, m_content, &made);
            if (placed == Placed::Held) {
                hold(made.st_dev, made.st_ino);
                // Private lock files of killed programs, long gone (one being linked now stays).
                TextFile::removeLeftovers(m_lockPath, TextFile::LeftoverAge::Old);
                return;
            }
            links = placed != Placed::NoLinks;
        }
        if (!links) {
            const int madeAt = Platform::Ticks();
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                const bool whole = ::write(fd, m_content.constData(), size_t(m_content.size())) == m_content.size();
                struct stat made {};
                const bool known = ::fstat(fd, &made) == 0;
                ::close(fd);
                noteFill(path, Platform::Ticks() - madeAt);
                if (!whole) {
                    // Removed only while it is still the one made here.
                    struct stat there {};
                    if (known && ::lstat(path.constData(), &there) == 0 && there.st_ino == made.st_ino)
                        ::unlink(path.constData());
                    return;
                }
                // The lock stood empty until the write landed: a program that waited out an empty
                // lock meanwhile took it, and the line went into the lock it moved away. It is
                // ours only if it holds our line; otherwise its new holder is waited for. A lock
                // that cannot be read back (a folder that lets files be made, not read) is
                // trusted, as a lock always was.
                const int check = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                const bool unreadable = check < 0 && errno != ENOENT && errno != ELOOP;
                if (check >= 0)
                    ::close(check);
                if (unreadable || contentOf(path) == m_content) {
                    hold(made.st_dev, made.st_ino);
                    // The tries above leave private files there too when a kill comes between.
                    TextFile::removeLeftovers(m_lockPath, TextFile::LeftoverAge::Old);
                    return;
                }
                seen = LockState();
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EEXIST)
                return; // no lock can be made here: the write says what is wrong
        }
        const LockState now = lockState(path);
        if (!now.present)
            continue; // it went just now
        const LockOwner owner = now.regular ? ownerOf(now.content) : LockOwner();
        // Left by a crash here, or by a program already found dead: taken over at once.
        if ((madeHereByTheDead(owner) || leftInAKnownCrash(owner, now)) &&
            takeOverStale(path, now, asidePrefix)) {
            seen = LockState();
            continue;
        }
        // An empty lock names nobody to wait for: one that stays empty longer than such a lock
        // takes to fill here was abandoned.
        const qint64 staleMs = isEmptyLock(now) ? emptyLimitMs(path) : StaleMs;
        if (now != seen) {
            if (isEmptyLock(seen) && now.present && now.inode == seen.inode && !now.content.isEmpty())
                noteFill(path, Platform::Ticks() - seenSince); // filled while watched
            seen = now;
            seenSince = Platform::Ticks();
        } else if (qint64(Platform::Ticks() - seenSince) * 1000 >= staleMs * 60) {
            if (!now.regular)
                return; // not a lock of ours: never wait on it for ever
            qint64 foundAt = 0;
            const QByteArray key = deadKeyOf(owner, now);
            if (takeOverStale(path, now, asidePrefix, &foundAt) && !key.isEmpty() && foundAt > 0) {
                QMutexLocker locker(&deadMutex());
                foundDead().insert(key, foundAt);
            }
            seen = LockState();
            continue;
        }
        if (!std::exchange(waiting, true))
            ++g_locksWaiting;
        Fibers::sleepMs(kLockPollMs);
    }
}

SaveLock::~SaveLock()
{
    release();
}

void SaveLock::hold(quint64 device, quint64 inode)
{
    m_held = true;
    m_device = device;
    m_inode = inode;
    QMutexLocker locker(&deadMutex());
    heldLocks().insert({device, inode});
}

void SaveLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    {
        QMutexLocker locker(&deadMutex());
        heldLocks().remove({m_device, m_inode});
    }
    const QByteArray path = QFile::encodeName(m_lockPath);
    // A save that took so long that its lock was taken over leaves the new holder's lock alone.
    if (contentOf(path) == m_content)
        ::unlink(path.constData());
}

QString lockPathOf(const QString &pupilPath)
{
    const QFileInfo info(pupilPath);
    return QDir(info.path()).filePath(u'.' + info.fileName() + QStringLiteral(".lock"));
}

int removeLeftoverTemporaries(const QString &path)
{
    // A lock of ours that a program taking over a stale one has just moved aside stays: it puts
    // it back when it finds it is not the lock it waited out.
    return TextFile::removeLeftovers(path, TextFile::LeftoverAge::Any, [](quint64 device, quint64 inode) {
        QMutexLocker locker(&deadMutex());
        return heldLocks().contains({device, inode});
    });
}

void setWriterForTests(Writer writer)
{
    writerOverride() = std::move(writer);
}

QString resolvePupilItem(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString item = path;
    if (!QFileInfo::exists(item))
        item += Extension;
    QFileInfo info(item);
    if (info.isDir())
        item = info.dir().filePath(info.fileName() + Extension);
    info = QFileInfo(item);
    if (!info.exists() || info.isDir())
        return QString();
    return info.absoluteFilePath();
}

QString pupilNameOf(const QString &path)
{
    // Only the extension goes: "J.R. Smith.qvp" is the pupil "J.R. Smith".
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(Extension, Qt::CaseInsensitive) ? name.left(name.size() - Extension.size()) : name;
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace
{
// The test named name inside folder: the item of that name, or of that name followed by ".txt";
// empty for a name that is no safe name.
QString testItemIn(const QDir &folder, const QString &name)
{
    if (!isSafeName(name))
        return QString();
    const QString item = folder.filePath(name);
    if (QFileInfo::exists(item))
        return item;
    const QString withExtension = name + QStringLiteral(".txt");
    if (QFileInfo::exists(folder.filePath(withExtension)))
        return folder.filePath(withExtension);
    // The name was saved without its extension in whatever letter case ("Animals.TXT").
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.size() == withExtension.size() && entry.startsWith(name) &&
            entry.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
            return folder.filePath(entry);
    }
    return folder.filePath(withExtension);
}
} // namespace

TestReferenceParts readTestReference(const QString &reference, const QString &testsFolder)
{
    const qsizetype colon = reference.indexOf(u':');
    if (colon < 0)
        return {QString(), reference};
    const QString unit = reference.left(colon);
    const QString test = reference.mid(colon + 1);
    if (!isSafeName(unit))
        return {QString(), reference};
    if (testsFolder.isEmpty())
        return {unit, test};
    const QDir tests(testsFolder);
    if (QFileInfo(tests.filePath(unit)).isDir())
        return {unit, test};
    const QString whole = testItemIn(tests, reference);
    if (!whole.isEmpty() && QFileInfo(whole).isFile())
        return {QString(), reference};
    return {unit, test};
}

QString resolveTestReference(const QString &reference, const QString &testsFolder)
{
    if (reference.compare(NoTest, Qt::CaseInsensitive) == 0 || testsFolder.isEmpty())
        return QString();
    const QDir tests(testsFolder);
    const TestReferenceParts parts = readTestReference(reference, testsFolder);
    const QString item = parts.unit.isEmpty() ? testItemIn(tests, parts.test)
                                              : testItemIn(QDir(tests.filePath(parts.unit)), parts.test);
    if (item.isEmpty() || !QFileInfo(item).isFile())
        return QString();
    return item;
}

QString testReference(bool hasTestFile, const QString &unit, const QString &testName)
{
    if (!hasTestFile || testName.isEmpty())
        return NoTest;
    return unit.isEmpty() ? testName : unit + u':' + testName;
}

} // namespace PupilFileFormat

namespace PupilRecords
{
using namespace PupilFileFormat;

namespace
{
void keepSize(QStringList &list, int bound)
{
    if (ubound(list) != bound)
        redim(list, bound);
}

// The loaded pupil's password line that did not read here; see PupilData.
QString &unreadPasswordLine()
{
    static QString line;
    return line;
}

void keepRecordSizes()
{
    for (QStringList *list : {&Module1::TIncorrect, &Module1::TWord, &Module1::TAltWord, &Module1::TFullWord,
                              &Module1::TSaying, &Module1::TEntireLine, &Module1::SpellAtmpt,
                              &Module1::FirstTry, &Module1::SecondTry, &Module1::LTSaying})
        keepSize(*list, TroublerSlots);
    if (Module1::History.ubound(1) < 5 || Module1::History.ubound(2) < HistoryRows)
        Module1::History.redim(5, HistoryRows);
}
} // namespace

void addTroubler(const QString &incorrect, const QString &fullWord, const QString &word,
                 const QString &altWord, const QString &saying)
{
    keepRecordSizes();
    const QString entire = incorrect + kSep17 + fullWord + kSep17 + saying;
    const QVector<std::pair<QStringList *, QString>> values = {
        {&Module1::TIncorrect, incorrect}, {&Module1::TFullWord, fullWord}, {&Module1::TWord, word},
        {&Module1::TAltWord, altWord},     {&Module1::TSaying, saying},     {&Module1::TEntireLine, entire}};
    for (const auto &[list, value] : values) {
        list->insert(1, value);
        list->removeAt(TroublerSlots + 1);
    }
}

void bookDrill(const QString &test, const QString &words, const QString &percent, const QString &date,
               const QString &time)
{
    keepRecordSizes();
    auto &h = Module1::History;
    int row = 1;
    while (row <= HistoryRows && !h(1, row).isEmpty())
        ++row;
    if (row > HistoryRows) {
        for (int r = 1; r < HistoryRows; ++r)
            for (int f = 1; f <= 5; ++f)
                h(f, r) = h(f, r + 1);
        row = HistoryRows;
    }
    h(1, row) = test;
    h(2, row) = words;
    h(3, row) = percent;
    h(4, row) = date;
    h(5, row) = time;
}

void clearEntries()
{
    keepRecordSizes();
    for (QStringList *list : {&Module1::TIncorrect, &Module1::TWord, &Module1::TAltWord, &Module1::TFullWord,
                              &Module1::TSaying, &Module1::TEntireLine, &Module1::SpellAtmpt,
                              &Module1::FirstTry, &Module1::SecondTry, &Module1::LTSaying})
        for (int i = 1; i <= TroublerSlots; ++i)
            (*list)[i].clear();
    for (int r = 1; r <= HistoryRows; ++r)
        for (int f = 1; f <= 5; ++f)
            Module1::History(f, r).clear();
}

PupilData capture(int numberWordsIndex, const QString &testReference)
{
    keepRecordSizes();
    PupilData d;
    d.namePronounce = Module1::NamePronounce;
    d.mastery = Module1::Mastery;
    d.masteryProgress = Module1::MasteryProgress;
    d.masteryQuota = Module1::MasteryQuota;
    d.password = Module1::PupilPassword;
    d.unreadPasswordLine = unreadPasswordLine();
    d.hangManWins = Module1::HangManWins;
    d.hangManLoses = Module1::HangManLoses;
    d.numberWordsIndex = numberWordsIndex;
    d.integrate = Module1::Integrate;
    d.testReference = testReference;
    for (int i = 1; i <= TroublerSlots; ++i)
        d.troublers[i - 1] = Module1::TEntireLine.at(i);
    for (int r = 1; r <= HistoryRows; ++r) {
        const auto &h = Module1::History;
        if (!h(1, r).isEmpty())
            d.history << HistoryRow{h(1, r), h(2, r), h(3, r), h(4, r), h(5, r)};
    }
    d.ltPercent = Module1::LTPercent;
    // Up to the last row with a mark or an attempt (a drill empties those, but not the sayings):
    // a row with an empty attempt, as a hand-written file may have, does not cut off the rows after it.
    int rows = 0;
    for (int a = 1; a <= LastDrillRows; ++a) {
        if (!(Module1::SpellAtmpt.at(a) + Module1::FirstTry.at(a) + Module1::SecondTry.at(a)).isEmpty())
            rows = a;
    }
    for (int a = 1; a <= rows; ++a)
        d.lastDrill << LastDrillRow{Module1::SpellAtmpt.at(a), Module1::FirstTry.at(a),
                                    Module1::SecondTry.at(a), Module1::LTSaying.at(a)};
    d.mastered = Module1::MasteredWords;
    return d;
}

void apply(const PupilData &d)
{
    clearEntries();
    Module1::NamePronounce = d.namePronounce;
    Module1::Mastery = d.mastery;
    Module1::MasteryProgress = d.masteryProgress;
    Module1::MasteryQuota = d.masteryQuota;
    Module1::PupilPassword = d.password;
    unreadPasswordLine() = d.unreadPasswordLine;
    Module1::Integrate = d.integrate;
    if (d.hangmanRead) {
        Module1::HangManWins = d.hangManWins;
        Module1::HangManLoses = d.hangManLoses;
    }
    for (int i = 1; i <= TroublerSlots; ++i) {
        const QString line = d.troublers.value(i - 1);
        Module1::TEntireLine[i] = line;
        const QStringList f = line.split(kSep17);
        Module1::TIncorrect[i] = f.value(0);
        Module1::TFullWord[i] = f.value(1);
        if (f.size() == 3)
            Module1::TSaying[i] = f.at(2);
        const QStringList w = Module1::TFullWord.at(i).split(u'/');
        if (w.size() == 2) {
            Module1::TWord[i] = w.at(0);
            Module1::TAltWord[i] = w.at(1);
        } else {
            Module1::TWord[i] = Module1::TFullWord.at(i);
        }
    }
    for (int r = 0; r < d.history.size() && r < HistoryRows; ++r) {
        const HistoryRow &row = d.history.at(r);
        auto &h = Module1::History;
        h(1, r + 1) = row.test;
        h(2, r + 1) = row.words;
        h(3, r + 1) = row.percent;
        h(4, r + 1) = row.date;
        h(5, r + 1) = row.time;
    }
    Module1::LTPercent = d.ltPercent;
    for (int a = 0; a < d.lastDrill.size() && a < LastDrillRows; ++a) {
        Module1::SpellAtmpt[a + 1] = d.lastDrill.at(a).attempt;
        Module1::FirstTry[a + 1] = d.lastDrill.at(a).firstTry;
        Module1::SecondTry[a + 1] = d.lastDrill.at(a).secondTry;
        Module1::LTSaying[a + 1] = d.lastDrill.at(a).saying;
    }
    Module1::MasteredWords = d.mastered;
}

namespace
{
struct Base {
    QString path;
    PupilData data;
    bool set = false;
};

Base &savedBase()
{
    static Base base;
    return base;
}
} // namespace

void setBase(const QString &path, const PupilData &data)
{
    savedBase() = Base{path, data, true};
}

const PupilData *baseFor(const QString &path)
{
    const Base &b = savedBase();
    if (!b.set || path.isEmpty() || QFileInfo(b.path).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return nullptr;
    return &b.data;
}

void forgetBase()
{
    savedBase() = Base{};
}

void resetForNewPupil(const QString &password)
{
    for (QStringList *list : {&Module1::TIncorrect, &Module1::TWord, &Module1::TAltWord, &Module1::TFullWord,
                              &Module1::TSaying, &Module1::TEntireLine, &Module1::SpellAtmpt,
                              &Module1::FirstTry, &Module1::SecondTry, &Module1::LTSaying})
        *list = QStringList(TroublerSlots + 1);
    Module1::History = StringGrid(5, HistoryRows);
    Module1::MasteredWords.clear();
    Module1::PupilPassword = password;
    unreadPasswordLine().clear();
    Module1::LTPercent = 0;
    Module1::HangManWins = Module1::HangManLoses = 0;
    Module1::MasteryQuota = Module1::MasteryProgress = 0;
    Module1::Mastery = DefaultMastery;
    Module1::Integrate = false;
}

} // namespace PupilRecords
