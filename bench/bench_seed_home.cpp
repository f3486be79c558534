// Prepares the home named by HOME / XDG_DATA_HOME / XDG_CONFIG_HOME for the start-up, idle and
// memory figures: the first run is done (data folders installed, preferences saved with the
// first run's own values), and a remembered pupil with a full record and an assigned test waits in
// a class, with pupil passwords off, so that start-up goes straight to the main window with the
// pupil and the test loaded. Exits 1 when the remembered pupil would not load.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "fullpupil.h"
#include "mainwindow/pupilfile.h"
#include "platform/cipher.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"
#include "shell/useroptionsfile.h"

#include <cstdio>

namespace
{
const QString ClassName = QStringLiteral("Bench Class");
const QString PupilName = QStringLiteral("Ben Chmark");
const QString TestReference = QStringLiteral("Grade 3:Homophones");

int fail(const char *what)
{
    std::fprintf(stderr, "bench_seed_home: %s\n", what);
    return 1;
}

// The settings code without any window: the class label is ours, the first run's account
// question is answered "several pupils" (account mode stays off), the voice is left to the
// program's own start-up.
void windowlessHooks()
{
    auto &ui = SettingsUi::hooks();
    ui.mainWindow = []() -> QWidget * { return nullptr; };
    ui.askAccountMode = [] { Module1::IndividualAccountMode = false; };
    ui.classLabel = [] { return ClassName; };
    ui.setClassLabel = [](const QString &) {};
    ui.setMainTitle = [](const QString &) {};
    ui.donateVisible = [] { return true; };
    ui.hideDonate = [] {};
    ui.setVoice = [](const QString &) { return 0; };
    ui.notice = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    ui.modalMessage = ui.notice;
    ui.alert = [](const QString &message, const QString &, int, bool) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    };
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // nothing is shown
    qputenv("QV_SPEECH", "silent");
    QApplication app(argc, argv);
    windowlessHooks();

    // The first run, as start-up does it, then pupil passwords off.
    Module1::InstallMyself();
    Module1::CheckRegistration();
    const QString prefs = DataFolders::supportFolderPath() + u'/' + DataFolders::kPrefsName;
    if (!QFileInfo::exists(prefs) || Module1::IndividualAccountMode)
        return fail("the first run did not end in pupil mode with preferences saved");
    Module1::RequirePupilPasswords = false;
    if (!Module1::SavePreferences())
        return fail("could not save the preferences");

    const QString classFolder = Module1::NetActiveFol(true) + u'/' + ClassName;
    if (!QDir().mkpath(classFolder))
        return fail("could not make the class folder");
    if (PupilFileFormat::resolveTestReference(TestReference, Module1::NetActiveFol(false)).isEmpty())
        return fail("the assigned test is not installed");
    FullPupil::fillRecords(Cipher::defaultPassword());
    Module1::PupilFile = classFolder + u'/' + PupilName + PupilFileFormat::Extension;
    if (!PupilFileFormat::writeFile(Module1::PupilFile, PupilRecords::capture(0, TestReference)))
        return fail("could not write the pupil file");
    if (!Module1::SaveUserPrefs())
        return fail("could not write the user options");

    // Read back as start-up reads it: the preferences, then the remembered pupil.
    Module1::PupilFile.clear();
    Module1::RememberUser = false;
    if (!Module1::ReadPreferences(prefs) || !Module1::RememberUser || Module1::RequirePupilPasswords)
        return fail("the preferences do not read back");
    if (!Module1::FindUserOption() ||
        QFileInfo(Module1::PupilFile).fileName() != PupilName + PupilFileFormat::Extension)
        return fail("the remembered pupil is not found");
    std::printf("%s\n", qPrintable(Module1::PupilFile));
    return 0;
}
