#pragma once
// The About window: title picture, version, credits and the maker's web link. One shared,
// non-modal instance; closing destroys it.
#include <QWidget>

#include "shell/menubar1.h"

class QLabel;

class AboutBox : public QWidget, public MenuHandler
{
    Q_OBJECT
public:
    // The open About window, or a new one (not yet shown).
    static AboutBox *shared();
    static bool exists();

    // The maker's web page that the link shows and opens.
    static QString makerAddress();

    QLabel *AboutText = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *VersionText = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText6 = nullptr;
    QWidget *Canvas2 = nullptr;
    QLabel *StaticText3 = nullptr;

    void StaticText1_MouseEnter();
    void StaticText1_MouseExit();
    void StaticText1_MouseDown();
    void StaticText3_MouseDown(Qt::KeyboardModifiers modifiers);
    void _CloseWindowMenu_Action();

    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AboutBox();
    void Layout();
    void Event_Open();
};
