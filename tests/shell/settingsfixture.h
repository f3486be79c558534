#pragma once
// Shared set-up for the settings tests: an empty data and configuration folder, every setting at
// its start value, and hooks that record what the user would have seen instead of showing it.
#include "platform/ticks.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/startupconfig.h"
#include "childhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

struct SettingsRecorder {
    QStringList notices;
    QStringList modalMessages;
    QStringList failures; // "window: text"
    QStringList alerts;
    QStringList titles;
    QStringList voicesTried;
    QStringList installedVoices{QString(), QStringLiteral("Alex"), QStringLiteral("Linda"),
                                QStringLiteral("John")};
    bool donateVisible = true;
    int donateHidden = 0;
    QString classLabel;
    int accountQuestions = 0;
    bool answerAccountMode = false;
    int writableProbes = 0;
    std::function<bool(const QString &)> writable = [](const QString &) { return true; };
    QString applicationFolder;
    int now = 1000;

    void install()
    {
        SettingsUi::resetHooks();
        auto &h = SettingsUi::hooks();
        h.notice = [this](const QString &t) { notices << t; };
        h.modalMessage = [this](const QString &t) { modalMessages << t; };
        h.failure = [this](const QString &t, QWidget *w) {
            failures << (w ? w->objectName() : QStringLiteral("none")) + QStringLiteral(": ") + t;
        };
        h.alert = [this](const QString &m, const QString &e, int icon, bool beep) {
            alerts << m + u'|' + e + u'|' + QString::number(icon) + u'|' + QString(beep ? "beep" : "quiet");
        };
        h.mainWindow = []() -> QWidget * { return nullptr; };
        h.setMainTitle = [this](const QString &t) { titles << t; };
        h.donateVisible = [this] { return donateVisible; };
        h.hideDonate = [this] {
            donateVisible = false;
            ++donateHidden;
        };
        h.classLabel = [this] { return classLabel; };
        h.setClassLabel = [this](const QString &t) { classLabel = t; };
        h.setVoice = [this](const QString &v) {
            voicesTried << v;
            return installedVoices.contains(v) ? 0 : -1;
        };
        h.askAccountMode = [this] {
            ++accountQuestions;
            if (answerAccountMode)
                Module1::IndividualAccountMode = true;
        };
        h.isWritable = [this](const QString &f) {
            ++writableProbes;
            return writable(f);
        };
        h.applicationFolder = [this] { return applicationFolder; };
        // Every look at the clock moves it a second on, so random pauses end at once.
        Platform::setTicksSource([this] { return now += 61; });
    }
};

namespace SettingsFixture
{
// Writes a file, making its folders.
using ChildHome::writeFile;
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
inline QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Empties the data and configuration folders and puts every setting back to its start value.
inline void reset()
{
    for (const QString &root : {dataHome(), configHome()}) {
        QDir dir(root);
        dir.removeRecursively();
        QDir().mkpath(root);
    }
    using namespace Module1;
    IncorrectSound = Talkative = CaseSensitive = HideDesktop = TeacherMode = false;
    TeacherPassword.clear();
    RequirePupilPasswords = DHistoryClearing = DTestSelecting = DNumberWords = DIntegrate = DNewPupil = false;
    DPassword = SpeakLetters = NoCancelTest = DRetry = SelClassLaunch = false;
    Voice.clear();
    RememberUser = false;
    bcolor = QColor(0, 0, 0);
    DUserPrefs = IndividualAccountMode = useVoiceRecording = PreviewWordList = AutoUpdate = TypeCorrection =
        false;
    NetworkActive = false;
    NetworkFolder.clear();
    PrefsRead = false;
    PupilFile.clear();
    PupilFolSel.clear();
}
} // namespace SettingsFixture

#include <csignal>
#include <sys/resource.h>

// Lets no file grow past bytes while it lives: writes beyond fail as on a full disk, also for root.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};
