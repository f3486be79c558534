#pragma once
// Spell checking with Hunspell: the US and the British English dictionaries together (a word
// either knows is right, since tests carry both spellings), a personal word list, and words the
// caller ignores for a while. Without a dictionary nothing counts as misspelled.
// The dictionaries of a folder are loaded once per run and shared by every checker; learned and
// ignored words belong to one checker.
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class SpellChecker
{
public:
    // A word inside a text: start and length in UTF-16 units.
    struct Span {
        int start = 0;
        int length = 0;
        bool operator==(const Span &o) const { return start == o.start && length == o.length; }
    };

    // QV_DICTIONARY_DIR when set (tests point it elsewhere), else the system's Hunspell folder.
    static QString dictionaryFolder();

    // Loads en_US and en_GB from folder, and the personal list (one word a line) from
    // personalListPath when it exists. An empty path keeps learned words for this object only.
    SpellChecker(const QString &folder, const QString &personalListPath);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // At least one dictionary was loaded.
    bool available() const;
    // Known to a dictionary, learned or ignored; always true without a dictionary.
    bool isCorrect(const QString &word) const;
    // Up to limit replacements, the best first, without repeats.
    QStringList suggestions(const QString &word, int limit = 5) const;
    // Accepts the word from now on, for this object only: as written, and a word in lower case
    // also capitalised or in capitals, as the dictionaries take their own words.
    void ignore(const QString &word);
    // Accepts the word and keeps it in the personal list. False when the list could not be
    // written; the word is accepted for this object all the same.
    bool learn(const QString &word);

    // The words of text as they are checked: letters, with apostrophes (’ and ') and hyphens
    // inside a word kept in it. Runs that hold a digit (numbers, 3rd, 1990s) are not words.
    static QList<Span> words(const QString &text);

    struct Dictionaries;

private:
    bool accepted(const QString &word) const;

    std::shared_ptr<Dictionaries> m_dictionaries;
    QString m_personalPath;
    QStringList m_personal;
    QSet<QString> m_accepted; // learned and ignored words, as typed
};
