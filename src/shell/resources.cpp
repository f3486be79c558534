#include "shell/resources.h"

#include "platform/processexit.h"
#include "platform/sound.h"
#include "shell/resourcefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerBuiltInResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(help);
    Q_INIT_RESOURCE(install);
}

namespace Resources
{
namespace
{

struct SoundSlot {
    const char *file;
    Sound *permaSound = nullptr;
    bool loaded = false;
};

struct PictureSlot {
    const char *file;
    bool whiteTransparent;
    QPixmap *pic = nullptr;
};

SoundSlot sounds[] = {
    {"silencesnd.aif"}, {"BSSound.aiff"}, {"GotLetterSnd.aiff"}, {"NotLetterSnd.aiff"},
    {"Fanfare2.aif"},   {"Cheer1.aif"},   {"Cheer2.aif"},        {"Cheer3.wav"},
};
enum SoundId { SilenceSnd, BackspaceSnd, GotLetter, NotLetter, Fanfare, CheerOne, CheerTwo, CheerThree };

PictureSlot pictures[] = {
    {"owlbody1.png", true},   {"owlbody2.png", true},  {"owlbody3.png", true},  {"owlbody4.png", true},
    {"owlbody5.png", true},   {"owlface1.png", true},  {"owlface2.png", true},  {"owlface3.png", true},
    {"owlface4.png", true},   {"owlface5.png", true},  {"owlface6.png", true},  {"owlface7.png", true},
    {"owlface8.png", true},   {"owlface11.png", true}, {"owlface12.png", true}, {"owlface13.png", true},
    {"owlface14.png", true},  {"owlface15.png", true}, {"QVTitle.png", false},  {"snd.png", true},
    {"txt.png", true},        {"txtsnd.png", true},    {"cericn.png", false},   {"Hangman.png", true},
    {"logoffpict.png", true}, {"Pencil.png", true},    {"Pupilpic.png", true},  {"Schoolhouse.png", true},
    {"Star.png", true},       {"Stoppict.png", true},  {"Testpic.png", true},   {"unitpict.png", true},
    {"Book.png", true},
};
enum PictureId {
    OwlBody1,
    OwlBody2,
    OwlBody3,
    OwlBody4,
    OwlBody5,
    OwlFace1,
    OwlFace2,
    OwlFace3,
    OwlFace4,
    OwlFace5,
    OwlFace6,
    OwlFace7,
    OwlFace8,
    OwlFace11,
    OwlFace12,
    OwlFace13,
    OwlFace14,
    OwlFace15,
    TitlePic,
    SndPic,
    TxtPic,
    TxtSndPic,
    CertPic,
    HangmanPic,
    LogoffPic,
    PencilPic,
    PupilPic,
    SchoolhousePic,
    StarPic,
    StopPic,
    TestPic,
    UnitPic,
    BookPic,
    PictureCount
};
static_assert(std::size(pictures) == PictureCount && PictureCount == 33);
static_assert(std::size(sounds) == CheerThree + 1 && std::size(sounds) == 8);

QString &folderPath()
{
    initBuiltIn();
    static QString path = QStringLiteral(":/res");
    return path;
}

// libsndfile reads real files only: sounds inside the built-in resources are copied out once
// into the run's own folder.
QString extractedPath(const QString &resourcePath)
{
    const QString dir = runFolder();
    if (dir.isEmpty())
        return {};
    const QString target = QDir(dir).filePath(QString::number(qHash(resourcePath), 16) + QLatin1Char('-') +
                                              QFileInfo(resourcePath).fileName());
    if (!QFileInfo::exists(target) && !QFile::copy(resourcePath, target))
        return {};
    return target;
}

void forgetAll()
{
    releaseSounds();
    for (SoundSlot &s : sounds)
        s.loaded = false;
    for (PictureSlot &p : pictures) {
        delete p.pic;
        p.pic = nullptr;
    }
}

// Sounds and pixmaps must go while the application object still exists.
void ensureCleanup()
{
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine(forgetAll);
    }
}

Sound *sound(SoundId id)
{
    SoundSlot &s = sounds[id];
    if (!s.loaded) {
        s.loaded = true;
        ensureCleanup();
        QString path = folderPath() + QLatin1Char('/') + QLatin1String(s.file);
        if (path.startsWith(QLatin1Char(':')) && QFileInfo::exists(path))
            path = extractedPath(path);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            auto *snd = new Sound;
            if (snd->load(path))
                s.permaSound = snd;
            else
                delete snd;
        }
    }
    return s.permaSound;
}

QPixmap *picture(PictureId id)
{
    PictureSlot &p = pictures[id];
    if (!p.pic) {
        QImage img(folderPath() + QLatin1Char('/') + QLatin1String(p.file));
        if (img.isNull())
            return nullptr; // looked for again at the next call
        ensureCleanup();
        if (p.whiteTransparent) {
            img = img.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    if (qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFF) == 0xFFFFFF)
                        line[x] = qRgba(255, 255, 255, 0);
                }
            }
        }
        p.pic = new QPixmap(QPixmap::fromImage(img));
    }
    return p.pic;
}

} // namespace

