#include "shell/messagedialog.h"
#include "shell/formfont.h"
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

const int BoxWidth = 376;
const int BoxHeight = 142;

// The window the user is looking at: the active one, else the front one of the program's.
QWidget *frontWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != sharedBox && !MessageDialog1::followsNot(w))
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

MessageDialog1 *MessageDialog1::shared()
{
    if (!sharedBox || sharedBox->m_closed) {
        QWidget *front = frontWindow();
        sharedBox = new MessageDialog1(ownerFor(front));
        // It belongs to the window the user is looking at, so a question there does not block it.
        if (front)
            Platform::setTransientFor(sharedBox, front);
        sharedBox->show();
        sharedBox->raise();
        sharedBox->activateWindow();
        // A box nobody waits on stays above the windows opened after it.
        qApp->installEventFilter(sharedBox);
    }
    return sharedBox;
}

bool MessageDialog1::keepAbove(QWidget *window)
{
    if (!exists() || !window || window == sharedBox || !sharedBox->isVisible() || sharedBox->m_waiting)
        return false;
    // Qt's side only: for the window manager the box stays above the whole program.
    window->winId();
    sharedBox->windowHandle()->setTransientParent(window->windowHandle());
    sharedBox->raise();
    sharedBox->activateWindow();
    return true;
}

bool MessageDialog1::followsNot(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SplashScreen ||
           window->objectName() == QLatin1String("BackWindow");
}

bool MessageDialog1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() && !m_waiting && !m_closed) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && !followsNot(window))
            followOnceMapped(window);
    }
    return QDialog::eventFilter(watched, event);
}

// The window manager takes a window as a parent only once it manages it: wait until it is on screen.
void MessageDialog1::followOnceMapped(QWidget *window)
{
    QPointer<QWidget> opened(window);
    QPointer<MessageDialog1> self(this);
    auto tries = std::make_shared<int>(0);
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [poll, opened, self, tries] {
        const bool gone = !opened || !opened->isVisible() || !self || self->m_closed || self->m_waiting;
        if (!gone && !(opened->windowHandle() && opened->windowHandle()->isExposed()) && ++*tries < 250)
            return;
        poll->stop();
        poll->deleteLater();
        if (gone)
            return;
        // A question that waits and blocks the box must be answered first: it goes above the box.
        if (opened->windowModality() == Qt::ApplicationModal) {
            Platform::keepAboveProgram(opened);
            opened->raise();
        } else {
            keepAbove(opened);
        }
    });
    poll->start();
}

bool MessageDialog1::exists()
{
    return sharedBox && !sharedBox->m_closed;
}

MessageDialog1::MessageDialog1(QWidget *owner) : QDialog(nullptr), m_owner(owner)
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

void MessageDialog1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Above every window of the program, whichever is clicked or shown later. Qt tells the window
    // manager its own parent when it maps the box, just after this.
    QTimer::singleShot(0, this, [this] { Platform::keepAboveProgram(this); });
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
    // Over a notice that waits for its OK, so it is in front of it from the moment it is shown;
    // otherwise over the main window.
    QWidget *notice = MessageDialog1::exists() ? MessageDialog1::shared() : nullptr;
    QWidget *owner = notice && notice->isVisible() ? notice : WindowPlace::mainWindow();
    QPointer<QMessageBox> alert = new QMessageBox(owner);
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
    if (QWidget *main = WindowPlace::mainWindow())
        WindowPlace::centredOver(alert, main);
    Fibers::execModal(alert);
    if (alert)
        alert->deleteLater();
}
