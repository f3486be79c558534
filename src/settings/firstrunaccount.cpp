/*
 * Asks where pupil histories are to be kept and leaves the answer in Module1. shared() keeps one
 * dialog at a time and returns it without showing it; its constructor builds the controls from a
 * table and then places the window. OK stores the choice and accepts, after which the dialog
 * deletes itself and the shared pointer empties, so a later shared() builds a new one. The answer
 * must therefore be read from Module1, not from the radio buttons.
 */
#include "settings/firstrunaccount.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "shell/module1.h"
#include "shell/startupconfig.h"
#include "shell/waitguard.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace
{
QPointer<FirstRunAccount> &instance()
{
    // Created on the first call, so it does not depend on the order in which static objects are
    // set up.
    static QPointer<FirstRunAccount> dialog;
    return dialog;
}
} // namespace

FirstRunAccount *FirstRunAccount::shared()
{
    if (!instance()) {
        // The hook may be unset; the dialog then has no parent.
        QWidget *parent = SettingsUi::hooks().mainWindow ? SettingsUi::hooks().mainWindow() : nullptr;
        instance() = new FirstRunAccount(parent);
    }
    return instance();
}

bool FirstRunAccount::exists()
{
    return !instance().isNull();
}

FirstRunAccount::FirstRunAccount(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstRunAccount"));
    // Asked by the configuration's reading, which a network setup's run does while it waits.
    WaitGuard::ownQuestion(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorvel: First Run"));
    // Window modality blocks only a dialog's parent windows, so without a parent the whole
    // application is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(440, 232);
    CreateControls();
    Event_Open();
}

FirstRunAccount::~FirstRunAccount() = default;

void FirstRunAccount::CreateControls()
{
    FormFont::setFormFont(this);
    struct Row {
        const char *name;
        enum { Label, Radio, Button } kind;
        const char *text;
        int left, top, width, height;
        int pixelSize = 0; // 0: the system size
    };
    // The hints under the choices: the small size in which their text fits its two lines.
    constexpr int kHintSize = 11;
    static const Row rows[] = {
        {"StaticText1", Row::Label,
         "Would you like one history per user account or would you like to store all pupil files in one "
         "place?",
         20, 14, 357, 33},
        {"IAccount", Row::Radio, "Use my user account to store history", 44, 54, 304, 20},
        {"StaticText3", Row::Label,
         "To store Tests and Preferences on the network, select Create Network… from the File menu.", 66, 78,
         260, 29, kHintSize},
        {"MPupil", Row::Radio, "Keep multiple pupil files in one place", 44, 110, 304, 20},
        {"StaticText4", Row::Label,
         "To store Pupils, Tests and Preferences on the network, select Create Network… from the File menu.",
         66, 135, 295, 27, kHintSize},
        {"StaticText2", Row::Label, "Account Mode can be changed again in the Preferences", 20, 174, 341, 22},
        {"OKButton", Row::Button, "OK", 357, 195, 69, 20},
    };
    // A button group is exclusive by default: checking one choice clears the other.
    auto *group = new QButtonGroup(this);
    for (const Row &row : rows) {
        QWidget *w = nullptr;
        const QString text = QString::fromUtf8(row.text);
        switch (row.kind) {
        case Row::Label: {
            auto *label = new FitLabel(text, this);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (row.pixelSize > 0)
                FormFont::setSize(label, row.pixelSize);
            w = label;
            break;
        }
        case Row::Radio: {
            auto *radio = new QRadioButton(text, this);
            group->addButton(radio);
            w = radio;
            break;
        }
        case Row::Button:
            w = new QPushButton(text, this);
            break;
        }
        w->setObjectName(QString::fromLatin1(row.name));
        w->setGeometry(row.left, row.top, row.width, row.height);
    }
    // The names in the table are the look-up keys. A row renamed there alone leaves its pointer
    // null, and IAccount and OKButton are used just below.
    StaticText1 = findChild<QLabel *>(QStringLiteral("StaticText1"));
    IAccount = findChild<QRadioButton *>(QStringLiteral("IAccount"));
    StaticText3 = findChild<QLabel *>(QStringLiteral("StaticText3"));
    MPupil = findChild<QRadioButton *>(QStringLiteral("MPupil"));
    StaticText4 = findChild<QLabel *>(QStringLiteral("StaticText4"));
    StaticText2 = findChild<QLabel *>(QStringLiteral("StaticText2"));
    OKButton = findChild<QPushButton *>(QStringLiteral("OKButton"));
    FormFont::fitLabels(this);
    FormFont::fitBoxes(this);

    IAccount->setChecked(true);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &FirstRunAccount::OKButton_Action);
}

void FirstRunAccount::Event_Open()
{
    WindowPlace::besideOwner(this, parentWidget() ? parentWidget()->window() : WindowPlace::mainWindow(),
                             QPoint(95, 5));
}

void FirstRunAccount::OKButton_Action()
{
    // Only the account choice writes the flag; with MPupil it keeps the value it had. It is set
    // before accept(), so it is ready when the dialog reports that it has finished.
    if (IAccount->isChecked())
        Module1::IndividualAccountMode = true;
    accept();
}

// Escape and the close box both end up here. As the dialog stays visible, QDialog ignores the
// close event, so it is not deleted either. accept() does not pass through this method.
void FirstRunAccount::reject()
{
    // OK is the only way out.
}
