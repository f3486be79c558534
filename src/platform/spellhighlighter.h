#pragma once
// Underlines the misspelled words of a text document with a red wavy line, as desktop text
// fields do. Every block is checked as it changes: a saying of a sentence or two takes
// microseconds, so typing never waits.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <functional>

class SpellChecker;

class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // known accepts further words (the caller's own); it may be empty.
    SpellHighlighter(QTextDocument *document, SpellChecker *checker,
                     std::function<bool(const QString &)> known = {});

    // The format a misspelled word gets.
    static QTextCharFormat misspelledFormat();
    // Neither the checker nor the caller knows the word.
    bool isMisspelled(const QString &word) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    SpellChecker *m_checker;
    std::function<bool(const QString &)> m_known;
};