void initBuiltIn()
{
    static const bool done = [] {
        registerBuiltInResources();
        return true;
    }();
    Q_UNUSED(done);
}

namespace
{
// Registered before main() wherever this file is linked in, so the first-launch install finds
// ":/install" even when no picture has been asked for yet.
const bool builtInAtStart = (initBuiltIn(), true);
} // namespace

QString folder()
{
    return folderPath();
}

namespace
{
const QLatin1String kRunFolderPrefix("Quorvel-");
// Written into a run's folder once the run holds the folder's lock: a folder with it whose lock is
// free was left by a run that ended without its clean-up (killed).
const QLatin1String kRunMark(".quorvel-run");

int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
} // namespace

QString runFolder()
{
    static QTemporaryDir *dir = nullptr;
    static int lockFd = -1;
    if (!dir) {
        // The others' left folders go first: this one is not marked yet, so it cannot be taken.
        removeLeftRunFolders(QDir::tempPath());
        dir = new QTemporaryDir(QDir(QDir::tempPath()).filePath(kRunFolderPrefix + QLatin1String("XXXXXX")));
        if (dir->isValid()) {
            // Held for the whole run (the system lets go when the process ends, however it ends); a
            // start sweeping at this instant holds it a moment while it finds the folder unmarked.
            lockFd = openFolder(dir->path());
            if (lockFd >= 0 && ::flock(lockFd, LOCK_EX) == 0) {
                QFile mark(QDir(dir->path()).filePath(kRunMark));
                mark.open(QIODevice::WriteOnly);
            }
            Platform::removeOnAtOnceEnd(QFile::encodeName(dir->path()).constData());
        }
        qAddPostRoutine([] {
            Platform::removeOnAtOnceEnd(nullptr);
            delete dir;
            dir = nullptr;
            if (lockFd >= 0)
                ::close(lockFd);
            lockFd = -1;
        });
    }
    return dir->isValid() ? dir->path() : QString();
}

int removeLeftRunFolders(const QString &tempFolder)
{
    int removed = 0;
    const QStringList names = QDir(tempFolder)
                                  .entryList({kRunFolderPrefix + QLatin1String("??????")},
                                             QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = QDir(tempFolder).filePath(name);
        // Only this user's own folders, never through a link.
        struct stat st {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = openFolder(path);
        if (fd < 0)
            continue;
        // A run that still runs holds the lock; an unmarked folder is one being made now, or one
        // of a version that held no lock (it may still run).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && QFileInfo::exists(QDir(path).filePath(kRunMark)) &&
            QDir(path).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

void setFolder(const QString &path)
{
    forgetAll();
    folderPath() = path;
}

void releaseSounds()
{
    for (SoundSlot &s : sounds) {
        delete s.permaSound;
        s.permaSound = nullptr;
    }
}

Sound *silencesnd()
{
    return sound(SilenceSnd);
}
Sound *BSSound()
{
    return sound(BackspaceSnd);
}
Sound *GotLetterSnd()
{
    return sound(GotLetter);
}
Sound *NotLetterSnd()
{
    return sound(NotLetter);
}
Sound *Fanfare2()
{
    return sound(Fanfare);
}
Sound *Cheer1()
{
    return sound(CheerOne);
}
Sound *Cheer2()
{
    return sound(CheerTwo);
}
Sound *Cheer3()
{
    return sound(CheerThree);
}

QPixmap *owlbody1()
{
    return picture(OwlBody1);
}
QPixmap *owlbody2()
{
    return picture(OwlBody2);
}
QPixmap *owlbody3()
{
    return picture(OwlBody3);
}
QPixmap *owlbody4()
{
    return picture(OwlBody4);
}
QPixmap *owlbody5()
{
    return picture(OwlBody5);
}

QPixmap *owlface(int n)
{
    if (n >= 1 && n <= 8)
        return picture(PictureId(OwlFace1 + n - 1));
    if (n >= 11 && n <= 15)
        return picture(PictureId(OwlFace11 + n - 11));
    return nullptr; // there are no faces 9 and 10
}

QPixmap *owlface1()
{
    return picture(OwlFace1);
}
QPixmap *owlface8()
{
    return picture(OwlFace8);
}
QPixmap *QVTitle()
{
    return picture(TitlePic);
}
QPixmap *snd()
{
    return picture(SndPic);
}
QPixmap *txt()
{
    return picture(TxtPic);
}
QPixmap *txtsnd()
{
    return picture(TxtSndPic);
}
QPixmap *cericn()
{
    return picture(CertPic);
}
QPixmap *Hangman()
{
    return picture(HangmanPic);
}
QPixmap *logoffpict()
{
    return picture(LogoffPic);
}
QPixmap *Pencil()
{
    return picture(PencilPic);
}
QPixmap *Pupilpic()
{
    return picture(PupilPic);
}
QPixmap *Schoolhouse()
{
    return picture(SchoolhousePic);
}
QPixmap *Star()
{
    return picture(StarPic);
}
QPixmap *Stoppict()
{
    return picture(StopPic);
}
QPixmap *Testpic()
{
    return picture(TestPic);
}
QPixmap *unitpict()
{
    return picture(UnitPic);
}
QPixmap *Book()
{
    return picture(BookPic);
}

} // namespace Resources
