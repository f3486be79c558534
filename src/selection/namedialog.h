#pragma once
// A small dialog asking for a new name: at least two characters that no item of a folder bears
// (in any letter case, also not with the file extension added). It creates nothing: the accepted
// name goes back in Module1::TempPassword (the empty text after Cancel).
#include "platform/textfile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class NameDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FormWidth = 310;
    static constexpr int FormHeight = 105;

    QLabel *StaticText3 = nullptr;
    QLineEdit *NameEditField = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *OKButton = nullptr;

    void OKButton_Action();
    void CancelButton_Action();
    void NameEditField_TextChange();
    bool NameEditField_KeyDown(const QString &key);

    void reject() override;
    void done(int result) override;
    // True once the dialog has ended; the next shared() makes a new one.
    bool isClosed() const { return m_closed; }

protected:
    struct Form {
        const char *objectName;
        const char *title;
        const char *label;
        int okLeft;
        int cancelLeft;
        int maxLength;
        int pointSize; // 0: the default size
    };
    NameDialog(QWidget *parent, const Form &form);
    // The folder the name must be new in, and an extension its files bear (may be empty).
    virtual QString folder() const = 0;
    virtual QString extension() const { return QString(); }
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closed = false;
};

namespace NameChecks
{
// The longest folder name the file systems take, in bytes of UTF-8.
constexpr int MaxNameBytes = 255;
// The longest file name: a file is written under a longer name first (the writer's temporary,
// ".Ann.qvp.qvsave-Ab12Cd"), which must fit too.
constexpr int MaxFileNameBytes = MaxNameBytes - TextFile::TemporaryNameExtraBytes;
// The message for a typed or pasted name that cannot name a file or folder (a "/", a control or
// format character, "." or "..").
extern const QString UnusableNameMessage;
// The message for a name that would make a hidden item.
extern const QString LeadingDotMessage;
// The message for a name with nothing in it that can be seen (blanks, zero-width spaces).
extern const QString EmptyNameMessage;
// The message for a name whose file name would be longer than MaxNameBytes.
extern const QString TooLongNameMessage;
// Whether name has a character that shows: not a blank, nor a zero-width or format character,
// nor a mark on its own.
bool hasVisible(const QString &name);
// Why name (and name with extension added, when one is given) cannot name an item of a folder:
// the message to show, or empty text when it can. A name with an extension names a file, one
// without a folder.
QString problem(const QString &name, const QString &extension = QString());
// The same for a file name chosen in a save dialog (always a file): the extension, when the name
// ends in it, is checked as the extension, so "   .txt" is an empty name.
QString fileNameProblem(const QString &fileName, const QString &extension);
// Long enough for OK: two characters or more, some of them visible (a blank name is an empty one).
bool longEnough(const QString &name);
// Beeps and shows message modally, over the dialog that refuses (when given).
void refuse(const QString &message, QWidget *over = nullptr);
} // namespace NameChecks
