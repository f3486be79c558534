#pragma once
// The class editor's new-pupil dialog: a name that no item of the class folder bears (also not
// with ".qvp" added). The editor makes the pupil from the accepted name (Module1::TempPassword).
#include "selection/namedialog.h"

class NewPupilNoClass : public NameDialog
{
    Q_OBJECT
public:
    // The open dialog, or a new one over parent. The caller shows it modally (Fibers::execModal).
    static NewPupilNoClass *shared(QWidget *parent = nullptr);
    static bool exists();

    static constexpr int MaxNameLength = 100;

    void Event_Open();

protected:
    QString folder() const override;
    QString extension() const override;

private:
    explicit NewPupilNoClass(QWidget *parent);
};
