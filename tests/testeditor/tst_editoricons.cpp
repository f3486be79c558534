// The word list's row icons (a saying, a recording, both) change on screen as soon as what they
// show changes: a first saying typed, a recording deleted, sayings filled in by auto-fill. What
// the window shows is read back from the screen and compared with what the list draws now.
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "editorkit.h"
#include "shell/datafolders.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "testeditor/thread4.h"

using namespace Module1;
using EditorKit::S17;

namespace
{
// Where row's icon stands, in the list's viewport.
QRect iconArea(TestEditor *e, int row)
{
    const QRect r = e->WordListBox->visualItemRect(e->WordListBox->item(row));
    return QRect(r.left() + 160, r.top(), 60, r.height()).intersected(e->WordListBox->viewport()->rect());
}

// What the screen shows there.
QImage onScreen(TestEditor *e, const QRect &area)
{
    QWidget *viewport = e->WordListBox->viewport();
    const QPoint at = viewport->mapTo(e, area.topLeft());
    return e->screen()
        ->grabWindow(e->winId(), at.x(), at.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the list draws there now.
QImage drawnNow(TestEditor *e, const QRect &area)
{
    return e->WordListBox->viewport()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

bool writeMaster(const QString &text)
{
    const QString folder = DataFolders::supportFolderPath() + "/Tests";
    QDir().mkpath(folder);
    QFile f(folder + "/Everything");
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}
} // namespace

class EditorIconsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QDir().mkpath(QVPrefsFolder()); }
    void cleanup()
    {
        QDir(DataFolders::supportFolderPath() + "/Tests").removeRecursively();
        QVERIFY(EditorKit::closeQuietly());
    }

    void iconRedrawnAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a first saying typed") << "saying";
        QTest::newRow("a recording deleted") << "delete";
        QTest::newRow("sayings filled in by auto-fill") << "autofill";
    }
    void iconRedrawnAtOnce()
    {
        QFETCH(QString, change);
        if (change == "delete")
            EditorKit::writeRecording("cat", 1.0);
        if (change == "autofill")
            QVERIFY(writeMaster("cat" + S17 + "A cat sat on the mat.\rdog" + S17 + "A dog dug.\r"));
        TestEditor *e = EditorKit::openOn({"cat", "dog"});
        e->selectRow(0);
        if (change == "saying")
            e->SayingField->setFocus();
        QVERIFY(TestEnv::waitExposed(e));
        // Auto-fill ends on the first row, selected again: the second row shows whether the
        // others are drawn anew.
        const QRect area = iconArea(e, change == "autofill" ? 1 : 0);
        QVERIFY(!area.isEmpty());
        QVERIFY(TestEnv::waitFor([&] { return onScreen(e, area) == drawnNow(e, area); }));
        const QImage before = onScreen(e, area);

        if (change == "saying") {
            QTest::keyClicks(e->SayingField, "Meow.");
            QCOMPARE(Saying.value(1), QStringLiteral("Meow."));
        } else if (change == "delete") {
            bool timedOut = false;
            DrillKit::whenShown<SureModal>([](SureModal *q) { q->YesButton->click(); }, &timedOut);
            e->DeleteButton->click();
            QVERIFY(!timedOut);
            QVERIFY(!QFileInfo::exists(RecordedWord::recordingPath("cat")));
        } else {
            e->AutoFillButton->click();
            QVERIFY(TestEnv::waitFor([e] { return !e->Threadet->isRunning(); }));
            QCOMPARE(Saying.value(2), QStringLiteral("A dog dug."));
        }

        // The list now draws another icon, and the screen shows it.
        QVERIFY(drawnNow(e, area) != before);
        QVERIFY2(TestEnv::waitFor([&] { return onScreen(e, area) == drawnNow(e, area); }, 3000),
                 "the screen still shows the row's old icon");
    }
};

QV_TEST_MAIN(EditorIconsTest)
#include "tst_editoricons.moc"
