// The test editor's way to the main window, apart so that the editor's own code needs no
// drill screen.
#include "testeditor/testeditor.h"

#include <QLabel>

#include "mainwindow/mainwindow.h"

void EditorMainWindow::hide()
{
    MainWindow::shared()->hide();
}

void EditorMainWindow::show()
{
    MainWindow::shared()->show();
}

void EditorMainWindow::reloadTest()
{
    MainWindow::shared()->ParseLoadTest();
}

void EditorMainWindow::importTest(QWidget *owner)
{
    MainWindow::shared()->ImportTestTextMethod(owner);
}

void EditorMainWindow::clearTestLabels()
{
    MainWindow::shared()->LoadTestLabel->clear();
    MainWindow::shared()->CategoryLabel->clear();
}
