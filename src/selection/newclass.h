#pragma once
// The new-class dialog: a class name that no item of the Pupils folder bears. The chooser makes
// the folder from the accepted name (Module1::TempPassword). It opens over the chooser.
#include "selection/namedialog.h"

class NewClass : public NameDialog
{
    Q_OBJECT
public:
    // The open dialog, or a new one. The caller shows it modally (Fibers::execModal).
    static NewClass *shared();
    static bool exists();

    void Event_Open();

protected:
    QString folder() const override;

private:
    explicit NewClass(QWidget *owner);
};
