#pragma once
// What the preferences and pupil-options windows share: their forms (one table of controls,
// placed in window coordinates, also on the tabs), the voice pop-up, the colour picker, the
// backdrop step of OK and the window placement.
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QDialog;
class QTabWidget;
class QWidget;

namespace SettingsForm
{
// One control of a settings window's form. Coordinates are the window's, also on a tab.
struct Control {
    const char *name;
    enum Kind { Check, Button, Label, OneLineLabel, RightLabel, Popup } kind;
    const char *text;
    int tab; // -1: on the window itself; else the tab panel's page it is shown on
    int left, top, width, height;
};

// The form's control of that name.
template <typename T> T *find(QObject *form, const char *name)
{
    return form->findChild<T *>(QString::fromLatin1(name));
}

// Builds the tab panel (tabs in order; the first is shown) and every control of the table on
// dialog, each under its name. A tab's controls show only while their tab is the current one.
QTabWidget *build(QDialog *dialog, const QStringList &tabs, const QRect &panel, const Control *controls,
                  int count);

// Fills the voice pop-up with the installed voices in the speech service's order and selects
// the row of the voice the speech object speaks with (the last equal row, ignoring case).
void fillVoiceMenu(QComboBox *menu);

// Top edge (main screen height - k) / 2, the fraction dropped; the left edge stays.
void placeTop(QWidget *window, int k);
int topFor(int screenHeight, int k);

// The standard colour picker with the prompt "Select a Color", starting from color; a confirmed
// colour replaces it. True when the user confirmed.
bool pickColor(QWidget *parent, QColor &color);

// OK's backdrop step: checked, the backdrop shows in bcolor (made on first use); unchecked while
// it was on, the backdrop is hidden.
void applyBackdrop(bool checked);

// Silences speech: the queue is emptied and the sentence being spoken cut off.
void silence();

// Writes a settings file from a window's values before any of them is in force: store() puts the
// window's values into the shared settings, save() writes the file from them, and every setting
// then goes back to what it was, whether the write worked or not. A window whose save fails
// stays open, and may still be cancelled: until its OK has written the file, the settings in
// force (which a pupil's save and any end of the program write) are not its values.
bool saveChosen(const std::function<void()> &store, const std::function<bool(QString *)> &save,
                QString *error);

// Beeps and says that the settings file at path could not be written and why (error: what the
// writer said), after opening ("Unable to save preferences."), modal over window, the one whose
// command failed; returns once that is answered.
void reportSaveFailure(const QString &opening, const QString &path, const QString &error, QWidget *window);
} // namespace SettingsForm
