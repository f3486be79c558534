// The built-in sounds and pictures: every accessor gives its resource, loaded once and kept;
// missing files behave as the program expects.
#include "testenv.h"

#include "platform/sound.h"
#include "shell/helppage.h"
#include "shell/resourcefolder.h"
#include "shell/resources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

using PictureFn = QPixmap *(*)();
using SoundFn = Sound *(*)();
// Registering the pointer types lets them travel through a QVariant, which the data tables need:
// addColumn<PictureFn> stores the accessor and QFETCH takes it out again.
Q_DECLARE_METATYPE(PictureFn)
Q_DECLARE_METATYPE(SoundFn)

namespace
{

// Samples of all channels lie interleaved in data. A rate of 0 with empty data is how decode()
// reports that a sound could not be copied or opened.
struct Samples {
    int rate = 0;
    int channels = 0;
    QVector<short> data;
};

// Reads a resource sound with libsndfile itself, from a copy outside the resource system.
Samples decode(const QString &resourcePath)
{
    Samples s;
    // libsndfile opens files by their path on disk and knows nothing of Qt's ":/" paths, so the
    // sound is copied out first. The folder goes away on return, when the samples are already in
    // memory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QFileInfo(resourcePath).fileName());
    if (!QFile::copy(resourcePath, path))
        return s;
    // libsndfile wants the format field to be 0 when a file is opened for reading, hence the
    // zeroed struct.
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f)
        return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.data.resize(info.frames * info.channels);
    // The read returns frames, not single samples, so the count is multiplied by the channels:
    // 1000 frames in stereo are 2000 shorts. The second resize cuts the buffer to what was really
    // read, and a short read leaves no zeros at the end.
    s.data.resize(sf_readf_short(f, s.data.data(), info.frames) * info.channels);
    sf_close(f);
    return s;
}

bool hasOpaqueWhite(const QImage &img)
{
    // In this format a pixel holds its own alpha and unscaled colours, so one comparison with
    // 0xFFFFFFFF finds white at full opacity. White with alpha 0 is 0x00FFFFFF and does not count.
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
    // Only fully clear pixels were counted; one with alpha 1 counts as visible.
    return n;
}

// A copy of the built-in resource folder on disk, without the files named in `leaveOut`.
void copyResources(const QString &to, const QStringList &leaveOut)
{
    const QDir from(QStringLiteral(":/res"));
    // The list holds the files directly in :/res and does not descend, so the Help folder is not
    // copied.
    for (const QString &name : from.entryList(QDir::Files)) {
        // A failing QVERIFY returns from this helper only. The test is marked as failed, but the
        // caller goes on to its next line.
        if (!leaveOut.contains(name))
            QVERIFY(QFile::copy(from.filePath(name), to + "/" + name));
    }
}

// One word of a test file, taken apart by the readers' rules: the line up to the carriage
// return; word field and saying split at the first character 17; spelling and alternate at the
// first "/".
struct TestLine {
    QString wordField, word, alt, saying;
    // Counts every character 17 in the line, also those after the first, so that shippedTests()
    // can insist on exactly one.
    int fieldSeparators = 0;
};

