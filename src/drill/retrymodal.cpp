/*
 * Puts the drill's yes/no question in a single sheet and reports through shared flags instead of a
 * dialog result. shared() builds the sheet when there is none and at once places it, words it and
 * speaks the question, so the flags it reads must be set beforehand. A button stores the answer in
 * Retry, silences the speech and closes the sheet; the close then sets qanswered, which the asker
 * polls. Qt deletes the closed sheet, so the next question gets a new one with fresh wording.
 */
#include "drill/retrymodal.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "mainwindow/mainwindow.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

using namespace Module1;

namespace
{
// Becomes null when Qt deletes the closed sheet; shared() and exists() depend on that.
QPointer<RetryModal> g_shared;

enum class Kind { PushButton, Label };
// One row of the form. The name becomes the widget's object name, by which CreateControls() finds
// it again, so a change here must be made in those lookups too.
struct Control {
    Kind kind;
    const char *name;
    const char *caption;
    int left, top, width, height;
};
// The form: 376 x 116.
const Control controls[] = {
    {Kind::PushButton, "YesButton", "Yes", 276, 76, 80, 20},
    {Kind::PushButton, "NoButton", "No", 184, 76, 80, 20},
    {Kind::Label, "label1", "", 71, 13, 280, 53},
};
} // namespace

RetryModal *RetryModal::shared()
{
    if (!g_shared) {
        QWidget *parent = MainWindow::exists() ? MainWindow::shared() : nullptr;
        g_shared = new RetryModal(parent);
        g_shared->Event_Open();
    }
    return g_shared;
}

bool RetryModal::exists()
{
    return !g_shared.isNull();
}

RetryModal::RetryModal(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RetryModal"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Retry?"));
    // Window modality blocks the parent window; with no main window to be parent, the sheet blocks
    // the whole application instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(376, 116);
    CreateControls();
}

RetryModal::~RetryModal() = default;

void RetryModal::CreateControls()
{
    FormFont::setFormFont(this, 12);
    for (const Control &c : controls) {
        QWidget *widget = nullptr;
        if (c.kind == Kind::PushButton) {
            auto *button = new QPushButton(QString::fromUtf8(c.caption), this);
            widget = button;
        } else {
            auto *label = new FitLabel(QString::fromUtf8(c.caption), this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setStyleSheet(QStringLiteral("color: black;"));
            widget = label;
        }
        widget->setObjectName(QString::fromUtf8(c.name));
        widget->setGeometry(c.left, c.top, c.width, c.height);
    }
    // The members are filled by object name after the loop and used straight away, so all three
    // names must be present in the table.
    YesButton = findChild<QPushButton *>(QStringLiteral("YesButton"));
    NoButton = findChild<QPushButton *>(QStringLiteral("NoButton"));
    label1 = findChild<QLabel *>(QStringLiteral("label1"));
    // Return answers Yes. With auto-default off, No does not become the default button when it
    // takes the focus.
    YesButton->setDefault(true);
    YesButton->setAutoDefault(true);
    NoButton->setAutoDefault(false);
    setTabOrder(YesButton, NoButton);
    connect(YesButton, &QPushButton::clicked, this, [this] { YesButton_Action(); });
    connect(NoButton, &QPushButton::clicked, this, [this] { NoButton_Action(); });
}

// Runs once for each sheet, from shared() and before it is shown. The question is therefore fixed
// by the values of Preview, test and Incorrect at that moment.
void RetryModal::Event_Open()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a size of 1024 x 768 is assumed, which puts the top edge at (768 - 110) / 2
    // = 329.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Across, over the window it asks for.
    QWidget *over = parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow();
    WindowPlace::atTop(this, (area.height() - 110) / 2, over);

    // Preview is tested first, so it decides the wording even while a drill runs. With neither
    // flag set the label stays empty and nothing is said; without a speech channel the question is
    // only shown.
    if (Preview) {
        const QString question =
            QStringLiteral("Would you like to first take a look at the words you will spell?");
        if (sc)
            sc->Say(question, true, true);
        label1->setText(question);
    } else if (test) {
        if (Incorrect == 1) {
            label1->setText(QStringLiteral("Would you like to retry the word you missed for half credit?"));
            if (sc)
                sc->Say(QStringLiteral(
                            "Would you like to re-try the word you missed for a chance at a better score?"),
                        true, true);
        } else {
            label1->setText(QStringLiteral("Would you like to retry the words you missed for half credit?"));
            if (sc)
                sc->Say(QStringLiteral(
                            "Would you like to re-try the words you missed for a chance at a better score?"),
                        true, true);
        }
    }
}

void RetryModal::showSheet()
{
    show();
    raise();
    activateWindow();
}

void RetryModal::YesButton_Action()
{
    // The answer is stored before close(), because closing releases the asker, which then reads
    // Retry.
    Retry = true;
    if (sc)
        sc->Stop();
    close();
}

void RetryModal::NoButton_Action()
{
    Retry = false;
    if (sc)
        sc->Stop();
    close();
}

// Goes through the No action so that Escape also stores an answer and stops the speech, not just
// closes the sheet.
void RetryModal::reject()
{
    NoButton_Action();
}

void RetryModal::Event_Paint(QPainter &g)
{
    const QIcon note = style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    // The icon has the style's own message-box size; starting at 18, it clears the label at 71 if
    // it is no wider than 53.
    g.drawPixmap(18, 13, note.pixmap(size, size));
}

void RetryModal::Event_Close()
{
    qanswered = true;
}

void RetryModal::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter g(this);
    Event_Paint(g);
}

void RetryModal::closeEvent(QCloseEvent *event)
{
    // Any close releases the asker; only the buttons change the answer.
    if (!m_closed) {
        // A repeated close event must not set qanswered again, as by then the flag may belong to a
        // later question.
        m_closed = true;
        Event_Close();
    }
    // QDialog::closeEvent() is not called: it would call reject() on the visible sheet, and
    // reject() answers No, overwriting a Yes just given.
    event->accept();
}

#include "moc_retrymodal.cpp"
