/*
 * Builds one shared About window on demand and destroys it when closed. The constructor lays out
 * the children from tables of label specs, then places the window and fills in the version. Clicks
 * and hovering on two of the labels arrive through an event filter on the window, which passes
 * them to small handlers that open the web page, change the cursor or speak. The menu bar reaches
 * the window by command name, and closing that way takes the same path as the close box.
 */
#include "shell/aboutwindow.h"
#include "shell/formfont.h"
#include "shell/windowplace.h"

#include "platform/updater.h"
#include "shell/module1.h"
#include "shell/resources.h"
#include "shell/waitguard.h"
#include "speech/speechchannel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUrl>

namespace
{
// Becomes null by itself when the window is deleted, so after a close shared() builds a fresh
// window instead of returning a dangling pointer.
QPointer<AboutBox> sharedAbout;

const int AboutWidth = 504;
const int AboutHeight = 200;

const char *const Rhyme =
    "my master is tobb, he programmed me in every way. He worked like all smell, so now you "
    "better learn to spell.";

// The title picture across the top; nothing when the picture is missing.
class TitleCanvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (QPixmap *picture = Resources::QVTitle()) {
            QPainter painter(this);
            painter.drawPixmap(0, 0, *picture);
        }
    }
};

enum class Style { Plain, Bold, Link };

struct LabelSpec {
    // Pointer to the AboutBox field that receives the finished label, so one table row ties the
    // layout to its named member.
    QLabel *AboutBox::*member;
    const char *name;
    int left, top, width, height;
    Qt::Alignment alignment;
    Style style;
    // Null means the host name of the maker's address is shown instead.
    const char *text;
};
} // namespace

AboutBox *AboutBox::shared()
{
    if (!sharedAbout)
        sharedAbout = new AboutBox;
    return sharedAbout;
}

bool AboutBox::exists()
{
    // Only looks; unlike shared(), it never creates the window.
    return !sharedAbout.isNull();
}

QString AboutBox::makerAddress()
{
    return Updater::configuredPage(QStringLiteral("site")).toString();
}

AboutBox::AboutBox() : QWidget(nullptr)
{
    // close() would otherwise merely hide the window, and sharedAbout would keep returning the old
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    WaitGuard::holdsNoWork(this);
    // Must run before Event_Open(), which writes into the VersionText label created here.
    Layout();
    Event_Open();
}

void AboutBox::Layout()
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quorvel"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(AboutWidth, AboutHeight);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);

    const QString address = makerAddress();
    // Host part only: scheme and path are left out of the visible text, while a click opens the
    // full address.
    const QString shownAddress = QUrl(address).host();

    // In the order the form creates them; the canvas comes between the labels.
    const LabelSpec before[] = {
        {&AboutBox::AboutText, "AboutText", 17, 150, 474, 15, Qt::AlignHCenter, Style::Plain,
         "Thanks to the teachers and pupils who tried every word, and to the makers of the free voices."},
        {&AboutBox::StaticText1, "StaticText1", 360, 120, 128, 17, Qt::AlignRight, Style::Link, nullptr},
        {&AboutBox::VersionText, "VersionText", 17, 102, 91, 16, Qt::AlignLeft, Style::Bold, ""},
        {&AboutBox::StaticText4, "StaticText4", 17, 165, 474, 15, Qt::AlignHCenter, Style::Plain,
         "Speech by eSpeak NG; built with Qt."},
        {&AboutBox::StaticText6, "StaticText6", 17, 122, 237, 18, Qt::AlignLeft, Style::Bold,
         "Quorvel spelling drills for the classroom."},
    };
    const LabelSpec after[] = {
        {&AboutBox::StaticText3, "StaticText3", 325, 102, 163, 16, Qt::AlignRight, Style::Plain,
         "Programming: the Quorvel team"},
    };

    auto makeLabel = [&](const LabelSpec &spec) {
        auto *label = new FitLabel(spec.text ? QString::fromUtf8(spec.text) : shownAddress, this);
        label->setObjectName(QString::fromLatin1(spec.name));
        label->setGeometry(spec.left, spec.top, spec.width, spec.height);
        // The table gives only the horizontal alignment; the vertical one is the same for all
        // labels.
        label->setAlignment(spec.alignment | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setFont(FormFont::font(FormFont::Face::System, 11, spec.style == Style::Bold,
                                      spec.style == Style::Link));
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText,
                         spec.style == Style::Link ? QColor(0x00, 0x00, 0xff) : Qt::black);
        label->setPalette(colours);
        // Stores the label in its field; the visibility and event filter calls further down
        // dereference these fields, so both tables must be worked through first.
        this->*spec.member = label;
    };
    for (const LabelSpec &spec : before)
        makeLabel(spec);
    Canvas2 = new TitleCanvas(this);
    Canvas2->setObjectName(QStringLiteral("Canvas2"));
    // Ends at y = 97, above the topmost labels at 102, so picture and text do not overlap.
    Canvas2->setGeometry(0, 0, 504, 97);
    for (const LabelSpec &spec : after)
        makeLabel(spec);

    // Without a web site of its own the link is not shown.
    StaticText1->setVisible(!address.isEmpty());
    StaticText1->setAttribute(Qt::WA_Hover);
    StaticText1->installEventFilter(this);
    StaticText3->installEventFilter(this);
}