// On a file that breaks the format, sets *error and returns no lines. On success *error is left as
// it was, so the caller must pass an empty string to be able to tell the two apart.
QVector<TestLine> parseTestFile(const QByteArray &bytes, QString *error)
{
    QVector<TestLine> lines;
    if (bytes.isEmpty()) {
        *error = "empty file";
        return lines;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *error = "byte-order mark";
        return lines;
    }
    if (!bytes.endsWith('\r')) {
        *error = "last line does not end with a carriage return";
        return lines;
    }
    if (bytes.contains('\n')) {
        *error = "line feed in the file";
        return lines;
    }
    const QString text = QString::fromUtf8(bytes);
    // Decoding puts a replacement character where bytes are not valid UTF-8, so encoding again
    // gives other bytes: a lone FF comes back as EF BF BD.
    if (text.toUtf8() != bytes) {
        *error = "not UTF-8";
        return lines;
    }
    QStringList raw = text.split(QChar(13));
    // "a\rb\r" splits into "a", "b" and an empty string; left in, the last would be taken for a
    // line without a word.
    raw.removeLast(); // after the final line end
    for (const QString &line : raw) {
        TestLine t;
        t.fieldSeparators = line.count(QChar(17));
        const int sep = line.indexOf(QChar(17));
        t.wordField = sep < 0 ? line : line.left(sep);
        // With "cat/kat", character 17 and "The cat sat." the word field is "cat/kat", the word
        // "cat", the alternate "kat" and the saying "The cat sat.". A second character 17 would
        // end the saying there.
        t.saying = sep < 0 ? QString() : line.mid(sep + 1).section(QChar(17), 0, 0);
        t.word = t.wordField.section('/', 0, 0);
        t.alt = t.wordField.contains('/') ? t.wordField.section('/', 1, 1) : QString();
        lines += t;
    }
    return lines;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The install reads ":/install" at start-up, before anything has asked for a picture.
    void initTestCase()
    {
        // Qt Test calls init() before the test functions but not before this one, so both files
        // must be found without any call to Resources having been made here.
        QVERIFY(QFileInfo(":/install/Tests/Everything").isFile());
        QVERIFY(QFileInfo(":/res/Help/index.htm").isFile());
    }
    // Runs before each test function and each data row, so a test may leave its own temporary
    // folder set. The tests count on setFolder() dropping what was kept: Star is loaded by
    // pictures(), yet must be null once missingPictureIsFoundLater() has changed the folder.
    void init() { Resources::setFolder(QStringLiteral(":/res")); }
    void cleanupTestCase() { Resources::setFolder(QStringLiteral(":/res")); }

    // Qt Test pairs the slots by name: the one ending in _data fills the table, then the other
    // runs once for each row. Renaming one without the other breaks the pair.
    void pictures_data();
    void pictures();
    void owlFacesCoverTheirCanvas();
    void owlFaceNumbers();
    void whiteTransparency();
    void missingPictureIsFoundLater();

    void sounds_data();
    void sounds();
    void missingSoundIsNotLookedForAgain();

    void shippedTests_data();
    void shippedTests();
    void masterTestHoldsEveryWord();

    void helpPage();
    void helpPageUnwritable();
};

