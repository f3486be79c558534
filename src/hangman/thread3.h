#pragma once
// The owl's spoken commentary on a hangman game. The game writes a stage code into
// Module1::stat and starts one run; each run says its piece for that stage and ends. The win
// sequence (Won) runs inside the right-letter run that completed the word.
#include <QPointer>

#include "platform/coopthread.h"

class HangWin;

class Thread3 : public CoopThread
{
    Q_OBJECT
public:
    // window: the hangman window whose controls the commentary reads and draws on.
    explicit Thread3(HangWin *window, QObject *parent = nullptr);
    ~Thread3() override;

    // The win sequence; called by the window's win check on this thread.
    void Won();

protected:
    void Event_Run() override;

private:
    void rightLetter();
    void wrongLetter();
    void announce();
    void lost();
    // Says the word at the end of a game: its recording when recordings are on and one is
    // found, else "The word is " and the saying. plainWait: after "The word is " poll for
    // silence without the further pause.
    void sayTheWord(bool plainWait);

    QPointer<HangWin> m_window;
};
