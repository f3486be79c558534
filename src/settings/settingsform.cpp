#include "settings/settingsform.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "platform/coopthread.h"
#include "shell/backwindow.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "shell/startupconfig.h"
#include "speech/speechchannel.h"
#include "speech/speechqueue.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <tuple>

namespace
{
// Every shared setting that a settings window stores, one list for taking and putting back.
auto settingsInForce()
{
    using namespace Module1;
    return std::tie(IncorrectSound, Talkative, CaseSensitive, HideDesktop, TeacherMode, TeacherPassword,
                    RequirePupilPasswords, DHistoryClearing, DTestSelecting, DNumberWords, DIntegrate, DNewPupil,
                    DPassword, SpeakLetters, NoCancelTest, DRetry, SelClassLaunch, Voice, RememberUser, bcolor,
                    DUserPrefs, IndividualAccountMode, useVoiceRecording, PreviewWordList, AutoUpdate,
                    TypeCorrection);
}
} // namespace

namespace SettingsForm
{

bool saveChosen(const std::function<void()> &store, const std::function<bool(QString *)> &save, QString *error)
{
    auto inForce = settingsInForce();
    const auto kept = std::apply([](const auto &...v) { return std::make_tuple(v...); }, inForce);
    store();
    const bool saved = save(error);
    inForce = kept;
    return saved;
}

QTabWidget *build(QDialog *dialog, const QStringList &tabs, const QRect &panel, const Control *controls,
                  int count)
{
    FormFont::setFormFont(dialog);
    auto *panelWidget = new QTabWidget(dialog);
    panelWidget->setObjectName(QStringLiteral("TabPanel1"));
    panelWidget->setGeometry(panel);
    for (const QString &tab : tabs)
        panelWidget->addTab(new QWidget(panelWidget), tab);

    // The controls lie on the window, above the panel, so the form's window coordinates hold
    // whatever the tab bar's height; the panel only says which tab's controls are shown.
    QVector<QPair<QWidget *, int>> onTabs;
    for (int i = 0; i < count; ++i) {
        const Control &spec = controls[i];
        const QString text = QString::fromUtf8(spec.text);
        QWidget *widget = nullptr;
        switch (spec.kind) {
        case Control::Check:
            widget = new QCheckBox(text, dialog);
            break;
        case Control::Button: {
            // Return stays OK's: a button that was clicked keeps the focus but never takes the
            // default over.
            auto *button = new QPushButton(text, dialog);
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case Control::Label:
        case Control::OneLineLabel:
        case Control::RightLabel: {
            auto *label = new FitLabel(text, dialog);
            label->setWordWrap(spec.kind == Control::Label);
            label->setAlignment((spec.kind == Control::RightLabel ? Qt::AlignRight : Qt::AlignLeft) |
                                (spec.kind == Control::Label ? Qt::AlignTop : Qt::AlignVCenter));
            widget = label;
            break;
        }
        case Control::Popup:
            widget = new QComboBox(dialog);
            break;
        }
        widget->setObjectName(QString::fromLatin1(spec.name));
        widget->setGeometry(spec.left, spec.top, spec.width, spec.height);
        if (spec.tab >= 0)
            onTabs.append({widget, spec.tab});
    }
    FormFont::fitBoxes(dialog);
    auto showTab = [onTabs](int current) {
        for (const auto &[widget, tab] : onTabs)
            widget->setVisible(tab == current);
    };
    QObject::connect(panelWidget, &QTabWidget::currentChanged, dialog, showTab);
    panelWidget->setCurrentIndex(0);
    showTab(0);
    return panelWidget;
}

void fillVoiceMenu(QComboBox *menu)
{
    SpeechChannel *channel = Module1::sc;
    if (!channel)
        return;
    const QString list = channel->GetVoiceList();
    if (list.isEmpty())
        return;
    const QStringList voices = list.split(u':');
    for (const QString &voice : voices) {
        menu->addItem(voice);
        if (channel->Name().compare(voice, Qt::CaseInsensitive) == 0)
            menu->setCurrentIndex(menu->count() - 1);
    }
    // A pop-up selects its first row by itself; only the voice in use may be selected.
    if (menu->currentIndex() >= 0 && menu->currentText().compare(channel->Name(), Qt::CaseInsensitive) != 0)
        menu->setCurrentIndex(-1);
}

int topFor(int screenHeight, int k)
{
    return (screenHeight - k) / 2; // whole points, truncated toward zero
}

void placeTop(QWidget *window, int k)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    WindowPlace::atTop(window, topFor(screen->geometry().height(), k), WindowPlace::mainWindow());
}

bool pickColor(QWidget *parent, QColor &color)
{
    QColorDialog picker(color, parent);
    picker.setObjectName(QStringLiteral("ColorPicker"));
    picker.setWindowTitle(QStringLiteral("Select a Color"));
    picker.setOption(QColorDialog::DontUseNativeDialog);
    // Return is OK's alone: a button that was clicked (Add to Custom Colors, Pick Screen Color)
    // keeps the focus but never takes Return over.
    QPushButton *ok = nullptr;
    if (auto *buttons = picker.findChild<QDialogButtonBox *>())
        ok = buttons->button(QDialogButtonBox::Ok);
    for (QPushButton *button : picker.findChildren<QPushButton *>())
        button->setAutoDefault(false);
    if (ok)
        ok->setDefault(true);
    if (Fibers::execModal(&picker) != QDialog::Accepted)
        return false;
    color = picker.selectedColor();
    return true;
}

void applyBackdrop(bool checked)
{
    using namespace Module1;
    if (checked) {
        HideDesktop = true;
        BackWindow *back = BackWindow::shared();
        back->setBackgroundColor(bcolor);
        // A backdrop hidden earlier in the run comes back: the box says the desktop is hidden.
        if (back->isHidden())
            back->show();
    } else if (HideDesktop) {
        HideDesktop = false;
        if (BackWindow::exists())
            BackWindow::shared()->hide();
    }
}

void silence()
{
    Module1::KillSpeechQueue();
    if (Module1::sc)
        Module1::sc->Stop();
}

void reportSaveFailure(const QString &opening, const QString &path, const QString &error, QWidget *window)
{
    SettingsUi::hooks().failure(opening + u' ' + SaveFailure::message(path, error), window);
}

} // namespace SettingsForm
