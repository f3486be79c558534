#pragma once
// The repeat-word thread: says the pending word again the way the drill presented it.
#include "platform/coopthread.h"

class Thread5 : public CoopThread
{
    Q_OBJECT
public:
    explicit Thread5(QObject *parent = nullptr);
    ~Thread5() override;

    void Event_Run() override;
};
