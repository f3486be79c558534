// The built-in sounds and pictures: every accessor gives its resource, loaded once and kept;
// missing files behave as the program expects.
#include "testenv.h"

#include "platform/sound.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using PictureFn = QPixmap *(*)();
using SoundFn = Sound *(*)();
Q_DECLARE_METATYPE(PictureFn)
Q_DECLARE_METATYPE(SoundFn)

namespace
{

struct Samples {
    int rate = 0;
    int channels = 0;
    QVector<short> data;
};

// Reads a resource sound with libsndfile itself, from a copy outside the resource system.
Samples decode(const QString &resourcePath)
{
    Samples s;
    QTemporaryDir dir;
    const QString path = dir.filePath(QFileInfo(resourcePath).fileName());
    if (!QFile::copy(resourcePath, path))
        return s;
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.data.resize(info.frames * info.channels);
    s.data.resize(sf_readf_short(f, s.data.data(), info.frames) * info.channels);
    sf_close(f);
    return s;
}

bool hasOpaqueWhite(const QImage &img)
{
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) == 0xFFFFFFFFu)
                return true;
    return false;
}

int transparentPixels(const QImage &img)
{
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qAlpha(a.pixel(x, y)) == 0;
    return n;
}

// A copy of the built-in resource folder on disk, without the files named in `leaveOut`.
void copyResources(const QString &to, const QStringList &leaveOut)
{
    const QDir from(QStringLiteral(":/res"));
    for (const QString &name : from.entryList(QDir::Files)) {
        if (!leaveOut.contains(name))
            QVERIFY(QFile::copy(from.filePath(name), to + "/" + name));
    }
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { Resources::setFolder(QStringLiteral(":/res")); }
    void cleanupTestCase() { Resources::setFolder(QStringLiteral(":/res")); }

    void pictures_data();
    void pictures();
    void owlFacesCoverTheirCanvas();
    void owlFaceNumbers();
    void whiteTransparency();
    void missingPictureIsFoundLater();

    void sounds_data();
    void sounds();
    void soundIsSharedWhilePlaying();
    void missingSoundIsNotLookedForAgain();
};

void TestResources::pictures_data()
{
    QTest::addColumn<PictureFn>("accessor");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("whiteTransparent");

    const QSize body(100, 118), face(100, 100), icon(32, 32), row(16, 16);
    QTest::newRow("owlbody1") << PictureFn(Resources::owlbody1) << "owlbody1.png" << body << true;
    QTest::newRow("owlbody2") << PictureFn(Resources::owlbody2) << "owlbody2.png" << body << true;
    QTest::newRow("owlbody3") << PictureFn(Resources::owlbody3) << "owlbody3.png" << body << true;
    QTest::newRow("owlbody4") << PictureFn(Resources::owlbody4) << "owlbody4.png" << body << true;
    QTest::newRow("owlbody5") << PictureFn(Resources::owlbody5) << "owlbody5.png" << body << true;
    QTest::newRow("owlface1") << PictureFn(Resources::owlface1) << "owlface1.png" << face << true;
    QTest::newRow("owlface8") << PictureFn(Resources::owlface8) << "owlface8.png" << face << true;
    QTest::newRow("QVTitle") << PictureFn(Resources::QVTitle) << "QVTitle.png" << QSize(504, 97) << false;
    QTest::newRow("snd") << PictureFn(Resources::snd) << "snd.png" << row << true;
    QTest::newRow("txt") << PictureFn(Resources::txt) << "txt.png" << row << true;
    QTest::newRow("txtsnd") << PictureFn(Resources::txtsnd) << "txtsnd.png" << row << true;
    QTest::newRow("cericn") << PictureFn(Resources::cericn) << "cericn.png" << icon << false;
    QTest::newRow("Hangman") << PictureFn(Resources::Hangman) << "Hangman.png" << icon << true;
    QTest::newRow("logoffpict") << PictureFn(Resources::logoffpict) << "logoffpict.png" << icon << true;
    QTest::newRow("Pencil") << PictureFn(Resources::Pencil) << "Pencil.png" << icon << true;
    QTest::newRow("Pupilpic") << PictureFn(Resources::Pupilpic) << "Pupilpic.png" << icon << true;
    QTest::newRow("Schoolhouse") << PictureFn(Resources::Schoolhouse) << "Schoolhouse.png" << icon << true;
    QTest::newRow("Star") << PictureFn(Resources::Star) << "Star.png" << icon << true;
    QTest::newRow("Stoppict") << PictureFn(Resources::Stoppict) << "Stoppict.png" << icon << true;
    QTest::newRow("Testpic") << PictureFn(Resources::Testpic) << "Testpic.png" << icon << true;
    QTest::newRow("unitpict") << PictureFn(Resources::unitpict) << "unitpict.png" << icon << true;
    QTest::newRow("Book") << PictureFn(Resources::Book) << "Book.png" << icon << true;
}

