// Auto-fill of sayings from the master test "Everything": the run on the editor's thread, its
// progress window, Stop, the master test in network mode, and the two failure messages.
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>

#include "editorkit.h"
#include "shell/datafolders.h"
#include "shell/messagedialog.h"
#include "testeditor/autofillwindow.h"
#include "testeditor/thread4.h"

using namespace Module1;
using EditorKit::S17;

// Each case writes a master test, opens the editor on a small test, runs Auto-Fill and reads the
// results from the Module1 lists Saying and EntireLine. Entries there count from 1, so the
// expected lists begin with an empty string for place 0.
class AutoFillTest : public QObject
{
    Q_OBJECT
    TestEditor *e = nullptr;

    // An entry is the word, character 17 and the saying, ended by a carriage return. An existing
    // master is overwritten. The result is false for an empty text too, because at least one byte
    // must be written.
    static bool writeMaster(const QString &folder, const QString &text)
    {
        QDir().mkpath(folder);
        QFile f(folder + "/Everything");
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
    }
    static QString localTests() { return DataFolders::supportFolderPath() + "/Tests"; }

    QString m_said; // the failure notice the run waited on
    // Runs Auto-Fill to its end; a failure notice it waits on is read and answered on the way.
    bool runToEnd()
    {
        m_said.clear();
        e->AutoFillButton->click();
        // The condition does work as well as test: the run waits for its notice to be answered, so
        // without the click in here it would not end before the time runs out.
        return TestEnv::waitFor([this] {
            if (MessageDialog1::exists() && MessageDialog1::shared()->isVisible()) {
                MessageDialog1 *box = MessageDialog1::shared();
                m_said = box->StaticText1->text();
                // The mark makes a later comparison with the plain message fail, so a notice that
                // does not block the editor is noticed.
                if (box->windowModality() == Qt::NonModal)
                    m_said.prepend(QStringLiteral("(shown without waiting) "));
                box->PushButton1->click();
            }
            return !e->Threadet->isRunning();
        });
    }
    // Gives the notice that runToEnd answered. One that is still up after the run is closed here
    // and marked, since the run should have waited for it.
    QString closeMessage()
    {
        if (MessageDialog1::exists()) { // left on screen: the run did not wait on it
            m_said = QStringLiteral("(shown without waiting) ") + MessageDialog1::shared()->StaticText1->text();
            MessageDialog1::shared()->PushButton1->click();
            TestEnv::waitFor([] { return !MessageDialog1::exists(); });
        }
        return m_said;
    }

private Q_SLOTS:
    void init()
    {
        NetworkActive = false;
        // Removes the master test of the previous case, so a case finds only what it wrote itself.
        QDir(localTests()).removeRecursively();
    }
    void cleanup()
    {
        // The progress window stays open after a finished run and is closed by its own button
        // before the editor goes.
        if (AutoFillWindow::exists())
            AutoFillWindow::shared()->PushButton1->click();
        QVERIFY(EditorKit::closeQuietly());
        NetworkActive = false;
    }

    void missingMasterChangesNothing()
    {
        e = EditorKit::openOn({"cat"});
        // Removed after the editor is open, right before the run, so nothing done while opening
        // can leave a master behind.
        QFile::remove(localTests() + "/Everything");
        QVERIFY(runToEnd());
        QCOMPARE(
            closeMessage(),
            QStringLiteral("To Auto-Fill sayings, the test \"Everything\" must be in the \"Tests\" folder."));
        QVERIFY(!AutoFillWindow::exists());
        QVERIFY(Saying.value(1).isEmpty());
        QVERIFY(!changed);
    }

