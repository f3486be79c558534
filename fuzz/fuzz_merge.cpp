// The merge every pupil-file save runs: from the input, a file as it was read (base), what this
// program did to it since (ours) and what another computer did meanwhile (theirs), each made the
// way the program changes a record (entries dropped, troublers put first, drill rows and
// mastered words put last, values changed). Then:
//   merge(base, base, theirs) is theirs: nothing done here, the file stays as it is;
//   merge(base, ours, base) is ours: nothing done elsewhere, what is held here is written (where
//   base repeats an entry, the same entries as often, maybe in another order);
//   nothing of theirs goes unless ours dropped it (while the 50 troublers and 200 drill rows
//   are not full);
//   nothing ours added goes when both changed the record: every drill booked here is in the
//   result, however many rows the file gained elsewhere (within the 200), and so is every
//   troubler and mastered word added here;
//   a single value (or a value kept as one, such as the mastery message with its counts) is
//   ours where ours changed it, else the file's;
//   the merged record writes to a file and reads back the same.
#include "fuzzinput.h"
#include "mainwindow/pupilfile.h"

#include <QHash>
#include <QSet>

using namespace PupilFileFormat;

namespace
{
// Reads the input as a stream of small choices; past its end every choice is 0.
class Choices
{
public:
    Choices(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0u; }
    int below(int n) { return n <= 1 ? 0 : int(byte() % unsigned(n)); }
    bool flag() { return byte() & 1u; }
    // Few texts, so that entries of base, ours and theirs meet; "March" and "march" among them.
    QString text()
    {
        static const QStringList words{"March", "march", "cat", "Cat", "dog", "hen", "", "x\\y", "sun"};
        const int pick = below(int(words.size()) + 4);
        return pick < words.size() ? words.at(pick) : QStringLiteral("w%1").arg(byte());
    }
    bool atEnd() const { return m_at >= m_size; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

HistoryRow row(Choices &c)
{
    QString test = c.text();
    if (test.isEmpty())
        test = QStringLiteral("Week"); // a row without a test is an unused row
    return HistoryRow{test, QString::number(c.below(5) * 5 + 10), QString::number(c.below(101)), c.text(),
                      c.text()};
}

QString troubler(Choices &c)
{
    const QString word = c.text();
    return (word.isEmpty() ? QStringLiteral("z") : word) + QChar(17) + c.text() + QChar(17);
}

QStringList troublersOf(const QStringList &entries)
{
    QStringList slots = entries.mid(0, TroublerSlots);
    while (slots.size() < TroublerSlots)
        slots << QString();
    return slots;
}

QStringList filled(const QStringList &list)
{
    QStringList out;
    for (const QString &item : list)
        if (!item.isEmpty())
            out << item;
    return out;
}

PupilData baseRecord(Choices &c)
{
    PupilData d;
    d.namePronounce = c.text();
    d.mastery = c.text();
    d.masteryProgress = c.below(20);
    d.masteryQuota = c.below(20);
    d.password = c.text();
    d.hangManWins = c.below(50);
    d.hangManLoses = c.below(50);
    d.numberWordsIndex = c.below(WordChoices);
    d.integrate = c.flag();
    d.testReference = c.flag() ? NoTest : c.text() + QStringLiteral("Test");
    QStringList troublers;
    for (int n = c.below(TroublerSlots + 1); n > 0; --n)
        troublers << troubler(c);
    d.troublers = troublersOf(troublers);
    for (int n = c.below(HistoryRows + 1); n > 0; --n)
        d.history << row(c);
    d.ltPercent = c.below(101);
    for (int n = c.below(LastDrillRows + 1); n > 0; --n)
        d.lastDrill << LastDrillRow{c.text(), c.text(), c.text(), c.text()};
    for (int n = c.below(12); n > 0; --n) {
        const QString word = c.text();
        if (!word.isEmpty())
            d.mastered << word;
    }
    return d;
}

// What one program does to the record it read: each part left alone or changed as the program
// changes it: lists lose entries only as the program drops them (a clear, or the oldest pushed
// out). An entry dropped here does not come back in the same save (ours would then hold base's
// entries in another order, and the merge keeps the file's order), and the limits push nothing
// out here.
PupilData edited(Choices &c, const PupilData &from)
{
    PupilData d = from;
    if (c.flag())
        d.namePronounce = c.text();
    if (c.flag()) {
        d.mastery = c.text();
        d.masteryProgress = c.below(20);
    }
    if (c.flag())
        d.password = c.text();
    d.hangManWins += c.below(3);
    d.hangManLoses += c.below(3);
    if (c.below(8) == 0)
        d.hangManWins = d.hangManLoses = 0; // the hangman score cleared
    if (c.flag())
        d.numberWordsIndex = c.below(WordChoices);
    if (c.flag())
        d.integrate = !d.integrate;
    if (c.flag())
        d.testReference = c.text() + QStringLiteral("Other");
    if (c.flag()) {
        // A clear takes them all; otherwise the oldest (last) are pushed out.
        const QStringList before = filled(d.troublers);
        const QStringList kept = c.below(4) == 0 ? QStringList() : before.mid(0, c.below(int(before.size()) + 1));
        QStringList added;
        for (int n = c.below(6); n > 0 && kept.size() + added.size() < TroublerSlots; --n) {
            const QString entry = troubler(c);
            if (kept.contains(entry) || !before.contains(entry))
                added << entry;
        }
        d.troublers = troublersOf(added + kept);
    }
    if (c.flag()) {
        const QVector<HistoryRow> before = d.history;
        // A clear takes them all; otherwise the oldest (first) are pushed out.
        d.history = c.below(4) == 0 ? QVector<HistoryRow>() : before.mid(c.below(int(before.size()) + 1));
        for (int n = c.below(4); n > 0 && d.history.size() < HistoryRows; --n) {
            const HistoryRow r = row(c);
            if (d.history.contains(r) || !before.contains(r))
                d.history << r;
        }
    }
    if (c.flag()) {
        d.ltPercent = c.below(101);
        d.lastDrill = {LastDrillRow{c.text(), c.text(), QString(), c.text()}};
    }
    if (c.flag()) {
        const QStringList before = d.mastered;
        d.mastered = c.below(4) == 0 ? QStringList() : before; // only a clear takes mastered words
        for (int n = c.below(4); n > 0; --n) {
            const QString word = c.text();
            // The drill adds a word only when the pupil has not mastered it yet.
            if (!word.isEmpty() && !d.mastered.contains(word) && !before.contains(word))
                d.mastered << word;
        }
    }
    return d;
}

bool sameRecord(const PupilData &a, const PupilData &b)
{
    QStringList la = compose(a);
    QStringList lb = compose(b);
    // Line 5 holds the password sealed afresh each time; the password itself is compared.
    la.removeAt(4);
    lb.removeAt(4);
    return la == lb && a.password == b.password && a.unreadPasswordLine == b.unreadPasswordLine;
}

QHash<QString, int> counted(const QStringList &items)
{
    QHash<QString, int> n;
    for (const QString &item : items)
        ++n[item];
    return n;
}

QStringList keysOf(const QVector<HistoryRow> &rows)
{
    QStringList keys;
    for (const HistoryRow &r : rows)
        keys << QStringList{r.test, r.words, r.percent, r.date, r.time}.join(QChar(0));
    return keys;
}

// Every item ours added (more of it than base had) is in merged as often as theirs kept it plus
// as often as ours added it.
bool keepsOurs(const QStringList &base, const QStringList &ours, const QStringList &theirs,
               const QStringList &merged)
{
    const QHash<QString, int> inBase = counted(base), inOurs = counted(ours), inMerged = counted(merged);
    const QHash<QString, int> inTheirs = counted(theirs);
    for (auto it = inOurs.cbegin(); it != inOurs.cend(); ++it) {
        const int added = it.value() - inBase.value(it.key());
        if (added <= 0)
            continue;
        const int dropped = std::max(0, inBase.value(it.key()) - inOurs.value(it.key()));
        const int kept = std::max(0, inTheirs.value(it.key()) - dropped);
        if (inMerged.value(it.key()) < kept + added)
            return false;
    }
    return true;
}

int addedCount(const QStringList &base, const QStringList &ours)
{
    const QHash<QString, int> inBase = counted(base), inOurs = counted(ours);
    int added = 0;
    for (auto it = inOurs.cbegin(); it != inOurs.cend(); ++it)
        added += std::max(0, it.value() - inBase.value(it.key()));
    return added;
}

// The value merged takes: ours where ours changed it from base, else theirs.
template <typename T> bool oneSideWins(const T &base, const T &ours, const T &theirs, const T &merged)
{
    return merged == (ours != base ? ours : theirs);
}

struct Mastery {
    QString message;
    int progress, quota;
    bool operator==(const Mastery &) const = default;
};
Mastery masteryOf(const PupilData &d)
{
    return Mastery{d.mastery, d.masteryProgress, d.masteryQuota};
}

struct LastDrill {
    int percent;
    QVector<LastDrillRow> rows;
    bool operator==(const LastDrill &) const = default;
};
LastDrill lastDrillOf(const PupilData &d)
{
    return LastDrill{d.ltPercent, d.lastDrill};
}

struct Password {
    QString password, unreadLine;
    bool operator==(const Password &) const = default;
};
Password passwordOf(const PupilData &d)
{
    return Password{d.password, d.unreadPasswordLine};
}

// Writes the record through the program's writer and reads it back: every line the same but the
// password's, which is sealed afresh, and the same password in it. (An empty password reads back
// as a sealed line kept as it was, which writes the same empty password again.)
bool writesAndReadsBack(const PupilData &d)
{
    const QString path = FuzzInput::scratch().filePath(QStringLiteral("merged.qvp"));
    if (!writeFile(path, d))
        return false;
    PupilData back;
    if (readFile(path, back) != ReadResult::Ok)
        return false;
    QStringList written = compose(d), read = compose(back);
    const QString password = passwordFromLine(read.value(4));
    written.removeAt(4);
    read.removeAt(4);
    return written == read && back.password == d.password && password == d.password;
}

bool distinct(const QStringList &items)
{
    return QSet<QString>(items.cbegin(), items.cend()).size() == items.size();
}

// Every item of theirs is in merged as often as theirs has it, less what ours dropped of it.
bool keepsTheirs(const QStringList &base, const QStringList &ours, const QStringList &theirs,
                 const QStringList &merged)
{
    const QHash<QString, int> inBase = counted(base), inOurs = counted(ours), inMerged = counted(merged);
    const QHash<QString, int> inTheirs = counted(theirs);
    for (auto it = inTheirs.cbegin(); it != inTheirs.cend(); ++it) {
        const int dropped = std::max(0, inBase.value(it.key()) - inOurs.value(it.key()));
        if (inMerged.value(it.key()) < it.value() - dropped)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Choices c(data, size);
    const PupilData base = baseRecord(c);
    const PupilData ours = edited(c, base);
    const PupilData theirs = edited(c, base);

    FUZZ_REQUIRE(sameRecord(merge(base, base, theirs), theirs));
    // Where base repeats an entry, the merge cannot tell which of the equal entries ours dropped
    // or added, and may keep them in another order: checked only without repeats.
    const PupilData mine = merge(base, ours, base);
    if (distinct(filled(base.troublers)) && distinct(keysOf(base.history)) && distinct(base.mastered)) {
        FUZZ_REQUIRE(sameRecord(mine, ours));
    } else {
        // Still every entry of ours, as often as ours has it.
        FUZZ_REQUIRE(counted(filled(mine.troublers)) == counted(filled(ours.troublers)));
        FUZZ_REQUIRE(counted(keysOf(mine.history)) == counted(keysOf(ours.history)));
    }

    const PupilData m = merge(base, ours, theirs);
    const QStringList mergedTroublers = filled(m.troublers);
    if (mergedTroublers.size() < TroublerSlots)
        FUZZ_REQUIRE(keepsTheirs(filled(base.troublers), filled(ours.troublers), filled(theirs.troublers),
                                 mergedTroublers));
    if (m.history.size() < HistoryRows)
        FUZZ_REQUIRE(keepsTheirs(keysOf(base.history), keysOf(ours.history), keysOf(theirs.history),
                                 keysOf(m.history)));
    FUZZ_REQUIRE(keepsTheirs(base.mastered, ours.mastered, theirs.mastered, m.mastered));

    // Both changed: what ours added stays.
    const QStringList oursRows = keysOf(ours.history), baseRows = keysOf(base.history);
    if (m.history.size() < HistoryRows)
        FUZZ_REQUIRE(keepsOurs(baseRows, oursRows, keysOf(theirs.history), keysOf(m.history)));
    else if (addedCount(baseRows, oursRows) <= HistoryRows) // the newest rows are ours' new ones
        FUZZ_REQUIRE(keepsOurs(baseRows, oursRows, QStringList(), keysOf(m.history)));
    const QStringList oursTroublers = filled(ours.troublers), baseTroublers = filled(base.troublers);
    if (mergedTroublers.size() < TroublerSlots)
        FUZZ_REQUIRE(keepsOurs(baseTroublers, oursTroublers, filled(theirs.troublers), mergedTroublers));
    else if (addedCount(baseTroublers, oursTroublers) <= TroublerSlots) // new ones come first
        FUZZ_REQUIRE(keepsOurs(baseTroublers, oursTroublers, QStringList(), mergedTroublers));
    for (const QString &word : ours.mastered)
        if (!base.mastered.contains(word))
            FUZZ_REQUIRE(m.mastered.contains(word));

    // Single values: one side wins.
    FUZZ_REQUIRE(oneSideWins(base.namePronounce, ours.namePronounce, theirs.namePronounce, m.namePronounce));
    FUZZ_REQUIRE(
        oneSideWins(base.numberWordsIndex, ours.numberWordsIndex, theirs.numberWordsIndex, m.numberWordsIndex));
    FUZZ_REQUIRE(oneSideWins(base.integrate, ours.integrate, theirs.integrate, m.integrate));
    FUZZ_REQUIRE(oneSideWins(base.testReference, ours.testReference, theirs.testReference, m.testReference));
    FUZZ_REQUIRE(oneSideWins(passwordOf(base), passwordOf(ours), passwordOf(theirs), passwordOf(m)));
    FUZZ_REQUIRE(oneSideWins(masteryOf(base), masteryOf(ours), masteryOf(theirs), masteryOf(m)));
    FUZZ_REQUIRE(oneSideWins(lastDrillOf(base), lastDrillOf(ours), lastDrillOf(theirs), lastDrillOf(m)));

    FUZZ_REQUIRE(writesAndReadsBack(m));
    // Hangman games played on both computers all count.
    FUZZ_REQUIRE(m.hangManWins == std::max(0, theirs.hangManWins + ours.hangManWins - base.hangManWins));
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::isolate();
    return 0;
}
