// Times spell checking of a saying of 125 characters, the most the test editor's saying field
// takes: finding its words and looking each up in both dictionaries, which is what the field's
// highlighter does on every change; the suggestions the context menu asks for; and the
// dictionaries' loading, which the first opening of the editor in a run pays. Usage: bench_spelling [runs].
// Prints one report line per figure (see benchkit.h).
#include <QCoreApplication>

#include "benchkit.h"
#include "platform/spellchecker.h"

namespace
{
// 125 characters: ordinary words, both spellings, an apostrophe, a hyphen, a number and three
// misspelled words.
const QString kSaying = QStringLiteral("The colour of the sky isn't the color of the sea; a well-known "
                                       "story tells of 3 girls who recieved a wurd from thier mothers.");

int misspelled(const SpellChecker &checker)
{
    int count = 0;
    for (const SpellChecker::Span &s : SpellChecker::words(kSaying))
        count += checker.isCorrect(kSaying.mid(s.start, s.length)) ? 0 : 1;
    return count;
}
} // namespace

int main(int argc, char *argv[])
{
    const int runs = BenchKit::runsFrom(argc, argv);
    const BenchKit::Home home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    if (kSaying.size() != 125) {
        std::fprintf(stderr, "the saying holds %lld characters, not 125\n", qlonglong(kSaying.size()));
        return 1;
    }

    // The dictionaries are loaded once a run, by the first checker.
    QElapsedTimer loadClock;
    loadClock.start();
    auto checker = std::make_unique<SpellChecker>(SpellChecker::dictionaryFolder(), QString());
    const std::vector<double> loads = {BenchKit::elapsedMs(loadClock)};
    if (!checker->available()) {
        std::fprintf(stderr, "no dictionary in %s\n", qPrintable(SpellChecker::dictionaryFolder()));
        return 1;
    }
    if (misspelled(*checker) != 3) {
        std::fprintf(stderr, "expected 3 misspelled words, found %d\n", misspelled(*checker));
        return 1;
    }
    // One check takes microseconds: time batches of 100 and report the time of one.
    std::vector<double> checks;
    int sink = 0;
    for (int i = 0; i < 20 * runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < 100; ++k)
            sink += misspelled(*checker);
        checks.push_back(BenchKit::elapsedMs(clock) / 100);
    }
    std::vector<double> suggestions;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        sink += int(checker->suggestions(QStringLiteral("recieved")).size());
        suggestions.push_back(BenchKit::elapsedMs(clock));
    }
    std::fprintf(stderr, "checked %d misspellings\n", sink);
    BenchKit::report("saying of 125 characters spell-checked (ms)", checks, "target 1 ms", 3);
    BenchKit::report("  suggestions for one word (ms)", suggestions, "-", 1);
    BenchKit::report("  both dictionaries loaded (ms, 1 run)", loads, "-", 1);
    return 0;
}