    void fillsWordsWithoutSaying_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QStringList>("sayings");
        QTest::addColumn<int>("matches");
        // Of the four words, cat and grey/gray get a saying, dog keeps "Mine." and emu is not in
        // the master: 2 matches. With replacement dog counts as well, which makes 3.
        QTest::newRow("only empty sayings")
            << false << QStringList({"", "A cat.", "Mine.", "", "Grey."}) << 2;
        QTest::newRow("replace existing") << true << QStringList({"", "A cat.", "Woof.", "", "Grey."}) << 3;
    }
    void fillsWordsWithoutSaying()
    {
        QFETCH(bool, replace);
        QFETCH(QStringList, sayings);
        // "CAT" has to serve the word cat, so letter case is ignored, and "gray" has to be found
        // through the second spelling in grey/gray.
        QVERIFY(
            writeMaster(localTests(), "dog" + S17 + "Woof.\rCAT" + S17 + "A cat.\rgray" + S17 + "Grey.\r"));
        e = EditorKit::openOn({"cat", "dog|Mine.", "emu", "grey/gray"});
        const QByteArray onDisk = EditorKit::fileBytes(TestFile);
        // Selects a row other than the first, so that ListIndex 0 after the run shows that the
        // selection was moved.
        e->selectRow(3);
        e->ReplaceSayingsCheckbox->setChecked(replace);
        QVERIFY(runToEnd());
        QCOMPARE(Saying, sayings);
        // The full line must be renewed along with the saying, or the two lists would contradict
        // each other.
        QCOMPARE(EntireLine.value(1), "cat" + S17 + "A cat.");
        QVERIFY(AutoFillWindow::exists());
        AutoFillWindow *w = AutoFillWindow::shared();
        QFETCH(int, matches);
        QCOMPARE(w->StaticText6->text(), QString::number(matches));
        QCOMPARE(w->StaticText3->text(), QStringLiteral("Seeking Match for :"));
        QCOMPARE(w->StaticText9->text(), QStringLiteral("grey/gray"));
        // Progress counts words sought and not matches: it reaches 4 although emu found nothing.
        QCOMPARE(w->ProgressBar1->value(), 4);
        QCOMPARE(w->PushButton1->text(), QStringLiteral("OK"));
        QVERIFY(w->PushButton1->isDefault());
        QVERIFY(changed);
        QVERIFY(e->isWindowModified());
        QCOMPARE(e->ListIndex(), 0);
        QCOMPARE(e->SayingField->toPlainText(), QStringLiteral("A cat."));
        // The run changes only the lists in memory; the file stays as it was until the test is
        // saved, which is why the window is marked as modified.
        QCOMPARE(EditorKit::fileBytes(TestFile), onDisk);
        w->PushButton1->click();
        QVERIFY(TestEnv::waitFor([] { return !AutoFillWindow::exists(); }));
    }

    // Stop before the first word: no word is sought, the window is gone for good.
    void stopEndsTheRun()
    {
        QVERIFY(writeMaster(localTests(), "cat" + S17 + "A cat.\rdog" + S17 + "Woof.\r"));
        e = EditorKit::openOn({"cat", "dog"});
        e->AutoFillButton->click(); // the run is at its first yield, indexing the master
        QVERIFY(e->Threadet->isRunning());
        QVERIFY(AutoFillWindow::exists());
        // No events are processed between the two clicks, so the run cannot get past its first
        // yield before it is told to stop.
        AutoFillWindow::shared()->PushButton1->click();
        QVERIFY(stopmerge);
        // The click only raises stopmerge; the run ends once it is resumed and sees the flag, so
        // this has to be waited for.
        QVERIFY(TestEnv::waitFor([this] { return !e->Threadet->isRunning(); }));
        QVERIFY(!AutoFillWindow::exists());
        QVERIFY(Saying.value(1).isEmpty());
        QVERIFY(Saying.value(2).isEmpty());
        // Pressing again runs anew.
        QVERIFY(runToEnd());
        // The flag from the stopped run must not hold back the new one, which gets as far as the
        // second word.
        QCOMPARE(Saying.value(2), QStringLiteral("Woof."));
    }

    // In network mode the master test behind the link is used, not the local one.
    void networkMaster()
    {
        // Both masters know the word cat but with different sayings, so the result tells which of
        // them was read.
        const QString net = TestEnv::home() + "/server/Quorvel Network";
        QVERIFY(writeMaster(net + "/Tests", "cat" + S17 + "Network cat.\r"));
        QVERIFY(writeMaster(localTests(), "cat" + S17 + "Local cat.\r"));
        // A link can be left over when an earlier run failed before its last line, and QFile::link
        // does not replace an existing file.
        QFile::remove(DataFolders::networkLinkPath());
        QVERIFY(QFile::link(net, DataFolders::networkLinkPath()));
        e = EditorKit::openOn({"cat"});
        // Switched on only after the editor is open, so the test itself is still loaded in local
        // mode.
        NetworkActive = true;
        QVERIFY(runToEnd());
        QCOMPARE(Saying.value(1), QStringLiteral("Network cat."));
        NetworkActive = false;
        QFile::remove(DataFolders::networkLinkPath());
    }

    void characterBeyondTheIndex_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("sayings");
        // U+0100 is 256, one more than fits in a byte. In the master it ends the run before any
        // word is filled, so even cat, listed ahead of it, stays empty.
        QTest::newRow("in the master")
            << "cat" + S17 + "A cat.\r\u0100x" + S17 + "y\r" << QStringList({"cat"}) << QStringList({"", ""});
        // Words are handled in order: the first cat is filled and keeps its saying, the second
        // word ends the run, and the last cat stays empty although the master has it.
        QTest::newRow("in a test word") << "cat" + S17 + "A cat.\r" << QStringList({"cat", "\u0100x", "cat"})
                                        << QStringList({"", "A cat.", "", ""});
    }
    void characterBeyondTheIndex()
    {
        QFETCH(QString, master);
        QFETCH(QStringList, words);
        QVERIFY(writeMaster(localTests(), master));
        e = EditorKit::openOn(words);
        QVERIFY(runToEnd());
        QCOMPARE(closeMessage(),
                 QStringLiteral("An error occurred reading the test \"Everything\". Make sure "
                                "it has at least read permissions."));
        QTEST(Saying, "sayings");
    }
};

QV_TEST_MAIN(AutoFillTest)
#include "tst_autofill.moc"
