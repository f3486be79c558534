#pragma once
// The running drill, hangman and the values modal windows hand back.
#include "shell/qvarray.h"

namespace Module1 {
inline QVector<int> Unique = QVector<int>(51); // drill order: test-line index per drill position
inline int NumWrds = 0;
inline int Counter = 0;
inline int Correct = 0;
inline int Incorrect = 0;
inline int RetriedCorrect = 0;
inline int RetryCounter = 0;
inline int Percentage = 0;
inline bool test = false;
// The first pass's last answer is judged and the drill not yet booked: every end of the run
// books it (with the score as it stands), else the verdict does. Set once per drill.
inline bool VerdictDue = false;
inline bool Submitted = false;
inline bool Retry = false;
inline bool SpellingOut = false;
inline bool PreviewWordsDone = false;
inline bool Preview = false;
inline bool qanswered = false;
inline bool blanksubmit = false;
inline bool waitingForModal = false;

// Hangman.
inline bool InPlay = false;
inline int stat = 0;
inline QString theWord;
inline QString theguess;
inline QString HangmanSaying;

// Dialog results.
inline bool Sure = false;
inline QString PasswordEntry;
inline QString TempPassword;
inline bool quitwindow = false;

// Chooser hand-over.
inline int Selector = 0;
inline QString ClassPupilFolSel;
inline QString TempSelTest;
inline bool ClassEdFix = false;
} // namespace Module1
