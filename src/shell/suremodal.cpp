/*
 * Asks a yes/no question in a small fixed window and leaves the answer in Module1::Sure.
 * Construction lays out and places the window. showModal() then ties it to a parent window if
 * there is one and blocks in Fibers::execModal until it closes. Both buttons store their answer
 * and call close(), and every way of closing ends in markClosed(). Two flags, m_closed and
 * m_waiting, decide who deletes the window: markClosed() when nobody waits, otherwise the end of
 * the wait.
 */
#include "shell/suremodal.h"
#include "shell/formfont.h"

#include "platform/coopthread.h"
#include "shell/module1.h"
#include "shell/windowplace.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace
{
// Empties itself when the window is destroyed, so it never dangles. Only shared() sets it; a
// window made directly with new is not found here.
QPointer<SureModal> sharedQuestion;

const int QuestionWidth = 376;
const int QuestionHeight = 110;

struct ControlSpec {
    const char *name;
    int left, top, width, height;
    const char *text;
};
// In creation order.
const ControlSpec YesSpec{"YesButton", 294, 75, 69, 20, "Yes"};
const ControlSpec NoSpec{"NoButton", 213, 75, 69, 20, "No"};
const ControlSpec LabelSpec{"label1", 71, 13, 280, 53, ""};

// Vertically centred on the main screen.
int openingTop()
{
    // A screen 1080 high with its top at 0 gives (1080 - 110) / 2 = 485.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return screen.y() + (screen.height() - QuestionHeight) / 2;
}
} // namespace

SureModal *SureModal::shared()
{
    // A closed window lives on until its deferred deletion runs, so the pointer alone is not
    // enough: m_closed keeps a finished question from being handed out again.
    if (!sharedQuestion || sharedQuestion->m_closed)
        sharedQuestion = new SureModal;
    return sharedQuestion;
}

bool SureModal::exists()
{
    return sharedQuestion && !sharedQuestion->m_closed;
}

SureModal::SureModal() : QDialog(nullptr)
{
    Layout();
    Event_Open();
}

void SureModal::Layout()
{
    setObjectName(QStringLiteral("SureModal"));
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(QuestionWidth, QuestionHeight);

    FormFont::setFormFont(this, 12);
    const QFont controlFont = FormFont::font(FormFont::Face::System, 12);

    auto place = [&](QWidget *control, const ControlSpec &spec) {
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.left, spec.top, spec.width, spec.height);
        control->setFont(controlFont);
    };

    YesButton = new QPushButton(QString::fromLatin1(YesSpec.text), this);
    place(YesButton, YesSpec);
    // An auto-default button becomes the default when it gets the focus. With this off on both,
    // Yes stays the default even while No has the focus.
    YesButton->setAutoDefault(false);
    YesButton->setDefault(true); // Return answers Yes
    connect(YesButton, &QPushButton::clicked, this, &SureModal::YesButton_Action);

    NoButton = new QPushButton(QString::fromLatin1(NoSpec.text), this);
    place(NoButton, NoSpec);
    NoButton->setAutoDefault(false);
    connect(NoButton, &QPushButton::clicked, this, &SureModal::NoButton_Action);

    label1 = new FitLabel(QString::fromLatin1(LabelSpec.text), this);
    place(label1, LabelSpec);
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps markup characters in the question's text from being read as rich text.
    label1->setTextFormat(Qt::PlainText);
    QPalette palette = label1->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label1->setPalette(palette);

    setTabOrder(YesButton, NoButton);
    YesButton->setFocus();
}

void SureModal::Event_Open()
{
    WindowPlace::centredOnScreen(this, openingTop());
}

void SureModal::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    Event_Paint(painter);
}

void SureModal::Event_Paint(QPainter &painter)
{
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    // Level with the label's top; the icon ends at x = 50, clear of the label's left edge at 71.
    painter.drawPixmap(18, 13, icon.pixmap(32, 32));
}

void SureModal::keyPressEvent(QKeyEvent *event)
{
    // No is the cancel button: Escape presses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        NoButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SureModal::YesButton_Action()
{
    Module1::Sure = true;
    close();
}

void SureModal::NoButton_Action()
{
    Module1::Sure = false;
    close();
}

void SureModal::done(int result)
{
    QDialog::done(result);
    markClosed();
}

void SureModal::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        markClosed(); // also a window closed before it was ever shown
}

// Closing ends the window; a modal wait deletes it once it has returned.
void SureModal::markClosed()
{
    // A visible window comes here twice: QDialog's close event goes through reject() to done(),
    // then closeEvent() calls again.
    if (m_closed)
        return;
    m_closed = true;
    if (!m_waiting)
        deleteLater();
}

void SureModal::showModal(QWidget *parentWindow)
{
    if (m_closed || m_waiting)
        return;
    m_waiting = true;
    if (parentWindow) {
        // Passing the flags keeps this a window of its own; setParent() without them would turn it
        // into a child widget inside the parent.
        setParent(parentWindow->window(), windowFlags());
        // Shown within a window: over that window, at the same height.
        WindowPlace::atTop(this, openingTop(), parentWindow->window());
        setWindowModality(Qt::WindowModal);
    } else {
        setWindowModality(Qt::ApplicationModal);
    }
    // Also when the asking thread is killed: nobody reads the answer, so the question goes.
    struct EndWait {
        // The parent now owns the question and may destroy it during the wait, hence the guarded
        // pointer.
        QPointer<SureModal> question;
        ~EndWait()
        {
            if (!question)
                return;
            // Cleared before close(), so that markClosed() then schedules the deletion itself.
            question->m_waiting = false;
            if (question->m_closed)
                question->deleteLater();
            else
                question->close();
        }
    } endWait{this};
    Fibers::execModal(this);
}
