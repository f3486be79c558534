#pragma once
// The auto-fill run: gives the words of the open test the sayings the same words carry in the
// master test "Everything", on a cooperative thread, with the progress window as a sheet of
// the editor.
#include "platform/coopthread.h"

class Thread4 : public CoopThread
{
    Q_OBJECT
public:
    explicit Thread4(QObject *parent = nullptr) : CoopThread(parent) {}

    // The master test's place: the Tests folder of the support folder, or in network mode of
    // the folder the "Quorvel Network" link in it leads to.
    static QString masterTestPath();

protected:
    void Event_Run() override;
};
