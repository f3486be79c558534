// Spell checking of the saying: misspelled words are underlined as the teacher types, and the
// field's context menu offers replacements, Ignore Spelling (for this editor) and Learn Spelling
// (kept in the personal word list in the support folder).
#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/spellchecker.h"
#include "platform/spellhighlighter.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "testeditor/testeditor.h"

namespace
{
const QString kPersonalListName = QStringLiteral("Quorvel Spelling Words");
constexpr int kSayingLimit = 125;
constexpr int kSuggestionCount = 5;

// The word of the block at the cursor, with its span in the block; an empty word when the
// cursor is not in or at the end of one.
QString wordAt(const QTextCursor &cursor, SpellChecker::Span &span)
{
    const QString text = cursor.block().text();
    const int at = cursor.positionInBlock();
    for (const SpellChecker::Span &s : SpellChecker::words(text)) {
        if (at >= s.start && at <= s.start + s.length) {
            span = s;
            return text.mid(s.start, s.length);
        }
    }
    return QString();
}

QStringList wordsOf(const QString &text)
{
    QStringList list;
    for (const SpellChecker::Span &s : SpellChecker::words(text))
        list << text.mid(s.start, s.length);
    return list;
}
} // namespace

void TestEditor::setUpSpelling()
{
    m_spelling = std::make_unique<SpellChecker>(SpellChecker::dictionaryFolder(),
                                                Module1::QVPrefsFolder() + u'/' + kPersonalListName);
    m_spellHighlighter = new SpellHighlighter(SayingField->document(), m_spelling.get(),
                                              [this](const QString &word) { return isTestWord(word); });
    SayingField->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SayingField, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { SayingField_ContextMenu(pos); });
}

bool TestEditor::isTestWord(const QString &word) const
{
    using namespace Module1;
    for (const QStringList *list : {&Word, &AltWord}) {
        for (int i = 1; i < list->size(); ++i) {
            for (const QString &w : wordsOf(list->at(i))) {
                if (w.compare(word, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

void TestEditor::recheckSpelling()
{
    if (!m_spellHighlighter)
        return;
    // New underlines change the document's formats, which the field reports as a text change;
    // they are no edit of the saying.
    const QSignalBlocker quiet(SayingField);
    m_spellHighlighter->rehighlight();
}

QMenu *TestEditor::sayingMenu(const QPoint &pos)
{
    QMenu *menu = SayingField->createStandardContextMenu(SayingField->viewport()->mapToGlobal(pos));
    menu->setObjectName(QStringLiteral("SayingMenu"));
    if (!m_spelling || !m_spelling->available())
        return menu;
    QTextCursor cursor = SayingField->cursorForPosition(pos);
    SpellChecker::Span span;
    const QString word = wordAt(cursor, span);
    if (word.isEmpty() || !m_spellHighlighter->isMisspelled(word))
        return menu;

    const int blockStart = cursor.block().position();
    QList<QAction *> items;
    const QStringList suggestions = m_spelling->suggestions(word, kSuggestionCount);
    for (const QString &suggestion : suggestions) {
        auto *item = new QAction(suggestion, menu);
        item->setObjectName(QStringLiteral("SpellingSuggestion"));
        // A replacement that would take the saying past its limit is not offered.
        const int length = int(SayingField->toPlainText().size()) - span.length + int(suggestion.size());
        item->setEnabled(length <= kSayingLimit);
        connect(item, &QAction::triggered, this, [this, blockStart, span, suggestion] {
            QTextCursor edit(SayingField->document());
            edit.setPosition(blockStart + span.start);
            edit.setPosition(blockStart + span.start + span.length, QTextCursor::KeepAnchor);
            kd = true; // the teacher's choice, as typing is
            edit.insertText(suggestion);
            SayingField->setTextCursor(edit);
        });
        items << item;
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("No Guesses Found"), menu);
        none->setObjectName(QStringLiteral("NoGuessesFound"));
        none->setEnabled(false);
        items << none;
    }
    const auto separator = [menu] {
        auto *line = new QAction(menu);
        line->setSeparator(true);
        return line;
    };
    items << separator();
    auto *ignore = new QAction(QStringLiteral("Ignore Spelling"), menu);
    ignore->setObjectName(QStringLiteral("IgnoreSpelling"));
    connect(ignore, &QAction::triggered, this, [this, word] {
        m_spelling->ignore(word);
        recheckSpelling();
    });
    auto *learn = new QAction(QStringLiteral("Learn Spelling"), menu);
    learn->setObjectName(QStringLiteral("LearnSpelling"));
    connect(learn, &QAction::triggered, this, [this, word] {
        m_spelling->learn(word);
        recheckSpelling();
    });
    items << ignore << learn << separator();
    menu->insertActions(menu->actions().value(0), items);
    return menu;
}

void TestEditor::SayingField_ContextMenu(const QPoint &pos)
{
    QMenu *menu = sayingMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(SayingField->viewport()->mapToGlobal(pos));
}
