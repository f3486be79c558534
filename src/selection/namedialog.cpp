/*
 * Decides whether a typed name can become a file or folder, and runs the base dialog that asks for
 * one. Each change of the text passes through the quick test longEnough(), which switches OK on or
 * off; OK then runs the full test and compares the name with what lies in folder(), which a
 * subclass supplies. An accepted name is left in Module1::TempPassword before the dialog ends, and
 * Cancel empties that variable. Every ending goes through done(), which acts once and schedules
 * the dialog's deletion, so nobody may keep a plain pointer to it afterwards.
 */
#include "selection/namedialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "shell/datafolders.h"
#include "shell/formfont.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/textutils.h"

const QString NameChecks::UnusableNameMessage = QStringLiteral(
    "That name cannot be used. Please choose a name without \"/\" or control characters that is not "
    "\".\" or \"..\".");

const QString NameChecks::LeadingDotMessage =
    QStringLiteral("That name cannot be used. A name may not begin with \".\".");

const QString NameChecks::EmptyNameMessage =
    QStringLiteral("That name cannot be used. A name may not be empty or made only of blanks.");

const QString NameChecks::TooLongNameMessage =
    QStringLiteral("That name cannot be used. It is too long: please choose a shorter name.");

namespace
{
// Letters and signs that draw nothing although they are neither blanks nor format characters.
bool blankLooking(char32_t c)
{
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x2800 ||
           c == 0x3164 || c == 0xFFA0 || (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool shows(char32_t c)
{
    // Must come before the switch: by category U+2800 is a symbol and U+3164 a letter, so the
    // default branch would count both as visible.
    if (QChar::isSpace(c) || blankLooking(c))
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

// Characters a name may not hold: they cannot be typed and are not seen, yet one of them (a
// direction override) can turn the rest of a name around.
bool hiddenCharacter(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Other_Surrogate;
}
} // namespace

bool NameChecks::hasVisible(const QString &name)
{
    // Whole code points are needed: in UTF-16 a character beyond U+FFFF is two surrogates, and
    // shows() would refuse each half. An empty name has no characters, so any_of gives false.
    const QList<uint> characters = name.toUcs4();
    return std::any_of(characters.begin(), characters.end(), [](uint c) { return shows(char32_t(c)); });
}

namespace
{
// Returns the message of the first rule the name breaks, or empty text when it breaks none. The
// order decides which message is seen: a name of blanks is reported as empty before any other rule
// is tried.
QString check(const QString &name, const QString &extension, int maxBytes)
{
    using namespace NameChecks;
    if (!hasVisible(name))
        return EmptyNameMessage;
    // A pasted name passes no key filter: the whole name must stay inside its folder.
    if (!DataFolders::isSafeName(name) || (!extension.isEmpty() && !DataFolders::isSafeName(name + extension)))
        return UnusableNameMessage;
    const QList<uint> characters = name.toUcs4();
    if (std::any_of(characters.begin(), characters.end(), [](uint c) { return hiddenCharacter(char32_t(c)); }))
        return UnusableNameMessage;
    if (name.startsWith(u'.')) // a hidden item: no list would show it
        return LeadingDotMessage;
    // Counted in bytes of UTF-8, not characters: 128 times "é" fits a field limited to 128
    // characters but takes 256 bytes, one more than MaxNameBytes.
    if ((name + extension).toUtf8().size() > maxBytes)
        return TooLongNameMessage;
    return QString();
}
} // namespace

QString NameChecks::problem(const QString &name, const QString &extension)
{
    // No extension means a folder and the larger limit, so a file name without one has to go
    // through fileNameProblem() instead.
    return check(name, extension, extension.isEmpty() ? MaxNameBytes : MaxFileNameBytes);
}

QString NameChecks::fileNameProblem(const QString &fileName, const QString &extension)
{
    // Split so that the rules see the bare name: "Week1.TXT" with ".txt" is checked as "Week1"
    // plus ".TXT", the extension in the letter case it was typed in. A name with another ending is
    // checked whole, still under the limit for files.
    if (!extension.isEmpty() && fileName.endsWith(extension, Qt::CaseInsensitive))
        return check(fileName.left(fileName.size() - extension.size()), fileName.right(extension.size()),
                     MaxFileNameBytes);
    return check(fileName, QString(), MaxFileNameBytes);
}

bool NameChecks::longEnough(const QString &name)
{
    // Both halves are needed: two blanks have the length but nothing visible, and "a" is visible
    // but too short. "a " passes.
    return name.size() >= 2 && hasVisible(name);
}

// Only tells the user; the dialog passed in stays open, and callers return so that the name can be
// corrected.
void NameChecks::refuse(const QString &message, QWidget *over)
{
    QApplication::beep();
    // Belongs to the dialog whose name it refuses, and stands across over it.
    MessageDialog1 *box = MessageDialog1::toWaitOn(over);
    box->StaticText1->setText(message);
    box->showModal();
}

NameDialog::NameDialog(QWidget *parent, const Form &form) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(form.objectName));
    setWindowTitle(QString::fromLatin1(form.title));
    setFixedSize(FormWidth, FormHeight);
    setModal(true); // a movable modal dialog: application-modal
    FormFont::setFormFont(this);
    const QFont controlFont = FormFont::font(FormFont::Face::System, form.pointSize);
    // Gives the control its object name, place and font in one step. Sizes are fixed, so a new
    // control needs room inside FormWidth and FormHeight.
    auto place = [&](QWidget *control, const char *name, int left, int top, int width, int height) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(left, top, width, height);
        control->setFont(controlFont);
    };
    StaticText3 = new FitLabel(QString::fromLatin1(form.label), this);
    place(StaticText3, "StaticText3", 12, 5, 216, 22);
    NameEditField = new QLineEdit(this);
    place(NameEditField, "NameEditField", 12, 29, 286, 22);
    NameEditField->setMaxLength(form.maxLength);
    Module1::FilterUserEntry(NameEditField);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    place(CancelButton, "CancelButton", form.cancelLeft, 68, 69, 20);
    // Push buttons in a QDialog are auto-default by nature, and one that has the focus takes over
    // Return. Switching that off for both keeps Return on OK.
    CancelButton->setAutoDefault(false);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    place(OKButton, "OKButton", form.okLeft, 68, 69, 20);
    OKButton->setAutoDefault(false);
    OKButton->setDefault(true);
    // Needed by hand, because the field starts empty and textChanged has not fired yet.
    OKButton->setEnabled(false);

