// A pupil added in the class editor: its file is written at once with the default contents,
// so it stays even when the class editor is cancelled.
#include "classeditor/pupilgroupswindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

#include "classeditor/newpupilnoclass.h"
#include "mainwindow/pupilfile.h"
#include "platform/coopthread.h"
#include "platform/textfile.h"
#include "selection/namedialog.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"

void PupilGroupsWindow::NewPupilButton_Action()
{
    NewPupilMethod();
}

void PupilGroupsWindow::NewPupilMethod()
{
    using namespace Module1;
    if (m_saving)
        return; // the class is being written
    QPointer<PupilGroupsWindow> self(this);
    TempPassword.clear();
    Fibers::execModal(NewPupilNoClass::shared(this));
    const QString name = TempPassword;
    TempPassword.clear();
    // The dialog refused every name these rules refuse; none of them is ever written.
    if (!self || !NameChecks::problem(name, PupilFileFormat::Extension).isEmpty())
        return;

    const QString fileName = name + PupilFileFormat::Extension;
    const QString file = QDir(ClassPupilFolSel).filePath(fileName);
    const QString password = ClassRoster::newPupilPassword();
    // A pupil whose file could not be made gets no row: the roster holds only pupils on disk.
    QString error;
    if (!TextFile::writeLines(file, ClassRoster::newPupilLines(password), QStringLiteral("\r"), &error)) {
        QApplication::beep();
        MessageDialog1 *box = MessageDialog1::toWaitOn(this);
        box->StaticText1->setText(saveFailureMessage({fileName}, ClassRoster::saveFailureCause(file, error)));
        box->showModal();
        return;
    }
    if (!self)
        return;
    PupilListBox->addItem(name);
    const int n = PupilListBox->count();
    ReDimMethod(n);
    ClassAsRead[n] = ClassRoster::newPupilEntry(file, password);
    setEntry(n, ClassAsRead.at(n));
    PupilListBox->setCurrentRow(n - 1, QItemSelectionModel::ClearAndSelect);
}
