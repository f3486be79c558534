// Judging an answer and recording mastered words.
#include "drill/drilltexts.h"
#include "drill/thread1.h"
#include "shell/module1.h"

bool Thread1::CompareMethod(const QString &attempt, const QString &target)
{
    if (!Module1::test) {
        // The drill has been stopped: nothing is judged, the owl falls silent.
        stopSpeechAndMovie();
        return false;
    }
    return DrillRules::spellingMatches(attempt, target, Module1::CaseSensitive);
}

void Thread1::AddToMasteredWords(const QString &word)
{
    DrillRules::addMastered(Module1::MasteredWords, word);
}
