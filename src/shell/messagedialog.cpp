#include "shell/messagedialog.h"
#include "shell/formfont.h"

#include "platform/coopthread.h"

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
#include <QWindow>

namespace
{
QPointer<MessageDialog1> sharedBox;

const int BoxWidth = 376;
const int BoxHeight = 142;
} // namespace

MessageDialog1 *MessageDialog1::shared()
{
    if (!sharedBox || sharedBox->m_closed) {
        sharedBox = new MessageDialog1;
        // Above the window the user is looking at, also when that window is raised again.
        if (QWidget *front = QApplication::activeWindow()) {
            sharedBox->winId();
            front->winId();
            sharedBox->windowHandle()->setTransientParent(front->windowHandle());
        }
        sharedBox->show();
    }
    return sharedBox;
}

bool MessageDialog1::keepAbove(QWidget *window)
{
    if (!exists() || !window || !sharedBox->isVisible() || sharedBox->m_waiting)
        return false;
    window->winId();
    sharedBox->windowHandle()->setTransientParent(window->windowHandle());
    sharedBox->raise();
    sharedBox->activateWindow();
    return true;
}

bool MessageDialog1::exists()
{
    return sharedBox && !sharedBox->m_closed;
}

MessageDialog1::MessageDialog1() : QDialog(nullptr)
{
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
    // Vertically centred on the main screen; across, where a dialog normally goes.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - BoxWidth) / 2, screen.y() + (screen.height() - BoxHeight) / 2);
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

int MessageDialog1::showModal()
{
    QPointer<MessageDialog1> self(this);
    if (m_closed)
        return QDialog::Accepted;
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
    QPointer<QMessageBox> alert = new QMessageBox;
    alert->setObjectName(QStringLiteral("Alert"));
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
    Fibers::execModal(alert);
    if (alert)
        alert->deleteLater();
}