void AboutBox::Event_Open()
{
    // The top edge lands 70 pixels above the centred position: on a screen 1080 high starting at y
    // = 0, (1080 - 200) / 2 - 70 = 370.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Across, over the main window.
    WindowPlace::atTop(this, screen.y() + (screen.height() - AboutHeight) / 2 - 70, WindowPlace::mainWindow());
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(QV_VERSION);
    VersionText->setText(QStringLiteral("Version ") + version);
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Leave fall through to the base class, so the label still receives them; a press
    // returns true and stops here.
    if (watched == StaticText1) {
        switch (event->type()) {
        case QEvent::Enter:
            StaticText1_MouseEnter();
            break;
        case QEvent::Leave:
            StaticText1_MouseExit();
            break;
        case QEvent::MouseButtonPress:
            StaticText1_MouseDown();
            return true;
        default:
            break;
        }
    } else if (watched == StaticText3 && event->type() == QEvent::MouseButtonPress) {
        StaticText3_MouseDown(static_cast<QMouseEvent *>(event)->modifiers());
        // Consumed with or without a modifier key; the handler decides whether anything is said.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AboutBox::StaticText1_MouseEnter()
{
    // Set on the whole window; the label has no cursor of its own and inherits it. Leaving the
    // label must therefore undo it, or the hand would stay over the rest of the window.
    setCursor(Qt::PointingHandCursor);
}

void AboutBox::StaticText1_MouseExit()
{
    unsetCursor();
}

void AboutBox::StaticText1_MouseDown()
{
    // Read afresh at each click rather than kept from Layout(), hence its own check for an empty
    // address.
    const QString address = makerAddress();
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

void AboutBox::StaticText3_MouseDown(Qt::KeyboardModifiers modifiers)
{
    // Alt stands for the Option key; window managers take Alt+click for moving windows, so
    // Ctrl+click does the same.
    if ((modifiers & (Qt::AltModifier | Qt::ControlModifier)) && Module1::sc)
        Module1::sc->Say(QString::fromLatin1(Rhyme));
}

void AboutBox::_CloseWindowMenu_Action()
{
    close();
}

void AboutBox::Event_EnableMenuItems()
{
    // The name must match the one MenuItemAction() compares with.
    MenuBar1::shared()->enable(QStringLiteral("CloseWindowMenu"));
}

bool AboutBox::MenuItemAction(const QString &name)
{
    if (name == QLatin1String("CloseWindowMenu")) {
        _CloseWindowMenu_Action();
        return true;
    }
    // Tells the caller that the command was not handled here.
    return false;
}