void TestResources::pictures()
{
    QFETCH(PictureFn, accessor);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, whiteTransparent);

    QVERIFY(QFile::exists(":/res/" + file));
    QPixmap *pic = accessor();
    QVERIFY(pic);
    QCOMPARE(pic->size(), size);
    QCOMPARE(accessor(), pic); // kept, not loaded again

    const QImage img = pic->toImage();
    QVERIFY(!hasOpaqueWhite(img) || !whiteTransparent);
    if (whiteTransparent)
        QVERIFY2(transparentPixels(img) > 0, "a picture shown over a control needs a clear background");
    else
        QCOMPARE(transparentPixels(img), 0);
}

// The owl timer draws a face frame over the last one without clearing; each frame must cover
// the 31 x 24 face canvas completely, and the resting face must match the one on the body.
void TestResources::owlFacesCoverTheirCanvas()
{
    const QRect canvas(0, 0, 31, 24);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15}) {
        QPixmap *face = Resources::owlface(n);
        QVERIFY2(face, qPrintable(QString("owlface%1").arg(n)));
        const QImage img = face->toImage().copy(canvas);
        QCOMPARE(transparentPixels(img), 0);
    }
    const QImage rest = Resources::owlface1()->toImage().copy(canvas).convertToFormat(QImage::Format_ARGB32);
    for (QPixmap *body : {Resources::owlbody1(), Resources::owlbody2(), Resources::owlbody3(),
                          Resources::owlbody4(), Resources::owlbody5()}) {
        const QImage onBody =
            body->toImage().copy(QRect(45, 30, 31, 24)).convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 31; ++x) {
                const QRgb a = rest.pixel(x, y), b = onBody.pixel(x, y);
                differing +=
                    qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 12;
            }
        QCOMPARE(differing, 0);
    }
    // The talking frames differ from each other (the mouth moves).
    QVERIFY(Resources::owlface(1)->toImage() != Resources::owlface(4)->toImage());
    QVERIFY(Resources::owlface(11)->toImage() != Resources::owlface(13)->toImage());
}

void TestResources::owlFaceNumbers()
{
    QCOMPARE(Resources::owlface(1), Resources::owlface1());
    QCOMPARE(Resources::owlface(8), Resources::owlface8());
    for (int n : {0, 9, 10, 16, -1})
        QVERIFY(!Resources::owlface(n));
}

// White pixels vanish in every picture but the title and the certificate icon.
void TestResources::whiteTransparency()
{
    QTemporaryDir dir;
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(200, 10, 10));
    img.setPixel(1, 0, qRgb(254, 255, 255)); // near white stays
    for (const char *name : {"Star.png", "QVTitle.png", "cericn.png", "owlbody1.png"})
        QVERIFY(img.save(dir.filePath(name)));
    Resources::setFolder(dir.path());

    const QImage star = Resources::Star()->toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(star.pixel(3, 1)), 0);
    QCOMPARE(star.pixel(0, 0), qRgb(200, 10, 10));
    QCOMPARE(qAlpha(star.pixel(1, 0)), 255);
    QCOMPARE(qAlpha(Resources::owlbody1()->toImage().pixel(2, 1)), 0);
    for (QPixmap *keeps : {Resources::QVTitle(), Resources::cericn()}) {
        const QImage k = keeps->toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(k.pixel(3, 1), 0xFFFFFFFFu);
    }
}

