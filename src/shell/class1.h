#pragma once
// The application object: the start-up sequence, the end of the run, documents handed over by
// the file manager, and the menu commands that belong to the program as a whole.
#include "shell/menubar1.h"

#include <QApplication>
#include <QUrl>

class Updater;

class Class1 : public QApplication, public MenuHandler
{
    Q_OBJECT
public:
    Class1(int &argc, char **argv);
    ~Class1() override;
    static Class1 *App();

    Updater *supdater = nullptr; // null when no update feed is configured

    void Event_Open();
    void Event_Close();
    void Event_OpenDocument(const QString &path);
    void Event_EnableMenuItems() override;
    bool MenuItemAction(const QString &name) override;

    bool _InfoMenu_Action();
    bool _PreferencesMenu_Action();
    bool _AboutQuorvelMenu_Action();
    bool _PupilOptions_Action();
    bool _HelpCheckforUpdate_Action();
    bool _FileQuit_Action();
    bool _EditDonate_Action(); // the item "EditDonate…"
    void OpenPreferences();
    void OpenPupilOptions();
    void CheckForUpdate();
    void OpenHelp();

    // The donation page: the maker's page with the fixed query keys.
    static QUrl donationUrl();

protected:
    bool event(QEvent *event) override;
};
