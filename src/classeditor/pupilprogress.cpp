/*
 * Keeps at most one visible sheet with a progress bar up while pupil files are saved, reached
 * through a pointer that empties itself when the dialog is destroyed. shared() replaces a sheet
 * that is gone or hidden, then places and shows the new one without blocking. While the working
 * flag is set, both Escape and a close request are refused, so finish() is the way to take the
 * sheet down.
 */
#include "classeditor/pupilprogress.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"
#include "shell/waitguard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>

namespace
{
QPointer<PupilProgress> g_shared;
}

PupilProgress *PupilProgress::shared(QWidget *parent)
{
    // A hidden sheet counts as closed even if Qt has not deleted it yet; deleting a null pointer
    // here does nothing.
    if (!g_shared || !g_shared->isVisible()) {
        delete g_shared.data();
        g_shared = new PupilProgress(parent);
        g_shared->Event_Open();
        g_shared->show();
    }
    return g_shared;
}

bool PupilProgress::exists()
{
    return g_shared && g_shared->isVisible();
}

PupilProgress::PupilProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PupilProgress"));
    // The save's own sheet: the pointer stays busy over it while the save waits.
    WaitGuard::ownWindow(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Saving Pupil Files…"));
    setFixedSize(FormWidth, FormHeight);
    setWindowModality(Qt::WindowModal); // a sheet of the class editor
    FormFont::setFormFont(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(13, 25, 286, 15);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}

void PupilProgress::Event_Open()
{
    // On a screen 1080 high the top edge is (1080 - 279) / 2 = 400. Without a primary screen the
    // sheet is not placed here.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, topEdgeFor(screen->geometry().height()),
                           parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow());
}

void PupilProgress::finish()
{
    // The flag goes down first, because closeEvent() ignores the close while it is set.
    m_working = false;
    close();
}

void PupilProgress::done(int result)
{
    if (m_working)
        return; // Escape
    QDialog::done(result);
}

void PupilProgress::closeEvent(QCloseEvent *event)
{
    if (m_working) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
