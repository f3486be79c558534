/*
 * Runs each text block through the checker's word splitter and underlines the words that neither
 * the checker nor the optional callback accepts; the checker is borrowed, so it must outlive the
 * highlighter.
 */
#include "platform/spellhighlighter.h"

#include "platform/spellchecker.h"

SpellHighlighter::SpellHighlighter(QTextDocument *document, SpellChecker *checker,
                                   std::function<bool(const QString &)> known)
    : QSyntaxHighlighter(document), m_checker(checker), m_known(std::move(known))
{
}

QTextCharFormat SpellHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(Qt::red));
    return format;
}

bool SpellHighlighter::isMisspelled(const QString &word) const
{
    if (!m_checker || m_checker->isCorrect(word))
        return false;
    // Asked only about words the checker rejects; the test comes first because calling an empty
    // std::function throws.
    return !(m_known && m_known(word));
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    if (!m_checker || !m_checker->available())
        return;
    const QTextCharFormat misspelled = misspelledFormat();
    for (const SpellChecker::Span &span : SpellChecker::words(text)) {
        if (isMisspelled(text.mid(span.start, span.length)))
            setFormat(span.start, span.length, misspelled);
    }
}
