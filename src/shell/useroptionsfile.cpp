#include "shell/useroptionsfile.h"

#include "platform/textfile.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"

#include <QFileInfo>

namespace
{
QString word(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool is(const QString &line, const char *keyword)
{
    return line.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

QString optionsPath()
{
    return Module1::QVPrefsFolder() + u'/' + DataFolders::kUserOptionsName;
}
} // namespace

QStringList UserOptionsFile::userOptionLines()
{
    using namespace Module1;
    QStringList l;
    l << SettingsUi::hooks().classLabel();
    l << (PupilFile.isEmpty() ? QString() : QFileInfo(PupilFile).fileName());
    l << word(IncorrectSound) << word(Talkative) << word(CaseSensitive) << word(HideDesktop);
    l << PreferencesFile::colorText(bcolor);
    l << Voice;
    l << (useVoiceRecording ? QStringLiteral("UseVoiceRecording") : QStringLiteral("NoVoiceRecording"));
    l << (PreviewWordList ? QStringLiteral("UsePreview") : QStringLiteral("NoPreview"));
    return l;
}

QString UserOptionsFile::path()
{
    return optionsPath();
}

bool UserOptionsFile::write(const QString &path, const QStringList &lines, QString *error)
{
    // What a killed write left goes first. The file is this account's alone and written in a
    // moment, so no other save of it is under way.
    TextFile::removeLeftovers(path, TextFile::LeftoverAge::Any);
    return TextFile::writeLines(path, lines, QStringLiteral("\r"), error);
}

bool Module1::SaveUserPrefs(QString *error)
{
    return UserOptionsFile::write(optionsPath(), UserOptionsFile::userOptionLines(), error);
}

bool Module1::FindUserOption()
{
    const QString path = optionsPath();
    if (!QFileInfo::exists(path))
        return false;
    bool ok = false;
    const QStringList lines = TextFile::readLines(path, &ok);
    if (!ok)
        return false;
    auto line = [&lines](int n) { return n <= lines.size() ? lines.at(n - 1) : QString(); };

    const QString className = line(1);
    if (!IndividualAccountMode) {
        // Both names come from a file: each must stay inside its folder.
        const QString fileName = line(2);
        const QString pupils = NetActiveFol(true);
        QString folder = pupils;
        bool found = DataFolders::isSafeName(fileName);
        if (found && !className.isEmpty()) {
            found = DataFolders::isSafeName(className) && QFileInfo(pupils + u'/' + className).isDir();
            folder = pupils + u'/' + className;
        }
        PupilFile = found ? folder + u'/' + fileName : QString();
    }

    if (!DUserPrefs) {
        IncorrectSound = !is(line(3), "False");
        Talkative = !is(line(4), "False");
        CaseSensitive = !is(line(5), "False");
        HideDesktop = is(line(6), "True");
        bcolor = PreferencesFile::colorFromText(line(7));
        Voice = line(8);
        InitSpeech();
        useVoiceRecording = is(line(9), "UseVoiceRecording");
        PreviewWordList = !is(line(10), "NoPreview");
    }

    if (!PupilFile.isEmpty() && !IndividualAccountMode && QFileInfo(PupilFile).isFile() && RememberUser) {
        SettingsUi::hooks().setClassLabel(className);
        // Her class is the current one, as when she is chosen: a save after her file has gone
        // (deleted, or moved from another computer) makes it again there.
        PupilFolSel = QFileInfo(PupilFile).absolutePath();
        return true;
    }
    return false;
}
