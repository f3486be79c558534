#include "testeditor/savechangesdialog.h"
#include "platform/coopthread.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "testeditor/testeditor.h"

#include <optional>

namespace
{
QPointer<SaveChangesDialog> g_shared;
// Someone waits for the question's answer (awaitAnswer), and what was answered.
QPointer<QEventLoop> g_answerLoop;
std::optional<bool> g_answer;

// The answer is given and done: whoever waits for it hears it.
void answered(bool goOn)
{
    g_answer = goOn;
    if (g_answerLoop)
        g_answerLoop->quit();
}

void stopSpeaking()
{
    if (Module1::sc)
        Module1::sc->Stop();
}
} // namespace

SaveChangesDialog *SaveChangesDialog::shared()
{
    if (!g_shared)
        g_shared = new SaveChangesDialog();
    return g_shared;
}

bool SaveChangesDialog::exists()
{
    return !g_shared.isNull();
}

SaveChangesDialog::SaveChangesDialog() : QDialog(TestEditor::exists() ? TestEditor::shared() : nullptr)
{
    setObjectName(QStringLiteral("SaveChangesDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Save Changes?"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(382, 115);

    FormFont::setFormFont(this);
    QueryText = new FitLabel(
        QStringLiteral("Would you like to save the changes you made to your test before closing it?"), this);
    QueryText->setObjectName(QStringLiteral("QueryText"));
    QueryText->setWordWrap(true);
    QueryText->setGeometry(72, 14, 290, 48);

    DontSaveButton = new QPushButton(QStringLiteral("Don't Save"), this);
    DontSaveButton->setObjectName(QStringLiteral("DontSaveButton"));
    DontSaveButton->setGeometry(72, 80, 90, 22);
    DontSaveButton->setAutoDefault(false);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(206, 80, 80, 22);
    CancelButton->setAutoDefault(false);
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setGeometry(292, 80, 76, 22);
    SaveButton->setDefault(true);

    connect(SaveButton, &QPushButton::clicked, this, &SaveChangesDialog::SaveButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &SaveChangesDialog::CancelButton_Action);
    connect(DontSaveButton, &QPushButton::clicked, this, &SaveChangesDialog::DontSaveButton_Action);
    Event_Open();
}

void SaveChangesDialog::Event_Open()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        WindowPlace::atTop(this, (screen->geometry().height() - height()) / 3,
                           parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow());
}

void SaveChangesDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    Event_Paint(painter);
}

void SaveChangesDialog::Event_Paint(QPainter &painter)
{
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    painter.drawPixmap(18, 14, icon.pixmap(32, 32));
}

void SaveChangesDialog::SaveButton_Action()
{
    Module1::TestWindowClose = true;
    stopSpeaking();
    done(QDialog::Accepted);
    // Save runs once the sheet is gone; a new test's Save As dialog comes after it.
    if (TestEditor::exists()) {
        TestEditor::shared()->SaveTestMethod();
        // A save that failed or was not finished keeps the editor open with its words.
        if (Module1::changed)
            Module1::TestWindowClose = false;
    }
    answered(!Module1::changed);
}

void SaveChangesDialog::CancelButton_Action()
{
    hide();
    Module1::TestWindowClose = false;
    stopSpeaking();
    done(QDialog::Rejected);
    answered(false);
}

void SaveChangesDialog::DontSaveButton_Action()
{
    Module1::TestWindowClose = true;
    // For the session's save the words stay: the session may go on.
    if (!m_forSession)
        EditorMainWindow::reloadTest();
    stopSpeaking();
    done(QDialog::Accepted);
    answered(true);
}

bool SaveChangesDialog::askForSession()
{
    const bool keptWindowClose = Module1::TestWindowClose;
    Module1::TestWindowClose = true;
    SaveChangesDialog *sheet = shared();
    sheet->m_forSession = true;
    Fibers::execModal(sheet);
    const bool goOn = Module1::TestWindowClose;
    Module1::TestWindowClose = keptWindowClose;
    return goOn;
}

void SaveChangesDialog::expectAnswer()
{
    g_answer.reset();
}

bool SaveChangesDialog::awaitAnswer()
{
    // Answered since expectAnswer (while the session manager was asked for leave to ask): that
    // answer stands.
    if (g_answer)
        return *g_answer;
    QPointer<SaveChangesDialog> sheet = g_shared;
    if (!sheet || !sheet->isVisible() || g_answerLoop)
        return false;
    QEventLoop loop;
    g_answerLoop = &loop;
    // Gone without an answer (the end of the run closed the editor under it).
    QObject::connect(sheet, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    g_answerLoop = nullptr;
    return g_answer.value_or(false);
}

void SaveChangesDialog::reject()
{
    CancelButton_Action();
}