void TestResources::missingPictureIsFoundLater()
{
    QTemporaryDir dir;
    copyResources(dir.path(), {"Star.png"});
    Resources::setFolder(dir.path());
    QVERIFY(!Resources::Star());
    QVERIFY(!Resources::Star());
    QVERIFY(Resources::Book()); // the others are there
    QVERIFY(QFile::copy(":/res/Star.png", dir.filePath("Star.png")));
    QPixmap *star = Resources::Star();
    QVERIFY(star);
    QCOMPARE(star->size(), QSize(32, 32));
}

void TestResources::sounds_data()
{
    QTest::addColumn<SoundFn>("accessor");
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("minSeconds");
    QTest::addColumn<double>("maxSeconds");
    QTest::addColumn<bool>("silent");

    QTest::newRow("silencesnd") << SoundFn(Resources::silencesnd) << "silencesnd.aif" << 0.2 << 1.5 << true;
    QTest::newRow("BSSound") << SoundFn(Resources::BSSound) << "BSSound.aiff" << 0.05 << 0.5 << false;
    QTest::newRow("GotLetterSnd") << SoundFn(Resources::GotLetterSnd) << "GotLetterSnd.aiff" << 0.2 << 1.5
                                  << false;
    QTest::newRow("NotLetterSnd") << SoundFn(Resources::NotLetterSnd) << "NotLetterSnd.aiff" << 0.2 << 1.5
                                  << false;
    QTest::newRow("Fanfare2") << SoundFn(Resources::Fanfare2) << "Fanfare2.aif" << 1.5 << 6.0 << false;
    QTest::newRow("Cheer1") << SoundFn(Resources::Cheer1) << "Cheer1.aif" << 1.0 << 5.0 << false;
    QTest::newRow("Cheer2") << SoundFn(Resources::Cheer2) << "Cheer2.aif" << 1.0 << 5.0 << false;
    QTest::newRow("Cheer3") << SoundFn(Resources::Cheer3) << "Cheer3.wav" << 1.0 << 5.0 << false;
}

void TestResources::sounds()
{
    QFETCH(SoundFn, accessor);
    QFETCH(QString, file);
    QFETCH(double, minSeconds);
    QFETCH(double, maxSeconds);
    QFETCH(bool, silent);

    Sound *s = accessor();
    QVERIFY(s);
    QVERIFY(!s->isNull());
    QCOMPARE(accessor(), s);
    QVERIFY2(s->durationSeconds() >= minSeconds && s->durationSeconds() <= maxSeconds,
             qPrintable(QString::number(s->durationSeconds())));

    const Samples raw = decode(":/res/" + file);
    QVERIFY(raw.rate >= 8000);
    QVERIFY(!raw.data.isEmpty());
    int peak = 0;
    for (short v : raw.data)
        peak = qMax(peak, qAbs(int(v)));
    if (silent)
        QCOMPARE(peak, 0);
    else
        QVERIFY2(peak > 8000 && peak < 32767, qPrintable(QString::number(peak))); // audible, not clipped
}

void TestResources::soundIsSharedWhilePlaying()
{
    Resources::Cheer2()->Play();
    QVERIFY(Resources::Cheer2()->IsPlaying());
    QVERIFY(TestEnv::waitFor([] { return !Resources::Cheer2()->IsPlaying(); }, 15000));
}

void TestResources::missingSoundIsNotLookedForAgain()
{
    QTemporaryDir dir;
    copyResources(dir.path(), {"silencesnd.aif"});
    Resources::setFolder(dir.path());
    QVERIFY(!Resources::silencesnd());
    QVERIFY(QFile::copy(":/res/silencesnd.aif", dir.filePath("silencesnd.aif")));
    QVERIFY(!Resources::silencesnd());
    QVERIFY(Resources::Cheer1()); // a sound from a plain folder loads as well
    QVERIFY(Resources::Cheer1()->durationSeconds() > 1.0);
}

QV_TEST_MAIN(TestResources)
#include "tst_resources.moc"
