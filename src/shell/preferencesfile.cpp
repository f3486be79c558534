#include "shell/preferencesfile.h"

#include "platform/cipher.h"
#include "platform/textfile.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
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
} // namespace

QColor PreferencesFile::defaultColor()
{
    return QColor::fromHsvF(0.66f, 0.9f, 0.48f);
}

QString PreferencesFile::colorText(const QColor &color)
{
    // An achromatic colour has no hue (-1); store 0 so the line stays within 0 to 1.
    const float hue = qMax(0.0f, color.hsvHueF());
    return QString::number(hue, 'g', 6) + u',' + QString::number(color.hsvSaturationF(), 'g', 6) + u',' +
           QString::number(color.valueF(), 'g', 6);
}

QColor PreferencesFile::colorFromText(const QString &text)
{
    if (text.isEmpty())
        return defaultColor();
    const QStringList fields = text.split(u',');
    float hsv[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        bool ok = false;
        const double v = fields[i].trimmed().toDouble(&ok);
        hsv[i] = ok ? float(qBound(0.0, v, 1.0)) : 0.0f;
    }
    return QColor::fromHsvF(hsv[0], hsv[1], hsv[2]);
}

namespace
{
constexpr int MaxForeignLines = 3;
} // namespace

bool PreferencesFile::readsWhole(const QStringList &lines)
{
    // No line of a preferences file holds a control character or a byte that is not UTF-8
    // (read as U+FFFD).
    for (const QString &text : lines) {
        for (QChar c : text) {
            if (c == QChar::ReplacementCharacter || (c.category() == QChar::Other_Control && c != u'\t'))
                return false;
        }
    }
    // The lines of fixed words hold one of their words, or nothing (an older file). A line or two
    // holding something else is read line by line, each taking its default; more is another file.
    int foreign = 0;
    auto check = [&lines, &foreign](int n, std::initializer_list<const char *> words) {
        if (n > lines.size() || lines.at(n - 1).isEmpty())
            return;
        for (const char *w : words) {
            if (is(lines.at(n - 1), w))
                return;
        }
        ++foreign;
    };
    for (int n : {3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 24})
        check(n, {"True", "False"});
    check(25, {"AccountMode", "NoAccountMode"});
    check(26, {"UseVoiceRecording", "NoVoiceRecording"});
    check(27, {"UsePreview", "NoPreview"});
    check(28, {"AutoUpdate=on", "AutoUpdate=off"});
    check(29, {"TypeCorrection=true", "TypeCorrection=false"});
    check(30, {"DonateVisible=True", "DonateVisible=False"});
    return foreign < MaxForeignLines;
}

QStringList PreferencesFile::fallbackVoices()
{
    // This system's nearest matches: a man's voice, a woman's voice, another man's voice.
    return {QStringLiteral("Alex"), QStringLiteral("Linda"), QStringLiteral("David")};
}

QString PreferencesFile::firstRunVoice()
{
    return QStringLiteral("Alex");
}

QStringList PreferencesFile::preferenceLines()
{
    using namespace Module1;
    auto &ui = SettingsUi::hooks();
    QStringList l;
    l << QString() << QString();
    l << word(IncorrectSound) << word(Talkative) << word(CaseSensitive) << word(HideDesktop)
      << word(TeacherMode);
    l << TeacherPassword.line();
    l << word(RequirePupilPasswords) << word(DHistoryClearing) << word(DTestSelecting) << word(DNumberWords)
      << word(DIntegrate) << word(DNewPupil) << word(DPassword) << word(SpeakLetters) << word(NoCancelTest)
      << word(DRetry) << word(SelClassLaunch);
    l << QString();
    l << Voice;
    l << word(RememberUser);
    l << colorText(bcolor);
    l << (DUserPrefs ? QStringLiteral("true") : QStringLiteral("false"));
    l << (IndividualAccountMode ? QStringLiteral("AccountMode") : QStringLiteral("NoAccountMode"));
    l << (useVoiceRecording ? QStringLiteral("UseVoiceRecording") : QStringLiteral("NoVoiceRecording"));
    l << (PreviewWordList ? QStringLiteral("UsePreview") : QStringLiteral("NoPreview"));
    l << (AutoUpdate ? QStringLiteral("AutoUpdate=on") : QStringLiteral("AutoUpdate=off"));
    l << (TypeCorrection ? QStringLiteral("TypeCorrection=true") : QStringLiteral("TypeCorrection=false"));
    l << QStringLiteral("DonateVisible=") + word(ui.donateVisible());
    return l;
}

