#pragma once
// The start-up configuration: where the data lives for this run, and the teacher's settings.
#include <QString>
#include <functional>

class QWidget;

namespace Module1
{
// Moves old settings files, follows the network link, reads the preferences or runs the first
// run, and falls back to account mode when the Pupils folder cannot be written. Reports its own
// failures ("Unable to save preferences.").
void CheckRegistration();
// Moves the settings files left in the system's preferences folder into the support folder.
void MovePreferences();
// "OK" (and network mode on, with folder as the network folder), else the name of the first
// folder that cannot be written: "Quorvel Network", "Pupils" or "Tests".
QString CheckNetworkFolders(const QString &folder);
// True as soon as folder can be written; 5 attempts (30 in network mode) with random pauses.
bool TestPrivileges(const QString &folder);
} // namespace Module1

// What the settings code needs from the windows, the message box and the speech object. Every
// entry is bound to the real one; tests replace single entries (and the probes) to watch or steer.
namespace SettingsUi
{
struct Hooks {
    // Beep, then the message box; the caller goes on at once.
    std::function<void(const QString &text)> notice;
    // Beep and a modal message box (the configuration's network-link failures).
    std::function<void(const QString &text)> modalMessage;
    // A command of window failed: beep, then the message box modal over window, which keeps the
    // keyboard and stays in front until it is answered; returns then.
    std::function<void(const QString &text, QWidget *window)> failure;
    // The standard alert: message, explanation, icon code, beep.
    std::function<void(const QString &, const QString &, int, bool)> alert;
    // The main window, created and shown when needed.
    std::function<QWidget *()> mainWindow;
    std::function<void(const QString &title)> setMainTitle;
    std::function<bool()> donateVisible;
    std::function<void()> hideDonate;
    std::function<QString()> classLabel;
    std::function<void(const QString &text)> setClassLabel;
    // 0 when the voice was set; anything else when it could not be (or there is no speech).
    std::function<int(const QString &voice)> setVoice;
    // The first-run account question, modal over the main window.
    std::function<void()> askAccountMode;
    // Whether a folder reports that it can be written.
    std::function<bool(const QString &folder)> isWritable;
    // The folder that holds the application.
    std::function<QString()> applicationFolder;
    // The system's per-user preferences folder.
    std::function<QString()> systemPreferencesFolder;
};
// The hooks in force; the first call binds the real ones.
Hooks &hooks();
// Binds every entry to the real one again.
void resetHooks();
} // namespace SettingsUi