    connect(NameEditField, &QLineEdit::textChanged, this, &NameDialog::NameEditField_TextChange);
    connect(OKButton, &QPushButton::clicked, this, &NameDialog::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &NameDialog::CancelButton_Action);
    NameEditField->setFocus();
}

bool NameDialog::NameEditField_KeyDown(const QString &key)
{
    return Module1::ValidateUserEntry(key);
}

void NameDialog::NameEditField_TextChange()
{
    OKButton->setEnabled(NameChecks::longEnough(NameEditField->text()));
}

void NameDialog::OKButton_Action()
{
    // Return reaches the default button only while it is enabled; a click cannot reach it at all.
    if (!OKButton->isEnabled())
        return;
    const QString name = NameEditField->text();
    // Stays empty for folders, which skips the second comparison below. With an extension, both
    // "Ann" and "Ann" plus the extension count as taken.
    const QString asFile = extension().isEmpty() ? QString() : name + extension();
    const QString problem = NameChecks::problem(name, extension());
    if (!problem.isEmpty()) {
        NameChecks::refuse(problem, this);
        return;
    }
    // The message box runs while this function is still on the stack, and the dialog may be
    // deleted meanwhile; self then turns null and no member may be touched.
    QPointer<NameDialog> self(this);
    bool taken = false;
    // Hidden and system items are included, so a name also clashes with items that no list shows.
    const QStringList items = QDir(folder()).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &item : items) {
        if (item.compare(name, Qt::CaseInsensitive) == 0 ||
            (!asFile.isEmpty() && item.compare(asFile, Qt::CaseInsensitive) == 0)) {
            NameChecks::refuse(QStringLiteral("That name is already taken. Please choose a different name."), this);
            taken = true;
        }
    }
    if (taken || !self)
        return;
    // Stored before done(), so that the name is in place for whoever reacts to the end of the
    // dialog.
    Module1::TempPassword = name;
    done(QDialog::Accepted);
}

void NameDialog::CancelButton_Action()
{
    // Emptied so that a name left from an earlier dialog is not taken for an answer.
    Module1::TempPassword.clear();
    done(QDialog::Rejected);
}

// QDialog calls this for Escape; passing it on to Cancel makes sure TempPassword is emptied.
void NameDialog::reject()
{
    CancelButton_Action();
}

void NameDialog::done(int result)
{
    if (m_closed)
        return;
    // Set before QDialog::done(), whose signals can run other code: that code already finds
    // isClosed() true, and a second call ends at the test above.
    m_closed = true;
    QDialog::done(result);
    // Deletion waits for the event loop, because done() is called from the dialog's own slots,
    // which are still running.
    deleteLater();
}

// Without the test, a close event after OK would empty TempPassword and lose the accepted name;
// the guard in done() comes too late to prevent that.
void NameDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window any way is Cancel.
    if (!m_closed)
        CancelButton_Action();
    event->accept();
}
