// The editor's voice-recording panel without a sound input: the states that follow the selected
// word's recording file, the details, Edit, Select Inside, Crop, Save, Delete, the question
// about a pending take, the margin fields' keys, and recording with no device.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "../shell/settingsfixture.h"
#include "craftedsounds.h"
#include "editorkit.h"
#include "smallvolume.h"
#include "shell/messagedialog.h"
#include "shell/resources.h"
#include "shell/suremodal.h"
#include "testeditor/recordingplayer.h"

using namespace Module1;

class EditorRecordingTest : public QObject
{
    Q_OBJECT
    TestEditor *e = nullptr;

    QStringList details() const
    {
        return {e->TimeLabel->text(), e->FileSizeLabel->text(), e->SampleRateLabel->text(),
                e->SampleSizeLabel->text(), e->CompressorLabel->text()};
    }
    // Enabled state of Edit, Save, Delete, Record, Crop, Remove Selection, Select Inside.
    QString buttons() const
    {
        QString s;
        for (QPushButton *b : {e->EditButton, e->SaveButton, e->DeleteButton, e->RecordButton, e->TrimButton,
                               e->RemoveSelButton, e->TrimEdgesButton})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    void answerQuestion(bool yes, QString *text, bool *timedOut)
    {
        DrillKit::whenShown<SureModal>(
            [=](SureModal *q) {
                *text = q->label1->text();
                (yes ? q->YesButton : q->NoButton)->click();
            },
            timedOut);
    }
    // The failure notice waits modally: it is read and answered from inside its wait.
    void answerNotice(QString *text, bool *timedOut)
    {
        DrillKit::whenShown<MessageDialog1>(
            [=](MessageDialog1 *box) {
                *text = box->StaticText1->text();
                if (box->windowModality() == Qt::NonModal)
                    *text = QStringLiteral("(shown without waiting) ") + *text;
                box->PushButton1->click();
            },
            timedOut);
    }

private Q_SLOTS:
    void init() { QDir().mkpath(QVPrefsFolder()); }
    void cleanup() { QVERIFY(EditorKit::closeQuietly()); }

    void noDeviceIsToldAndEditorOpens()
    {
        MainWindow *main = DrillKit::program();
        TestFile = DrillKit::writeTest(QString(), QStringLiteral("Pets"), {"cat"});
        main->ParseLoadTest();
        main->EditTestMethod();
        QMessageBox *box = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            box = TestEditor::shared()->findChild<QMessageBox *>(QStringLiteral("NoDeviceMessage"));
            return box && box->isVisible();
        }));
        QCOMPARE(box->text(), QStringLiteral("No device found."));
        QVERIFY(TestEditor::shared()->isVisible());
        EditorKit::dismissNoDevice();
    }

    void panelFollowsTheSelectedWord()
    {
        const QString recording = EditorKit::writeRecording("cat", 2.0);
        e = EditorKit::openOn({"cat|Cats purr.", "dog", ""});
        // A saved recording: Edit and Delete, the player with its details.
        QCOMPARE(e->DestinationFile, recording);
        QCOMPARE(buttons(), QStringLiteral("1010000"));
        QVERIFY(e->MoviePlayer1->isVisibleTo(e));
        QVERIFY(e->MoviePlayer1->movie());
        QCOMPARE(details(),
                 QStringList({"2.0 seconds", RecordingEdit::fileSizeText(QFileInfo(recording).size(), true),
                              "44100 Hz", "16 bits", "Linear PCM"}));
        QVERIFY(e->rowIcon(0) == Resources::txtsnd());
        // No recording: Record only, the details n/a, the letter folder made.
        e->selectRow(1);
        QCOMPARE(buttons(), QStringLiteral("0001000"));
        QVERIFY(!e->MoviePlayer1->isVisibleTo(e));
        QCOMPARE(details(), QStringList(5, "n/a"));
        QVERIFY(QFileInfo(RecordedWord::audioFolder() + "/D").isDir());
        QVERIFY(e->RemoveWordButton->isEnabled());
        // No word: nothing, Remove Word off too.
        e->selectRow(2);
        QCOMPARE(buttons(), QStringLiteral("0000000"));
        QVERIFY(!e->RemoveWordButton->isEnabled());
        QVERIFY(e->DestinationFile.isEmpty());
        // A typed spelling with blanks designates the same file.
        e->selectRow(1);
        EditorKit::typeInto(e->Word1Field, " cat ");
        QCOMPARE(e->DestinationFile, recording);
        QCOMPARE(buttons(), QStringLiteral("1010000"));
    }

    // A recording that cannot be read whole is shown as none, said once, and opens for no editing.
    void damagedRecordingIsTold_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("header claims 2^36 samples") << CraftedSounds::flacClaiming(0xFFFFFFFFFull);
        QTest::newRow("not a sound") << QByteArray("RIFF, but no sound at all");
    }
    void damagedRecordingIsTold()
    {
        QFETCH(QByteArray, content);
        const QString recording = EditorKit::writeRecording("cat", 1.0);
        {
            QFile f(recording);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(content), content.size());
        }
        e = EditorKit::openOn({"cat", "dog"});
        QCOMPARE(e->DestinationFile, recording);
        QCOMPARE(details(), QStringList(5, "n/a"));
        QVERIFY(MessageDialog1::exists());
        QCOMPARE(MessageDialog1::shared()->StaticText1->text(),
                 QStringLiteral("The recording \"cat.wav\" could not be read. The word will be spoken instead."));
        MessageDialog1::shared()->PushButton1->click();
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
        // Back on the word: not told again. Edit finds nothing to edit and leaves the file alone.
        e->selectRow(1);
        e->selectRow(0);
        QCOMPARE(details(), QStringList(5, "n/a"));
        QVERIFY(!MessageDialog1::exists());
        e->EditButton->click();
        QVERIFY(!e->TempMovie);
        QVERIFY(!e->recordingPending());
        QCOMPARE(EditorKit::fileBytes(recording), content);
        QVERIFY(QFile::remove(recording));
    }

    // Edit, Select Inside, Crop Selection, Save: the file is replaced by the cropped take.
    void editCropAndSave()
    {
        const QString recording = EditorKit::writeRecording("cat", 2.0);
        e = EditorKit::openOn({"cat", "dog"});
        e->EditButton->click();
        QCOMPARE(buttons(), QStringLiteral("0101111"));
        QVERIFY(!e->Word1Field->isEnabled());
        QVERIFY(e->StaticText6->isVisibleTo(e));
        QVERIFY(e->recordingPending());
        const QString take = e->TempMovieFile;
        QVERIFY(QFileInfo(take).isFile());
        QVERIFY(!take.startsWith(RecordedWord::audioFolder()));
        QCOMPARE(e->FileSizeLabel->text(), RecordingEdit::fileSizeText(QFileInfo(take).size(), false));
        QVERIFY(e->MoviePlayer1->editingEnabled());
        e->TrimEdgesButton->click();
        QCOMPARE(e->MoviePlayer1->selStart(), 0.25);
        QVERIFY(qAbs(e->MoviePlayer1->selLength() - 1.5) < 1e-9);
        e->TrimButton->click();
        QCOMPARE(e->TimeLabel->text(), QStringLiteral("1.5 seconds"));
        SoundData onDisk;
        QVERIFY(SoundFile::read(recording, &onDisk));
        QCOMPARE(onDisk.durationSeconds(), 2.0); // the saved file waits for Save
        // Undo belongs to the take while it is edited.
        QVERIFY(e->_EditUndo_Action());
        QCOMPARE(e->TimeLabel->text(), QStringLiteral("2.0 seconds"));
        e->TrimEdgesButton->click();
        e->RemoveSelButton->click();
        QCOMPARE(e->TimeLabel->text(), QStringLiteral(".5 seconds"));
        e->SaveButton->click();
        QVERIFY(SoundFile::read(recording, &onDisk));
        QVERIFY(qAbs(onDisk.durationSeconds() - 0.5) < 0.001);
        QVERIFY(!QFileInfo::exists(take));
        QVERIFY(!e->TempMovie);
        QCOMPARE(buttons(), QStringLiteral("1010000"));
        QVERIFY(e->Word1Field->isEnabled());
        QVERIFY(e->FileSizeLabel->text().endsWith("K flattened"));
        QVERIFY(!changed); // a recording is stored apart from the test
    }

    // A pending take is asked about when the selection moves; Yes stores it, No drops it.
    void pendingTakeIsAskedAbout_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void pendingTakeIsAskedAbout()
    {
        QFETCH(bool, yes);
        const QString recording = EditorKit::writeRecording("cat", 2.0);
        e = EditorKit::openOn({"cat", "dog"});
        e->EditButton->click();
        e->TrimEdgesButton->click();
        e->TrimButton->click();
        const QString take = e->TempMovieFile;
        QString question;
        bool timedOut = false;
        answerQuestion(yes, &question, &timedOut);
        e->selectRow(1);
        QVERIFY(!timedOut);
        QCOMPARE(question, QStringLiteral("Do you want to save the sound for the word \"cat\"?"));
        SoundData onDisk;
        QVERIFY(SoundFile::read(recording, &onDisk));
        QCOMPARE(onDisk.durationSeconds(), yes ? 1.5 : 2.0);
        QVERIFY(!QFileInfo::exists(take));
        QCOMPARE(e->Word1Field->text(), QStringLiteral("dog"));
        QCOMPARE(buttons(), QStringLiteral("0001000")); // dog's own state
        QVERIFY(e->Word1Field->isEnabled());
    }

    // A take saved on a full disk or into a folder that may not be written: the message names the
    // recording by its file name and says why; the take stays.
    void takeSaveFailureNamesCause_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("disk full") << true << "The recording could not be saved as \"grey.wav\". The disk is full.";
        QTest::newRow("read-only folder")
            << false << "The recording could not be saved as \"grey.wav\". Make sure the folder \"G\" is not locked.";
    }
    // Edit given while the word field has the keyboard (the field is disabled for the take and
    // gives the keyboard up): the take is still open to edit and save.
    void editFromTheWordField()
    {
        EditorKit::writeRecording("grey", 2.0);
        e = EditorKit::openOn({"apple", "grey"});
        e->selectRow(1);
        e->activateWindow();
        QVERIFY(TestEnv::waitActive(e));
        e->Word1Field->setFocus();
        QVERIFY(TestEnv::waitFor([this] { return e->Word1Field->hasFocus(); }));
        e->EditButton->click();
        QVERIFY(e->recordingPending());
        QVERIFY(e->TrimButton->isEnabled());
        QVERIFY(!e->Word1Field->isEnabled());
        e->DontSaveSoundMethod();
    }

    void takeSaveFailureNamesCause()
    {
        QFETCH(bool, full);
        QFETCH(QString, message);
        SmallVolume volume(QFileInfo(RecordedWord::recordingPath("grey")).absolutePath(), 1024 * 1024);
        QV_NEED_VOLUME(volume);
        const QString grey = EditorKit::writeRecording("grey", 2.0);
        const QByteArray greyBefore = EditorKit::fileBytes(grey);
        e = EditorKit::openOn({"apple", "grey"});
        e->selectRow(1);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("grey"));
        e->EditButton->click();
        e->TrimEdgesButton->click();
        e->TrimButton->click();
        QVERIFY(e->recordingPending());
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        QString said;
        bool noticeTimedOut = false;
        answerNotice(&said, &noticeTimedOut);
        e->SaveButton->click(); // returns once the notice is answered
        QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
        QVERIFY(!noticeTimedOut);
        QCOMPARE(said, message);
        QVERIFY(e->recordingPending());
        QCOMPARE(EditorKit::fileBytes(grey), greyBefore);
        // No drops the take, so that the editor closes without a question.
        QString question;
        bool timedOut = false;
        answerQuestion(false, &question, &timedOut);
        e->selectRow(0);
        QVERIFY(!timedOut);
        QVERIFY(!e->recordingPending());
        QVERIFY(EditorKit::closeQuietly());
    }

    // A take whose save fails stays with its word: a click on another word asks about it by
    // its own word, and when that save fails too the word stays selected and shown, and the
    // next question still names it.
    void failedTakeSaveKeepsItsWord()
    {
        const QString grey = EditorKit::writeRecording("grey", 2.0);
        const QByteArray greyBefore = EditorKit::fileBytes(grey);
        e = EditorKit::openOn({"apple", "grey", "plum"});
        QListWidget *list = e->WordListBox;
        const auto clickRow = [list](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
        bool noticeTimedOut = false;
        const auto dismissMessage = [&noticeTimedOut](QString *said) {
            QVERIFY(TestEnv::waitFor([] { return !MessageDialog1::exists(); }));
            QVERIFY(!noticeTimedOut);
            QVERIFY2(!said->isEmpty(), "no notice came");
        };
        clickRow(1);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("grey"));
        e->EditButton->click();
        e->TrimEdgesButton->click();
        e->TrimButton->click();
        QVERIFY(e->recordingPending());
        {
            FileSizeLimit full(64); // the recording cannot be written, also for root
            QString said;
            answerNotice(&said, &noticeTimedOut);
            e->SaveButton->click(); // returns once the notice is answered
            dismissMessage(&said);
            QVERIFY2(said.startsWith("The recording could not be saved as \"grey.wav\". "), qPrintable(said));
            QVERIFY2(said.endsWith(u'.'), qPrintable(said));
            QVERIFY(e->recordingPending());

            // Yes to the question, and the save fails again: grey stays selected and shown.
            QString question;
            bool timedOut = false;
            answerQuestion(true, &question, &timedOut);
            said.clear();
            // The notice comes once Yes has been answered (the driver looks for a visible one).
            QTimer::singleShot(0, [&] { answerNotice(&said, &noticeTimedOut); });
            clickRow(0);
            QVERIFY(!timedOut);
            QCOMPARE(question, QStringLiteral("Do you want to save the sound for the word \"grey\"?"));
            dismissMessage(&said);
            QVERIFY2(said.startsWith("The recording could not be saved as \"grey.wav\". "), qPrintable(said));
            QCOMPARE(list->currentRow(), 1);
            QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(1)});
            QCOMPARE(e->Word1Field->text(), QStringLiteral("grey"));
            QCOMPARE(e->TotalWordsLabel->text(), QStringLiteral("2  of  3"));
            QCOMPARE(e->DestinationFile, grey);
            QVERIFY(e->recordingPending());

            // The next question names grey again; No drops the take and apple is loaded.
            answerQuestion(false, &question, &timedOut);
            clickRow(0);
            QVERIFY(!timedOut);
            QCOMPARE(question, QStringLiteral("Do you want to save the sound for the word \"grey\"?"));
        }
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(e->Word1Field->text(), QStringLiteral("apple"));
        QVERIFY(!e->recordingPending());
        QCOMPARE(EditorKit::fileBytes(grey), greyBefore);
        QVERIFY(!QFileInfo::exists(RecordedWord::recordingPath("apple")));
        QVERIFY(!MessageDialog1::exists());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        const QString recording = EditorKit::writeRecording("Apple", 1.0);
        e = EditorKit::openOn({"Apple"});
        QString question;
        bool timedOut = false;
        answerQuestion(yes, &question, &timedOut);
        e->DeleteButton->click();
        QVERIFY(!timedOut);
        QCOMPARE(question, QStringLiteral("Are you sure you want to delete the sound file \"Apple.wav\"?"));
        QCOMPARE(QFileInfo::exists(recording), !yes);
        QCOMPARE(buttons(), yes ? QStringLiteral("0001000") : QStringLiteral("1010000"));
    }

    // Without an input a recording locks the editor, runs the meter, and gives no take.
    void recordingWithoutDevice()
    {
        e = EditorKit::openOn({"yak", "dog"});
        QVERIFY(!QFileInfo::exists(RecordedWord::recordingPath("yak")));
        e->RecordButton->click();
        QVERIFY(e->Recording);
        QCOMPARE(e->RecordButton->text(), QStringLiteral("Stop"));
        QVERIFY(e->RecordButton->isEnabled());
        QVERIFY(e->RecordingLabel->isVisibleTo(e));
        QVERIFY(!e->MoviePlayer1->isVisibleTo(e));
        for (QWidget *w : {static_cast<QWidget *>(e->WordListBox), static_cast<QWidget *>(e->Word1Field),
                           static_cast<QWidget *>(e->NewWordButton), static_cast<QWidget *>(e->SortButton),
                           static_cast<QWidget *>(e->AutoFillButton), static_cast<QWidget *>(e->SaveButton)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(e->Timer1->isActive());
        QTest::qWait(100);
        QCOMPARE(e->Canvas1->width(), 0); // nothing heard
        e->RecordButton->click();
        QVERIFY(!e->Recording);
        QCOMPARE(e->RecordButton->text(), QStringLiteral("Record"));
        QVERIFY(!e->Timer1->isActive());
        QVERIFY(!e->RecordingLabel->isVisibleTo(e));
        QVERIFY(e->WordListBox->isEnabled());
        QVERIFY(!e->TempMovie);
        QCOMPARE(buttons(), QStringLiteral("0001000"));
        QCOMPARE(details(), QStringList(5, "n/a"));
    }

    void marginFieldsTakeDigitsOnly()
    {
        e = EditorKit::openOn({"cat"});
        e->LeftTrimField->setEnabled(true);
        e->LeftTrimField->setFocus();
        e->LeftTrimField->clear();
        for (Qt::Key key : {Qt::Key_A, Qt::Key_Minus, Qt::Key_Period, Qt::Key_Space, Qt::Key_Return,
                            Qt::Key_Left, Qt::Key_Delete})
            QTest::keyClick(e->LeftTrimField, key);
        QVERIFY(e->LeftTrimField->text().isEmpty());
        QTest::keyClicks(e->LeftTrimField, "7x89");
        QCOMPARE(e->LeftTrimField->text(), QStringLiteral("78"));
        QTest::keyClick(e->LeftTrimField, Qt::Key_Backspace);
        QCOMPARE(e->LeftTrimField->text(), QStringLiteral("7"));
    }

    // Closing the editor while a take is held drops it.
    void closingDropsTheTake()
    {
        EditorKit::writeRecording("cat", 1.0);
        e = EditorKit::openOn({"cat"});
        e->EditButton->click();
        const QString take = e->TempMovieFile;
        QVERIFY(QFileInfo::exists(take));
        QVERIFY(EditorKit::closeQuietly());
        QVERIFY(!QFileInfo::exists(take));
        QVERIFY(!QFileInfo::exists(QFileInfo(take).absolutePath()));
    }
};

QV_TEST_MAIN(EditorRecordingTest)
#include "tst_editorrecording.moc"
