// Saving a test from the editor (Save, Save As, a failed write) and closing the editor with the
// save-changes question.
#include <QFileDialog>
#include <QPushButton>

#include <optional>

#include "../shell/settingsfixture.h"
#include "editorkit.h"
#include "nametable.h"
#include "selection/chooserlists.h"
#include "smallvolume.h"
#include "shell/messagedialog.h"
#include "testeditor/savechangesdialog.h"
#include "testeditor/testfile.h"

using namespace Module1;
using EditorKit::S17;

class EditorSaveTest : public QObject
{
    Q_OBJECT
    TestEditor *e = nullptr;
    QString offeredFolder, offeredName;
    int asked = 0;

    // The save dialog answers with path (empty: cancel) and records what it offered.
    void answerSaveWith(const QString &path)
    {
        TestEditor::setSaveChooserForTests(
            [this, path](QWidget *, const QString &folder, const QString &name) {
                ++asked;
                offeredFolder = folder;
                offeredName = name;
                return path;
            });
    }

    // Presses a button of the save-changes question once it is up.
    void answerSheet(const QString &button, bool *timedOut)
    {
        DrillKit::whenShown<SaveChangesDialog>(
            [button](SaveChangesDialog *sheet) {
                QCOMPARE(sheet->QueryText->text(),
                         QStringLiteral("Would you like to save the changes you made to your test before "
                                        "closing it?"));
                QPushButton *pressed = sheet->findChild<QPushButton *>(button);
                QVERIFY(pressed);
                pressed->click();
            },
            timedOut);
    }

private Q_SLOTS:
    void init()
    {
        asked = 0;
        offeredFolder.clear();
        offeredName.clear();
        TestEditor::setSaveChooserForTests(nullptr);
        QuitWindowClose = true;
        quitwindow = false;
    }
    void cleanup()
    {
        TestEditor::setSaveChooserForTests(
            [](QWidget *, const QString &, const QString &) { return QString(); });
        QVERIFY(EditorKit::closeQuietly());
        QVERIFY(!MessageDialog1::exists());
    }

    // Save writes exactly the open words to the test's own file, in list order.
    void saveReplacesTheFile()
    {
        e = EditorKit::openOn({"ant|Ants dig.", "bee/bea", "cow"});
        const QString file = TestFile;
        e->selectRow(2);
        EditorKit::typeInto(e->Word1Field, "cow ");
        EditorKit::typeInto(e->AltWordField, "kow");
        e->NewWordButton->click();
        answerSaveWith(QStringLiteral("/nowhere/never.txt"));
        e->SaveTestMethod();
        QCOMPARE(asked, 0);
        QCOMPARE(EditorKit::fileBytes(file),
                 QByteArray("ant\x11"
                            "Ants dig.\rbee/bea\x11\rNew Word\x11\rcow/kow\x11\r"));
        QVERIFY(!changed);
        QVERIFY(!e->isWindowModified());
        QCOMPARE(TestFile, file);
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        QCOMPARE(MainWindow::shared()->LoadTestLabel->text(), QStringLiteral("Animals"));
    }

    // A new test, or a test whose file went away, is saved through Save As.
    void saveWithoutFileAsksForOne()
    {
        DrillKit::program()->NewTestMethod();
        EditorKit::dismissNoDevice();
        e = TestEditor::shared();
        const QString target = NetActiveFol(false) + "/Fresh.txt";
        answerSaveWith(target);
        e->SaveTestMethod();
        QCOMPARE(asked, 1);
        QCOMPARE(offeredName, QStringLiteral("Untitled.txt"));
        QCOMPARE(offeredFolder, NetActiveFol(false));
        QCOMPARE(EditorKit::fileBytes(target), QByteArray("New Word\x11\r"));
        QCOMPARE(TestFile, target);
        QCOMPARE(e->TemporaryTestFile, target);
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Fresh.txt"));
        QVERIFY(!changed);
        QVERIFY(MainWindow::shared()->LoadTestLabel->text().isEmpty());
        QVERIFY(MainWindow::shared()->CategoryLabel->text().isEmpty());
    }

