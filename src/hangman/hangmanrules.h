#pragma once
// The hangman game's rules that need no window: the shown word, the used letters, the score
// average and the commentary's sentences. The window and the commentary thread call these.
#include <QString>

namespace HangmanRules
{
// The typographic apostrophe stands for "'" wherever the game looks at a word's characters.
inline constexpr QChar TypographicApostrophe = QChar(0x2019);

// The figure's parts: the seventh miss loses the game.
inline constexpr int FigureParts = 7;
// The control shown by a miss, given the misses counted before it (0 to 6); empty otherwise.
QString figurePartForMiss(int wrongCountBefore);

// One character per character of word: a blank, an apostrophe (either form, shown as "'") and
// a period stand for themselves, everything else is hidden behind "-".
QString shownWord(const QString &word);
// shown with every position where word holds guess (letter case ignored) replaced by guess in
// upper case; other positions keep the character of shown.
QString reveal(const QString &word, const QString &shown, const QString &guess);
// used with letter (one character) inserted in character-code order, all upper-cased.
QString addToUsedList(const QString &used, const QString &letter);
// Percentage of games won, truncated; 0 when no game is counted.
int average(int wins, int losses);
// A whole index from 1 to n, each equally likely, from the program's random source.
int pickIndex(int n);
// True when key's first character is a letter A to Z or a to z.
bool isLetterKey(const QString &key);

// The test's name as pupils see it: the file name without a ".txt" extension.
QString testDisplayName(const QString &testFile);
// "The category is ..." for a test's display name; categoryLabel is used for other names.
QString categorySentence(const QString &displayName, const QString &categoryLabel);
// "Guess this ... letter word." (or the double-word sentence) for word.
QString lengthSentence(const QString &word);
// The right-letter sentence: "eh, is in this word." for an A.
QString rightLetterSentence(const QString &guess);
// The wrong-letter sentence, also for an A.
QString wrongLetterSentence(const QString &guess);
// The notice for a letter guessed before.
QString alreadyUsedSentence(const QString &letter);
// The owl's answer number n (0 to 9) when it is poked.
QString pokeAnswer(int n);
// True for a click at x, y (canvas pixels) that lands on the owl's body.
bool pokeHits(int x, int y);
// The window's top edge for a main screen screenHeight pixels high.
int windowTop(int screenHeight);
} // namespace HangmanRules
