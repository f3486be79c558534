#pragma once
// The settings readers report to the windows through hooks; the fuzz targets have no windows.
#include "shell/startupconfig.h"

inline void quietSettingsHooks()
{
    auto &ui = SettingsUi::hooks();
    ui.notice = [](const QString &) {};
    ui.modalMessage = [](const QString &) {};
    ui.alert = [](const QString &, const QString &, int, bool) {};
    ui.mainWindow = [] { return static_cast<QWidget *>(nullptr); };
    ui.setMainTitle = [](const QString &) {};
    ui.donateVisible = [] { return true; };
    ui.hideDonate = [] {};
    ui.classLabel = [] { return QString(); };
    ui.setClassLabel = [](const QString &) {};
    ui.setVoice = [](const QString &voice) { return voice.isEmpty() ? 1 : 0; };
    ui.askAccountMode = [] {};
}