    void saveAsOfferedFromTestsFolderWithTheFileName()
    {
        TestFile = DrillKit::writeTest(QStringLiteral("Unit 1"), QStringLiteral("Birds"), {"owl"});
        MainWindow::shared()->ParseLoadTest();
        MainWindow::shared()->EditTestMethod();
        EditorKit::dismissNoDevice();
        e = TestEditor::shared();
        const QString target = NetActiveFol(false) + "/Birds copy.txt";
        answerSaveWith(target);
        e->SaveTestAsMethod();
        QCOMPARE(offeredFolder, NetActiveFol(false));
        QCOMPARE(offeredName, QStringLiteral("Birds.txt"));
        QCOMPARE(EditorKit::fileBytes(target), QByteArray("owl\x11\r"));
        QVERIFY(MainWindow::shared()->LoadTestLabel->text().isEmpty());
    }

    // Cancelled Save As: nothing written, title kept, the test marked changed.
    void cancelledSaveAs()
    {
        e = EditorKit::openOn({"ant"});
        const QString file = TestFile;
        const QByteArray before = EditorKit::fileBytes(file);
        answerSaveWith(QString());
        e->SaveTestAsMethod();
        QCOMPARE(EditorKit::fileBytes(file), before);
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        QVERIFY(changed);
        QCOMPARE(e->TemporaryTestFile, file);
    }

