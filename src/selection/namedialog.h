#pragma once
// A small dialog asking for a new name: at least two characters that no item of a folder bears
// (in any letter case, also not with the file extension added). It creates nothing: the accepted
// name goes back in Module1::TempPassword (the empty text after Cancel).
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
// The message for a typed or pasted name that cannot name a file or folder.
extern const QString UnusableNameMessage;
// The message for a name that would make a hidden item.
extern const QString LeadingDotMessage;
// Why name (and name with extension added, when one is given) cannot name an item of a folder:
// the message to show, or empty text when it can.
QString problem(const QString &name, const QString &extension = QString());
// Long enough for OK: two characters or more, not all of them blanks (a blank name is an empty one).
bool longEnough(const QString &name);
// Beeps and shows message modally, over the dialog that refuses (when given).
void refuse(const QString &message, QWidget *over = nullptr);
} // namespace NameChecks