void TestResources::pictures_data()
{
    // Each row below must give its values in this column order and with exactly these types, which
    // Qt Test checks while the tests run.
    QTest::addColumn<PictureFn>("accessor");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("whiteTransparent");

    const QSize body(100, 118), face(100, 100), icon(32, 32), row(16, 16);
    // The cast gives the value the column's own type, a pointer to the accessor, so the row stores
    // the function and pictures() decides when to call it.
    QTest::newRow("owlbody1") << PictureFn(Resources::owlbody1) << "owlbody1.png" << body << true;
    QTest::newRow("owlbody2") << PictureFn(Resources::owlbody2) << "owlbody2.png" << body << true;
    QTest::newRow("owlbody3") << PictureFn(Resources::owlbody3) << "owlbody3.png" << body << true;
    QTest::newRow("owlbody4") << PictureFn(Resources::owlbody4) << "owlbody4.png" << body << true;
    QTest::newRow("owlbody5") << PictureFn(Resources::owlbody5) << "owlbody5.png" << body << true;
    QTest::newRow("owlface1") << PictureFn(Resources::owlface1) << "owlface1.png" << face << true;
    QTest::newRow("owlface8") << PictureFn(Resources::owlface8) << "owlface8.png" << face << true;
    // The title has no clear background: with false in the last column, pictures() allows opaque
    // white and demands that not one pixel is transparent.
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

    // Checked before the accessor is called, so that a file left out of the resources is told
    // apart from one that does not load.
    QVERIFY(QFile::exists(":/res/" + file));
    QPixmap *pic = accessor();
    QVERIFY(pic);
    QCOMPARE(pic->size(), size);
    QCOMPARE(accessor(), pic); // kept, not loaded again

    const QImage img = pic->toImage();
    // Opaque white is refused only where whiteTransparent is set; the other pictures may contain
    // it.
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
    // 9 and 10 are left out because no frames have these numbers; owlFaceNumbers() expects null
    // for them.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15}) {
        QPixmap *face = Resources::owlface(n);
        QVERIFY2(face, qPrintable(QString("owlface%1").arg(n)));
        QVERIFY(QFile::exists(QString(":/res/owlface%1.png").arg(n)));
        QCOMPARE(face->size(), QSize(100, 100));
        const QImage img = face->toImage().copy(canvas);
        // Only the canvas part, cut out above, has to be opaque. The rest of the 100 x 100 picture
        // may be clear.
        QCOMPARE(transparentPixels(img), 0);
    }
    const QImage rest = Resources::owlface1()->toImage().copy(canvas).convertToFormat(QImage::Format_ARGB32);
    for (QPixmap *body : {Resources::owlbody1(), Resources::owlbody2(), Resources::owlbody3(),
                          Resources::owlbody4(), Resources::owlbody5()}) {
        // The face sits at (45, 30) on the body, so pixel (x, y) of the resting face is compared
        // with (45 + x, 30 + y) of the body picture. Moving the face in the artwork means changing
        // this rectangle.
        const QImage onBody =
            body->toImage().copy(QRect(45, 30, 31, 24)).convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 31; ++x) {
                const QRgb a = rest.pixel(x, y), b = onBody.pixel(x, y);
                // Small colour differences are let through: red, green and blue off by 4 each add
                // up to 12 and pass, while 5, 4 and 4 make 13 and count as differing. Alpha is not
                // compared.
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
    // These compare pointers, not pixels: the numbered and the named accessor must hand out the
    // same kept picture.
    QCOMPARE(Resources::owlface(1), Resources::owlface1());
    QCOMPARE(Resources::owlface(8), Resources::owlface8());
    for (int n : {0, 9, 10, 16, -1})
        QVERIFY(!Resources::owlface(n));
}

// White pixels vanish in every picture but the title and the certificate icon.
void TestResources::whiteTransparency()
{
    QTemporaryDir dir;
    // The format has no alpha, so any clear pixel found later was made by the loader and not read
    // from the file.
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(200, 10, 10));
    img.setPixel(1, 0, qRgb(254, 255, 255)); // near white stays
    for (const char *name : {"Star.png", "QVTitle.png", "cericn.png", "owlbody1.png"})
        QVERIFY(img.save(dir.filePath(name)));
    Resources::setFolder(dir.path());

    // Pixel (3, 1) was only filled with white and must be clear now, while the two pixels set by
    // hand stay opaque. For the red one the whole value is compared, which includes its alpha of
    // 255.
    const QImage star = Resources::Star()->toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(star.pixel(3, 1)), 0);
    QCOMPARE(star.pixel(0, 0), qRgb(200, 10, 10));
    QCOMPARE(qAlpha(star.pixel(1, 0)), 255);
    QCOMPARE(qAlpha(Resources::owlbody1()->toImage().pixel(2, 1)), 0);
    // The same white pixel must come back as opaque white from the two pictures that are exempt.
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
    // Asked twice, so that a null kept from the first call would show. A missing picture must be
    // looked for on each call, which is why the copy made below is found without another
    // setFolder().
    QVERIFY(!Resources::Star());
    QVERIFY(Resources::Book()); // the others are there
    QVERIFY(QFile::copy(":/res/Star.png", dir.filePath("Star.png")));
    QPixmap *star = Resources::Star();
    QVERIFY(star);
    QCOMPARE(star->size(), QSize(32, 32));
}