    // A refused name or a failed write changes nothing and says so.
    void failedSaveAsKeepsState_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("control character") << "/Bad\x01name.txt"
                                           << "That name cannot be used.";
        QTest::newRow("folder missing") << "/no such folder/x.txt"
                                        << "could not be saved";
    }
    void failedSaveAsKeepsState()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        e = EditorKit::openOn({"ant"});
        const QString file = TestFile;
        EditorKit::typeInto(e->Word1Field, "ants");
        answerSaveWith(NetActiveFol(false) + target);
        QString said;
        bool timedOut = false;
        DrillKit::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                said = box->StaticText1->text();
                box->PushButton1->click();
            },
            &timedOut);
        e->SaveTestAsMethod();
        QVERIFY(!timedOut);
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY2(said.endsWith(u'.'), qPrintable(said)); // every message is whole sentences
        QCOMPARE(TestFile, file);
        QCOMPARE(e->TemporaryTestFile, file);
        QVERIFY(changed);
        QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        QVERIFY(!QFileInfo::exists(NetActiveFol(false) + target));
    }

    // Save As keeps the name rules of every dialog that takes a name: the file's name is the
    // test's name in every list.
    void saveAsNameRules_data() { NameTable::addRows(NameTable::Dialog::SaveDialog); }
    void saveAsNameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, made);
        e = EditorKit::openOn({"ant"});
        const QString file = TestFile;
        const QString folder = NetActiveFol(false);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EditorKit::typeInto(e->Word1Field, "ants");
        answerSaveWith(folder + "/" + name);
        // Held by the poll too: one still waiting when the case ends writes nowhere it should not.
        auto said = std::make_shared<QStringList>();
        DrillKit::whenShown<MessageDialog1>(
            [said](MessageDialog1 *box) {
                *said << box->StaticText1->text();
                box->PushButton1->click();
            },
            nullptr, 1000);
        e->SaveTestAsMethod();
        QTest::qWait(message.isEmpty() ? 1100 : 0); // a message, had one come, is answered
        QCOMPARE(*said, message.isEmpty() ? QStringList() : QStringList{message});
        const QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (made.isEmpty()) {
            QCOMPARE(after, before);
            QCOMPARE(TestFile, file);
            QCOMPARE(e->TemporaryTestFile, file);
            QVERIFY(changed);
            QCOMPARE(e->editorTitle(), QStringLiteral("Test Editor : Animals.txt"));
        } else {
            QCOMPARE(EditorKit::fileBytes(folder + "/" + made), QByteArray("ants\x11\r"));
            QCOMPARE(TestFile, folder + "/" + made);
            QCOMPARE(e->editorTitle(), "Test Editor : " + made);
            QVERIFY(!changed);
            QVERIFY(QFile::remove(folder + "/" + made));
        }
    }

    // Names typed key by key into the real save dialog: the test is written with ".txt" at its
    // end whatever dots its name holds, and the program's list of tests shows it.
    void typedNamesInTheSaveDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        for (const NameTable::TypedName &typed : NameTable::typedNames())
            QTest::newRow(typed.tag) << typed.name << typed.name + ".txt";
        QTest::newRow("no dot") << "Spring Words" << "Spring Words.txt";
        QTest::newRow("ends in .txt already") << "Week 4.TXT" << "Week 4.TXT";
    }
    void typedNamesInTheSaveDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        e = EditorKit::openOn({"ant"});
        const QString folder = NetActiveFol(false);
        EditorKit::typeInto(e->Word1Field, "ants");
        bool timedOut = false;
        DrillKit::whenShown<QFileDialog>(
            [name](QFileDialog *dialog) {
                NameTable::typeIntoSaveDialog(dialog, name);
            },
            &timedOut);
        e->SaveTestAsMethod();
        QVERIFY(!timedOut);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY2(files.contains(file), qPrintable(files.join(" | ")));
        QCOMPARE(EditorKit::fileBytes(folder + "/" + file), QByteArray("ants\x11\r"));
        QCOMPARE(TestFile, folder + "/" + file);
        QVERIFY(!changed);
        const QStringList listed = ChooserLists::fileRows(folder, ChooserLists::FileKind::Tests);
        QVERIFY2(listed.contains(file.left(file.size() - 4)), qPrintable(listed.join(" | ")));
        QVERIFY(QFile::remove(folder + "/" + file));
    }

    // Save and Save As on a full disk and into a folder that may not be written: the message
    // names the test's file by its name and says why, and the editor keeps the words.
    void saveFailuresNameFileAndCause_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("Save, disk full")
            << "save" << true << "The test could not be saved as \"Animals.txt\". The disk is full.";
        QTest::newRow("Save, read-only folder")
            << "save" << false
            << "The test could not be saved as \"Animals.txt\". Make sure the folder \"Week 1\" is not locked.";
        QTest::newRow("Save As, disk full")
            << "save as" << true << "The test could not be saved as \"Fresh.txt\". The disk is full.";
        QTest::newRow("Save As, read-only folder")
            << "save as" << false
            << "The test could not be saved as \"Fresh.txt\". Make sure the folder \"Week 1\" is not locked.";
    }
    void saveFailuresNameFileAndCause()
    {
        QFETCH(QString, command);
        QFETCH(bool, full);
        QFETCH(QString, message);
        SmallVolume volume(NetActiveFol(false) + "/Week 1");
        QV_NEED_VOLUME(volume);
        TestFile = DrillKit::writeTest("Week 1", "Animals", {"ant", "bee"});
        const QString file = TestFile;
        const QByteArray before = EditorKit::fileBytes(file);
        MainWindow *main = DrillKit::program();
        main->ParseLoadTest();
        main->EditTestMethod();
        EditorKit::dismissNoDevice();
        e = TestEditor::shared();
        EditorKit::typeInto(e->Word1Field, "walrus");
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        answerSaveWith(volume.folder() + "/Fresh.txt");
        QString said;
        bool timedOut = false;
        DrillKit::whenShown<MessageDialog1>(
            [&](MessageDialog1 *box) {
                said = box->StaticText1->text();
                box->PushButton1->click();
            },
            &timedOut);
        if (command == "save")
            e->SaveTestMethod();
        else
            e->SaveTestAsMethod();
        QVERIFY(!timedOut);
        QCOMPARE(said, message);
        QCOMPARE(EditorKit::fileBytes(file), before);
        QVERIFY(!QFileInfo::exists(volume.folder() + "/Fresh.txt"));
        QCOMPARE(TestFile, file);
        QVERIFY(changed);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("walrus"));
        QVERIFY(EditorKit::closeQuietly());
    }

    // Closing: unchanged closes at once and shows the main window again; with changes the
    // question decides.
    void closeUnchangedClosesAtOnce()
    {
        e = EditorKit::openOn({"ant"});
        e->close();
        QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }));
        QVERIFY(!SaveChangesDialog::exists());
        QVERIFY(MainWindow::shared()->isVisible());
        QVERIFY(!TestEditorOpen);
        QVERIFY(TestWindowClose);
    }

    void closeWithChanges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("firstWord");
        QTest::newRow("Save") << "SaveButton" << true << QByteArray("ants\x11\rbee\x11\r") << "ants";
        QTest::newRow("Cancel") << "CancelButton" << false << QByteArray("ant\x11\rbee\x11\r") << "ants";
        QTest::newRow("Don't Save") << "DontSaveButton" << true << QByteArray("ant\x11\rbee\x11\r") << "ant";
    }
    void closeWithChanges()
    {
        QFETCH(QString, button);
        QFETCH(bool, closes);
        e = EditorKit::openOn({"ant", "bee"});
        const QString file = TestFile;
        EditorKit::typeInto(e->Word1Field, "ants");
        bool timedOut = false;
        answerSheet(button, &timedOut);
        e->close();
        QVERIFY(!timedOut);
        QCOMPARE(TestEnv::waitFor([] { return !TestEditor::exists(); }, closes ? 5000 : 300), closes);
        QTEST(EditorKit::fileBytes(file), "file");
        QTEST(Word.value(1), "firstWord");
        QCOMPARE(TestWindowClose, closes);
        QCOMPARE(TestEditorOpen, !closes);
        QCOMPARE(MainWindow::shared()->isVisible(), closes);
        if (!closes) {
            // The next close asks again.
            answerSheet(QStringLiteral("DontSaveButton"), &timedOut);
            e->close();
            QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }));
            QVERIFY(!timedOut);
        }
    }

    // Save in the question whose save does not happen: the editor stays open with the words
    // typed, the file as it was, and a failed write is told.
    void questionSaveThatFailsKeepsEditor_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message"); // empty: none expected
        QTest::newRow("new test, its folder is a file") << "blocked"
                                                        << "could not be saved";
        QTest::newRow("new test, Save As cancelled") << "cancelled" << QString();
        QTest::newRow("own file, disk full") << "full"
                                             << "could not be saved";
    }
    void questionSaveThatFailsKeepsEditor()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        // A plain file where the folder should be: the write fails even for root.
        const QString blocker = TestEnv::home() + "/plain file";
        QString file;
        QByteArray before;
        if (situation == "full") {
            e = EditorKit::openOn({"ant", "bee"});
            file = TestFile;
            before = EditorKit::fileBytes(file);
        } else {
            QFile plain(blocker);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            QVERIFY(plain.write("not a folder") > 0);
            DrillKit::program()->NewTestMethod();
            EditorKit::dismissNoDevice();
            e = TestEditor::shared();
        }
        EditorKit::typeInto(e->Word1Field, "walrus");
        answerSaveWith(situation == "blocked" ? blocker + "/Fresh.txt" : QString());
        QString said;
        bool toldTimedOut = false;
        if (!message.isEmpty()) {
            DrillKit::whenShown<MessageDialog1>(
                [&](MessageDialog1 *box) {
                    said = box->StaticText1->text();
                    box->PushButton1->click();
                },
                &toldTimedOut);
        }
        bool timedOut = false;
        answerSheet(QStringLiteral("SaveButton"), &timedOut);
        {
            // Writes past a few bytes fail as on a full disk, also for root.
            std::optional<FileSizeLimit> full;
            if (situation == "full")
                full.emplace(8);
            e->close(); // returns once the question is answered and the save has run
        }
        QVERIFY(!timedOut);
        QCOMPARE(asked, situation == "full" ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY(!toldTimedOut);
            QVERIFY2(said.contains(message), qPrintable(said));
            QVERIFY2(said.endsWith(u'.'), qPrintable(said));
        }
        QCoreApplication::processEvents();
        QVERIFY(TestEditor::exists());
        QVERIFY(e->isVisible());
        QCOMPARE(e->Word1Field->text(), QStringLiteral("walrus"));
        QVERIFY(Word.contains(QStringLiteral("walrus")));
        QVERIFY(changed);
        QVERIFY(e->isWindowModified());
        QVERIFY(!TestWindowClose);
        QVERIFY(TestEditorOpen);
        if (situation == "full")
            QCOMPARE(EditorKit::fileBytes(file), before);
        else
            QVERIFY(QFile::remove(blocker));
    }

    // Don't Save of a new test: there is no file to reload, the words stay, no test is loaded.
    void dontSaveNewTest()
    {
        DrillKit::program()->NewTestMethod();
        EditorKit::dismissNoDevice();
        bool timedOut = false;
        answerSheet(QStringLiteral("DontSaveButton"), &timedOut);
        TestEditor::shared()->close();
        QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }));
        QVERIFY(!timedOut);
        QCOMPARE(Word, QStringList({QString(), "New Word"}));
        QVERIFY(MainWindow::shared()->LoadTestLabel->text().isEmpty());
    }

    // After the quit question was cancelled the first close is refused; quitting closes
    // without showing the main window.
    void quitFlags()
    {
        e = EditorKit::openOn({"ant"});
        QuitWindowClose = false;
        e->close();
        QTest::qWait(50);
        QVERIFY(TestEditor::exists());
        QVERIFY(QuitWindowClose);
        quitwindow = true;
        MainWindow::shared()->hide();
        e->close();
        QVERIFY(TestEnv::waitFor([] { return !TestEditor::exists(); }));
        QVERIFY(!MainWindow::shared()->isVisible());
        quitwindow = false;
        MainWindow::shared()->show();
    }
};

QV_TEST_MAIN(EditorSaveTest)
#include "tst_editorsave.moc"
