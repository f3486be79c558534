#pragma once
// The drill thread: each run is one drill step (judge the answer left in the typing field,
// feedback, correction, then the next word, the retry question or the verdict). Runs on a
// fiber, touches the main window directly and waits only through idleMoment.
#include "platform/coopthread.h"

#include <QString>
#include <functional>

class MainWindow;

class Thread1 : public CoopThread
{
    Q_OBJECT
public:
    explicit Thread1(QObject *parent = nullptr);
    ~Thread1() override;

    // The other accepted spelling of the word just judged; SpellOutAlt spells it out.
    QString AltWordTemp;
    // Stop mark, set by the stop path while it waits for the step to end.
    bool die = false;

    // One drill step.
    void Event_Run() override;

    void SpellOutSub();
    void SpellOutAlt();
    void WrongSound();
    void RetryQuestionSub();
    void RightSound();
    void RetryMethod();
    void RetrySpellOutSub();
    bool CompareMethod(const QString &attempt, const QString &target);
    void PreviewSub();
    void ClearCanvas();
    void AddToMasteredWords(const QString &word);
    void EndTestSound();

    // Whether caps lock is on; tests replace it (an empty function restores the real query).
    static void setCapsLockQuery(std::function<bool()> query);
    static bool capsLockOn();

private:
    MainWindow *win() const;
    // Waits of the drill, each idling with idleMoment(n).
    void waitSilence(int n);       // while speaking and the drill runs
    void waitSilenceAlways(int n); // while speaking, whatever the drill does
    void waitModal(int n);         // while a stop or quit question is open
    void waitMovie(int n);         // while the recording plays and the drill runs
    void waitMovieAlways(int n);   // while the recording plays
    void playSilence(int n);       // the short silence sound, to its end
    void pauseTicks(int k);        // k sixtieths of a second
    void say(const QString &text);
    void stopSpeechAndMovie();
    void drawBoard(const QString &text);
    // Says intro and then word u (its saying, or the teacher's recording), idling with idleMoment(n).
    void sayWordToSpell(const QString &intro, int u, int n);
    // Names the word's letters one by one onto the board, idling with idleMoment(n) between them.
    // beforeLetter(i) runs before letter i is named, afterLetter(soFar) once it has been heard.
    void spellLetters(const QString &word, int n, const std::function<void(int)> &beforeLetter,
                      const std::function<void(const QString &)> &afterLetter);
    void owlBody(int mode); // OwlMode and the owl-body timer
    // Shows the question sheet (Preview chooses the wording) and polls until it is answered.
    void askQuestion(bool preview);
    void lastAnswerJudged();
    void bookRight(int u, bool byAlternate);
    void bookWrong(int u);
    void presentNextWord();
};