void TestResources::sounds_data()
{
    // The two limits are doubles and their values must be written as such: a plain 1 would be an
    // int and not fit the column.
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
    // The length comes from Sound itself, and both limits are allowed values. The checks further
    // down read the file separately through libsndfile.
    QVERIFY2(s->durationSeconds() >= minSeconds && s->durationSeconds() <= maxSeconds,
             qPrintable(QString::number(s->durationSeconds())));

    const Samples raw = decode(":/res/" + file);
    // Also catches a failed decode(), which leaves the rate at 0.
    QVERIFY(raw.rate >= 8000);
    QVERIFY(!raw.data.isEmpty());
    int peak = 0;
    // The sample is widened to int before qAbs because the lowest short, -32768, has no positive
    // counterpart in 16 bits. It becomes 32768 and so fails the clipping limit below.
    for (short v : raw.data)
        peak = qMax(peak, qAbs(int(v)));
    if (silent)
        QCOMPARE(peak, 0);
    else
        QVERIFY2(peak > 8000 && peak < 32767, qPrintable(QString::number(peak))); // audible, not clipped
}

void TestResources::missingSoundIsNotLookedForAgain()
{
    QTemporaryDir dir;
    copyResources(dir.path(), {"silencesnd.aif"});
    Resources::setFolder(dir.path());
    // This first call settles the answer: unlike a picture, a missing sound is remembered as
    // missing. The file is then put in place, and the next call must still give null.
    QVERIFY(!Resources::silencesnd());
    QVERIFY(QFile::copy(":/res/silencesnd.aif", dir.filePath("silencesnd.aif")));
    QVERIFY(!Resources::silencesnd());
    QVERIFY(Resources::Cheer1()); // a sound from a plain folder loads as well
    QVERIFY(Resources::Cheer1()->durationSeconds() > 1.0);
}

void TestResources::shippedTests_data()
{
    QTest::addColumn<QString>("path");
    // Comes before the walk because the rows are made from the resource tree itself, and Qt Test
    // runs this slot ahead of init().
    Resources::initBuiltIn();
    QDirIterator it(":/install/Tests", QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // The row is named by its path below Tests, so a failure names the file at once:
        // ":/install/Tests/Everything" gives "Everything".
        QTest::newRow(qPrintable(path.mid(QStringLiteral(":/install/Tests/").size()))) << path;
        ++n;
    }
    // One file is not enough, since that could be the master test alone.
    QVERIFY2(n > 1, "no tests are shipped");
}

