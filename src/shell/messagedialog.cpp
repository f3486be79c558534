#include "shell/messagedialog.h"
#include "shell/waitguard.h"
#include "shell/formfont.h"
#include "shell/module1_flags.h"
#include "shell/windowmodel.h"
#include "shell/windowplace.h"

#include "platform/coopthread.h"
#include "platform/windowstack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace
{
QPointer<MessageDialog1> sharedBox;
int unattended = 0; // Unattended scopes held

const int BoxWidth = 376;
const int BoxHeight = 142;

// The window the user is looking at: the active one, else the front one of the program's.
QWidget *frontWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != sharedBox && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
            && w->windowType() != Qt::Desktop && w->objectName() != QLatin1String("BackWindow"))
            shown << w;
    }
    const QList<QWidget *> stacked = Platform::windowsFrontToBack(shown);
    if (!stacked.isEmpty())
        return stacked.first();
    QWidget *main = WindowPlace::mainWindow();
    return main && main->isVisible() ? main : nullptr;
}

// The window a box belongs to: an editor for what is asked over it, else the main window.
QWidget *ownerFor(QWidget *front)
{
    for (QWidget *w = front; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w->objectName() == QLatin1String("TestEditor") || w->objectName() == QLatin1String("PupilGroupsWindow"))
            return w;
    }
    return WindowPlace::mainWindow();
}
} // namespace

MessageDialog1 *MessageDialog1::shared(QWidget *owner)
{
    if (!exists()) {
        toWaitOn(owner);
        sharedBox->show();
        sharedBox->raise();
        sharedBox->activateWindow();
    }
    return sharedBox;
}

MessageDialog1 *MessageDialog1::toWaitOn(QWidget *owner)
{
    if (!exists()) {
        // It belongs to the window it was asked from, and stands over it wherever it was moved;
        // else to the window the user is looking at.
        QWidget *front = owner ? owner : frontWindow();
        sharedBox = new MessageDialog1(owner ? owner->window() : ownerFor(front));
        WindowModel::adopt(sharedBox, WindowModel::Role::Notice, front);
    }
    return sharedBox;
}

bool MessageDialog1::exists()
{
    return sharedBox && !sharedBox->m_closed;
}

MessageDialog1::MessageDialog1(QWidget *owner) : QDialog(nullptr), m_owner(owner)
{
    // Shown by work under way, it is that work's notice: the user's to answer.
    WaitGuard::ownQuestion(this);
    Layout();
    Event_Open();
}

void MessageDialog1::Layout()
{
    setObjectName(QStringLiteral("MessageDialog1"));
    setWindowTitle(QStringLiteral("Message"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(BoxWidth, BoxHeight);

    // Created in tab order: the button takes the focus, the label never does.
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(276, 105, 80, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &MessageDialog1::PushButton1_Action);

    FormFont::setFormFont(this);
    StaticText1 = new FitLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(71, 13, 280, 80);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setTextFormat(Qt::PlainText);
    QPalette palette = StaticText1->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(palette);

    PushButton1->setFocus();
}

void MessageDialog1::Event_Open()
{
    // Vertically centred on the main screen; across, over the window it speaks for.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WindowPlace::atTop(this, screen.y() + (screen.height() - BoxHeight) / 2, m_owner);
}

void MessageDialog1::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    Event_Paint(painter);
}

void MessageDialog1::Event_Paint(QPainter &painter)
{
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
    painter.drawPixmap(18, 13, icon.pixmap(32, 32));
}

void MessageDialog1::keyPressEvent(QKeyEvent *event)
{
    // The box has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageDialog1::PushButton1_Action()
{
    close();
}

void MessageDialog1::done(int result)
{
    QDialog::done(result);
    markClosed();
}

void MessageDialog1::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        markClosed(); // also a window closed before it was ever shown
}

// Closing ends the window; a modal wait deletes it once it has returned.
void MessageDialog1::markClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_waiting)
        deleteLater();
}

MessageDialog1::Unattended::Unattended()
{
    ++unattended;
}

MessageDialog1::Unattended::~Unattended()
{
    --unattended;
}

int MessageDialog1::showModal()
{
    QPointer<MessageDialog1> self(this);
    if (m_closed)
        return QDialog::Accepted;
    if (Module1::EndingQuietly) {
        // Nobody is there to press OK: whoever waits on this box goes on.
        close();
        return QDialog::Accepted;
    }
    if (unattended > 0) {
        if (!isVisible()) {
            show();
            raise();
        }
        return QDialog::Accepted;
    }
    if (m_waiting) {
        // Someone already waits on this box: wait for the same OK.
        Fibers::waitUntil([&] { return !self || self->m_closed; });
        return QDialog::Accepted;
    }
    m_waiting = true;
    // A box shown without waiting becomes modal only when shown again.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    // Also when the waiting thread is killed: nobody waits any more, so the box goes.
    struct EndWait {
        QPointer<MessageDialog1> box;
        ~EndWait()
        {
            if (!box)
                return;
            box->m_waiting = false;
            if (box->m_closed)
                box->deleteLater();
            else
                box->close();
        }
    } endWait{self};
    return Fibers::execModal(this);
}

void Module1::Alert(const QString &message, const QString &explanation, int icon, bool beep)
{
    // It belongs to the main window whatever window had the keyboard; it blocks every window, a
    // notice too, so it is answered first.
    QWidget *owner = WindowModel::mainOwner();
    QPointer<QMessageBox> alert = new QMessageBox(owner);
    alert->setObjectName(QStringLiteral("Alert"));
    WaitGuard::ownQuestion(alert);
    QPushButton *ok = alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    if (explanation.length() > 0)
        alert->setInformativeText(explanation);
    if (beep)
        QApplication::beep();
    switch (icon) {
    case 0:
        alert->setIcon(QMessageBox::Information);
        break;
    case 1:
        alert->setIcon(QMessageBox::Warning);
        break;
    case 2:
        alert->setIcon(QMessageBox::Critical);
        break;
    default:
        alert->setIcon(QMessageBox::NoIcon);
        break;
    }
    alert->setText(message);
    alert->setWindowModality(Qt::ApplicationModal);
    if (owner)
        WindowPlace::centredOver(alert, owner);
    Fibers::execModal(alert);
    if (alert)
        alert->deleteLater();
}