QString PreferencesFile::savePath()
{
    using namespace Module1;
    const QString folder = NetworkActive ? NetworkFolder : QVPrefsFolder();
    return folder + u'/' + DataFolders::kPrefsName;
}

bool PreferencesFile::write(const QString &path, const QStringList &lines, QString *error)
{
    // Old ones are told by the folder's clock against the file as written now.
    const bool own = TextFile::isInPrivateFolder(path);
    if (own)
        TextFile::removeLeftovers(path, TextFile::LeftoverAge::Any);
    const bool written = TextFile::writeLines(path, lines, QStringLiteral("\r"), error);
    if (written && !own)
        TextFile::removeLeftovers(path, TextFile::LeftoverAge::Old);
    return written;
}

bool Module1::SavePreferences(QString *error)
{
    return PreferencesFile::write(PreferencesFile::savePath(), PreferencesFile::preferenceLines(), error);
}

bool Module1::ReadPreferences(const QString &path)
{
    bool ok = false;
    QStringList lines = TextFile::readLines(path, &ok);
    if (!ok)
        return false;
    // A damaged file (random bytes, another file in its place) is read as an empty one: every
    // setting takes its default, and nothing of it is written back, so it stays as it was.
    const bool whole = PreferencesFile::readsWhole(lines);
    if (!whole)
        lines.clear();
    // Line n (from 1); a missing line reads as empty. Lines after the 30th are never looked at.
    auto line = [&lines](int n) { return n <= lines.size() ? lines.at(n - 1) : QString(); };
    auto notFalse = [&](int n) { return !is(line(n), "False"); };
    auto isTrue = [&](int n) { return is(line(n), "True"); };

    IncorrectSound = notFalse(3);
    Talkative = notFalse(4);
    CaseSensitive = notFalse(5);
    HideDesktop = isTrue(6);
    TeacherMode = notFalse(7);
    if (whole)
        TeacherPassword.setLine(line(8));
    else
        TeacherPassword.set(Cipher::defaultPassword());
    RequirePupilPasswords = notFalse(9);
    DHistoryClearing = isTrue(10);
    DTestSelecting = isTrue(11);
    DNumberWords = isTrue(12);
    DIntegrate = isTrue(13);
    DNewPupil = isTrue(14);
    DPassword = isTrue(15);
    SpeakLetters = isTrue(16);
    NoCancelTest = isTrue(17);
    DRetry = isTrue(18);
    SelClassLaunch = isTrue(19);
    Voice = line(21);
    InitSpeech();
    RememberUser = notFalse(22);
    bcolor = PreferencesFile::colorFromText(line(23));
    DUserPrefs = !is(line(24), "false");
    IndividualAccountMode = is(line(25), "AccountMode");
    useVoiceRecording = is(line(26), "UseVoiceRecording");
    PreviewWordList = !is(line(27), "NoPreview");
    if (is(line(28), "AutoUpdate=on"))
        AutoUpdate = true;
    TypeCorrection = !is(line(29), "TypeCorrection=false");
    auto &ui = SettingsUi::hooks();
    if (is(line(30), "DonateVisible=False"))
        ui.hideDonate();

    ui.setMainTitle(DataFolders::mainTitle());
    PrefsRead = true;
    PupilFolSel = NetActiveFol(true);
    return true;
}

void Module1::InitSpeech()
{
    auto &ui = SettingsUi::hooks();
    if (ui.setVoice(Voice) == 0)
        return;
    for (const QString &fallback : PreferencesFile::fallbackVoices()) {
        if (ui.setVoice(fallback) == 0) {
            Voice = fallback;
            return;
        }
    }
}