void TestResources::shippedTests()
{
    QFETCH(QString, path);
    const QString relative = path.mid(QStringLiteral(":/install/Tests/").size());
    // Tests lie in unit folders; only the master test sits directly in Tests, without extension.
    if (relative == "Everything")
        QVERIFY(!relative.contains('/'));
    else {
        // Exactly one slash means one unit folder and the file in it, with no deeper nesting.
        QCOMPARE(relative.count('/'), 1);
        QVERIFY(relative.endsWith(".txt"));
    }

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString error;
    const QVector<TestLine> lines = parseTestFile(f.readAll(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(lines.size() >= 8);
    // Words are kept in lower case, so "May" and "may" in one file count as the same word twice.
    QSet<QString> seen;
    for (const TestLine &t : lines) {
        const QString where = relative + ": " + t.wordField;
        QVERIFY2(!t.word.isEmpty(), qPrintable(where));
        // With exactly one separator the saying is everything after it; a second would have cut it
        // short in parseTestFile().
        QCOMPARE(t.fieldSeparators, 1);
        QVERIFY2(t.wordField.count('/') <= 1, qPrintable(where));
        QVERIFY2(t.wordField.trimmed() == t.wordField && t.saying.trimmed() == t.saying, qPrintable(where));
        QVERIFY2(!seen.contains(t.word.toLower()), qPrintable("twice: " + where));
        seen.insert(t.word.toLower());
        // Every word has a saying that uses it, short enough for the editor's saying field, and
        // free of the separators of the pupil file where it is stored after a drill.
        QVERIFY2(!t.saying.isEmpty(), qPrintable(where));
        QVERIFY2(t.saying.size() <= 125, qPrintable(where));
        // Looks for the word as plain text in either case, so "cat" is also found inside
        // "catalog".
        QVERIFY2(t.saying.contains(t.word, Qt::CaseInsensitive), qPrintable(where));
        for (QChar bad : {QChar('\\'), QChar('|'), QChar('/')})
            QVERIFY2(!t.saying.contains(bad), qPrintable(where));
        // Finds tabs and other control characters. The character 17 between the fields is one too,
        // but it is not in either part after the split.
        for (QChar c : t.wordField + t.saying)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(where));
    }
}

void TestResources::masterTestHoldsEveryWord()
{
    QFile master(":/install/Tests/Everything");
    QVERIFY(master.open(QIODevice::ReadOnly));
    QString error;
    QHash<QString, QString> sayings;
    // Keyed in lower case like the lookups below, so a word may be capitalised differently in its
    // unit and in the master test.
    for (const TestLine &t : parseTestFile(master.readAll(), &error))
        sayings.insert(t.word.toLower(), t.saying);
    QVERIFY(error.isEmpty());

    // The filter leaves out the master test, which has no extension, so it is not compared with
    // itself.
    QDirIterator it(":/install/Tests", {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    int words = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const TestLine &t : parseTestFile(f.readAll(), &error)) {
            QVERIFY2(sayings.contains(t.word.toLower()), qPrintable(t.word));
            QVERIFY(!sayings.value(t.word.toLower()).isEmpty());
            // Counts a word again for each unit file it appears in; the total is not the number of
            // different words.
            ++words;
        }
    }
    QVERIFY(words >= 100);
}

// The help page and every picture it shows come out as real files a browser can open.
void TestResources::helpPage()
{
    const QString index = Resources::helpPagePath();
    QVERIFY(!index.isEmpty());
    QCOMPARE(index, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        "/Quorvel/Help/index.htm");
    QFile f(index);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // Closed because the same QFile is opened again below, to damage the page and to read it once
    // more.
    f.close();
    QVERIFY(html.contains("<title>Quorvel Help</title>"));

    const QDir folder = QFileInfo(index).dir();
    // Takes the src value of each img tag. The pattern contains a bracket followed by a quote,
    // which would end a plain raw string, hence the "re" delimiter.
    QRegularExpression img(R"re(<img[^>]*\ssrc="([^"]+)")re");
    int pictures = 0;
    for (auto m = img.globalMatch(html); m.hasNext();) {
        const QString src = m.next().captured(1);
        // Sources are resolved from the page's own folder, as a browser does, and each picture is
        // really decoded, so a file that exists but is damaged fails too.
        QVERIFY2(!QImage(folder.filePath(src)).isNull(), qPrintable(src));
        ++pictures;
    }
    // Without a minimum, a page in which the pattern finds nothing would pass the loop above
    // unnoticed.
    QVERIFY(pictures > 5);
    QRegularExpression link(R"re(href="#([^"]+)")re");
    for (auto m = link.globalMatch(html); m.hasNext();) {
        const QString id = m.next().captured(1);
        // Each link within the page needs an element with that id, or a click on it would lead
        // nowhere.
        QVERIFY2(html.contains("id=\"" + id + "\""), qPrintable(id));
    }

    // A damaged copy is put right on the next call.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("broken");
    f.close();
    QCOMPARE(Resources::helpPagePath(), index);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared with the text read before the damage, so the page must be restored in full and not
    // merely exist.
    QCOMPARE(QString::fromUtf8(f.readAll()), html);
}

void TestResources::helpPageUnwritable()
{
    const QString support =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorvel";
    // An earlier helpPage() has left a real folder here, and it must go before a file can take its
    // name.
    QDir(support + "/Help").removeRecursively();
    QVERIFY(QDir().mkpath(support));
    QFile blocker(support + "/Help"); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Failure is reported as an empty string, not as the path of a page that was never written.
    QCOMPARE(Resources::helpPagePath(), QString());
    QVERIFY(blocker.remove());
    // With the blocker gone the next call must succeed, so a failure may not be remembered.
    QVERIFY(!Resources::helpPagePath().isEmpty());
}

// The class has Q_OBJECT in a .cpp file, so the moc output is included right after this line,
// where the class is already declared.
QV_TEST_MAIN(TestResources)
#include "tst_resources.moc"
