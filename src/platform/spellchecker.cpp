/*
 * Judges single words against a set of Hunspell dictionaries and a per-object set of accepted
 * words, and cuts running text into the words worth judging. Hunspell works on bytes, so a word is
 * converted to each dictionary's own character set on the way in, and suggestions are converted
 * back on the way out. The accepted set starts from the personal list and grows as words are
 * ignored or learned, but only learned ones go back to the file.
 */
#include "platform/spellchecker.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.hxx>
#include <vector>

#include "platform/textfile.h"

namespace
{
// The order matters: at equal rank, suggestions from the first dictionary come before those from
// the second.
const char *const kDictionaries[] = {"en_US", "en_GB"};

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

bool isHyphen(QChar c)
{
    return c == u'-';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}
} // namespace

// The loaded dictionaries of one folder, each with its own character set.
struct SpellChecker::Dictionaries {
    struct One {
        std::unique_ptr<Hunspell> hunspell;
        QByteArray encoding;
    };
    std::vector<One> list;

    // Falls back to UTF-8 when Qt has no converter for the dictionary's character set; decode does
    // the same, so the two stay in step.
    static std::string encode(const One &d, const QString &word)
    {
        QStringEncoder encoder(d.encoding.constData());
        return encoder.isValid() ? QByteArray(encoder.encode(word)).toStdString() : word.toStdString();
    }
    static QString decode(const One &d, const std::string &word)
    {
        QStringDecoder decoder(d.encoding.constData());
        const QByteArrayView bytes(word.data(), qsizetype(word.size()));
        return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
    }
};

namespace
{
// Loading takes tens of milliseconds: once per folder and run.
std::shared_ptr<SpellChecker::Dictionaries> dictionariesIn(const QString &folder)
{
    static QHash<QString, std::shared_ptr<SpellChecker::Dictionaries>> loaded;
    // Creates an empty entry for a new folder. The reference stays valid because nothing else is
    // inserted before it is filled.
    auto &entry = loaded[folder];
    if (entry)
        return entry;
    // Stored even if no dictionary turns up below, so a folder without any is not searched again
    // during the run.
    entry = std::make_shared<SpellChecker::Dictionaries>();
    for (const char *name : kDictionaries) {
        const QString aff = folder + u'/' + QLatin1String(name) + QStringLiteral(".aff");
        const QString dic = folder + u'/' + QLatin1String(name) + QStringLiteral(".dic");
        // Hunspell needs both the affix rules and the word list, so half a pair is skipped.
        if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
            continue;
        SpellChecker::Dictionaries::One one;
        one.hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                  QFile::encodeName(dic).constData());
        one.encoding = QByteArray::fromStdString(one.hunspell->get_dict_encoding());
        entry->list.push_back(std::move(one));
    }
    return entry;
}
} // namespace

QString SpellChecker::dictionaryFolder()
{
    const QString set = qEnvironmentVariable("QV_DICTIONARY_DIR");
    return set.isEmpty() ? QStringLiteral("/usr/share/hunspell") : set;
}

SpellChecker::SpellChecker(const QString &folder, const QString &personalListPath)
    : m_dictionaries(dictionariesIn(folder)), m_personalPath(personalListPath)
{
    if (m_personalPath.isEmpty())
        return;
    bool ok = false;
    const QStringList lines = TextFile::readLines(m_personalPath, &ok);
    if (!ok)
        return;
    // Drops blanks and repeats but keeps the file's order, which the next learn() writes back.
    for (const QString &line : lines) {
        const QString word = line.trimmed();
        if (word.isEmpty() || m_personal.contains(word))
            continue;
        m_personal << word;
        m_accepted.insert(word);
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::available() const
{
    return !m_dictionaries->list.empty();
}

bool SpellChecker::accepted(const QString &word) const
{
    if (m_accepted.contains(word))
        return true;
    // A word accepted in lower case stands capitalised and in capitals too.
    const QString lower = word.toLower();
    if (!m_accepted.contains(lower))
        return false;
    QString capitalised = lower;
    // Indexing is safe: neither the constructor nor ignore() inserts an empty word, so lower has a
    // first character here. With "paris" accepted, "Paris" and "PARIS" pass but "pARIS" does not;
    // with only "Paris" accepted, "paris" fails.
    capitalised[0] = capitalised[0].toUpper();
    return word == capitalised || word == word.toUpper();
}

bool SpellChecker::isCorrect(const QString &word) const
{
    if (!available() || accepted(word))
        return true;
    for (const auto &d : m_dictionaries->list) {
        if (d.hunspell->spell(Dictionaries::encode(d, word)))
            return true;
    }
    return false;
}

QStringList SpellChecker::suggestions(const QString &word, int limit) const
{
    // Each dictionary's best first, taken in turns, so neither spelling crowds out the other.
    std::vector<QStringList> lists;
    for (const auto &d : m_dictionaries->list) {
        QStringList list;
        for (const std::string &s : d.hunspell->suggest(Dictionaries::encode(d, word)))
            list << Dictionaries::decode(d, s);
        lists.push_back(list);
    }
    QStringList result;
    // With lists a, b, c and b, d and a limit of 3, rank 0 gives a, b; rank 1 skips the repeated b
    // and adds d. The loop also ends once no list reaches the rank.
    for (int rank = 0; result.size() < limit; ++rank) {
        bool any = false;
        for (const QStringList &list : lists) {
            if (rank >= list.size())
                continue;
            any = true;
            if (!result.contains(list[rank]) && result.size() < limit)
                result << list[rank];
        }
        if (!any)
            break;
    }
    return result;
}

void SpellChecker::ignore(const QString &word)
{
    if (!word.isEmpty())
        m_accepted.insert(word);
}

bool SpellChecker::learn(const QString &word)
{
    // Comes first, so the word is accepted even when there is no list to write or writing fails.
    ignore(word);
    if (m_personalPath.isEmpty() || word.trimmed().isEmpty())
        return false;
    if (!m_personal.contains(word))
        m_personal << word;
    // Rewrites the whole list even if the word was already in it, so learning a word again retries
    // a failed write.
    return TextFile::writeLines(m_personalPath, m_personal, QStringLiteral("\n"));
}

// Scans once, left to right. "the dogs' 3rd well-known" gives {0, 3}, {4, 4} and {14, 10}: the
// trailing apostrophe is left out and "3rd" is dropped.
QList<SpellChecker::Span> SpellChecker::words(const QString &text)
{
    QList<Span> spans;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        bool digit = false;
        while (i < n) {
            const QChar c = text[i];
            if (isWordChar(c)) {
                // One digit rejects the whole joined run, so "mid-1990s" yields no span, not even
                // "mid".
                digit = digit || c.isNumber();
                ++i;
            } else if ((isApostrophe(c) || isHyphen(c)) && i + 1 < n && isWordChar(text[i + 1])) {
                ++i; // joins the letters either side
            } else {
                break;
            }
        }
        if (!digit)
            spans.append({start, i - start});
    }
    return spans;
}
