// The class editor window on real pupil files in the test's home: opening, the roster, the
// selection display and the four settings, the Clear buttons, Save, Cancel and New Pupil, and
// the main window's "Edit Class…" command that opens it.
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "../selection/fixtures.h"
#include "../shell/dialogdriver.h"
#include "classeditor/classroster.h"
#include "classeditor/newpupilnoclass.h"
#include "classeditor/pupilgroupswindow.h"
#include "classeditor/pupilprogress.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilfile.h"
#include "nametable.h"
#include "platform/speechengine.h"
#include "platform/textfile.h"
#include "platform/ticks.h"
#include "pupilfilekinds.h"
#include "selection/subgroup.h"
#include "shell/menubar1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "shell/waitguard.h"
#include "smallvolume.h"
#include "speech/speechchannel.h"
#include "testenv.h"

using namespace PupilFileFormat;
using DialogDriver::whenShown;
using Fixtures::rows;

namespace
{
const QString CR = QStringLiteral("\r");
const QString LengthMessage =
    QStringLiteral("Passwords must be at least 3 characters and no more than 15 characters.");
const QString TakenMessage = QStringLiteral("That name is already taken. Please choose a different name.");

// An empty name stands for the Pupils folder itself. mkpath makes missing parents too and succeeds
// on a folder that is already there, so title() may ask again for the "Room 4" that init() has
// made.
QString classFolder(const QString &name)
{
    const QString path = name.isEmpty() ? Fixtures::pupils() : Fixtures::pupils() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

// words is an index into the words-per-drill pop-up, not a number of words: 1 shows as "15", 3 as
// "25", 4 as "30". reference is "unit:test", a bare test name for a test in no unit, or "None".
PupilData pupil(const QString &password, const QString &pronounce = QString(), int words = 0,
                const QString &reference = QStringLiteral("None"))
{
    PupilData d = newPupil(password);
    d.namePronounce = pronounce;
    d.numberWordsIndex = words;
    d.testReference = reference;
    return d;
}

// A pupil with a record in every block.
PupilData busyPupil(const QString &password)
{
    PupilData d = pupil(password, "Busy", 2, "Unit 1:Week 1");
    d.integrate = true;
    d.mastery = QStringLiteral("Keep going.");
    d.masteryProgress = 3;
    d.masteryQuota = 9;
    d.hangManWins = 5;
    d.hangManLoses = 1;
    d.troublers[0] = QStringLiteral("kat") + QChar(17) + QStringLiteral("cat") + QChar(17);
    d.history << HistoryRow{"Week 1", "10", "90", "1/2/2026", "10:00"};
    d.ltPercent = 90;
    d.lastDrill << LastDrillRow{"cat", "√", "", "cat"};
    d.mastered = QStringList{"cat"};
    return d;
}

void writePupil(const QString &folder, const QString &fileName, const PupilData &data)
{
    // QVERIFY leaves the function it stands in and marks the test as failed, but the calling test
    // runs on. Where that matters, as after addPupil(), the caller asks QTest::currentTestFailed()
    // before it continues.
    QVERIFY(writeFile(folder + u'/' + fileName, data));
}

QStringList fileLines(const QString &path)
{
    return TextFile::readLines(path);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An unreadable file gives a warning and whatever d holds; the helper does not fail the test, that
// is left to the comparison of the fields.
PupilData readBack(const QString &path)
{
    PupilData d;
    if (readFile(path, d) != ReadResult::Ok)
        qWarning() << "unreadable" << path;
    return d;
}

// A pupil file as written by hand from its layout: the header with the spoken name, the
// mastery text, progress and quota, the password line, the hangman score, the words-per-drill
// index, the integrate flag, the test, 50 troubler lines, the drill log and its end marker, the
// last drill's percent and rows, and the mastered words.
struct HandPupil {
    // Plain text here, which a reader takes as it stands; a Save in the editor puts a sealed
    // "EncryptedB:" line in its place. unopenedPasswordIsKept() sets text here that does not open.
    QString password = QStringLiteral("apple");
    QString mastery = QStringLiteral("Keep going.");
    QString hang = QStringLiteral("5/1");
    QStringList troublers{QStringLiteral("kat") + QChar(17) + QStringLiteral("cat") + QChar(17)};
    QStringList history{QStringLiteral("Week 1\\10\\90\\1/2/2026\\10:00")};
    QString percent = QStringLiteral("90");
    // Four fields joined with backslashes, like LastDrillRow{"cat", "√", "", "cat"} in
    // busyPupil(): QChar(0x221A) is the "√", and the two backslashes in a row hold the empty third
    // field.
    QStringList lastDrill{QStringLiteral("cat\\") + QChar(0x221A) + QStringLiteral("\\\\cat")};
    QStringList mastered{QStringLiteral("cat")};

    // Nine fixed lines stand at index 0 to 8 and the troublers at 9 to 58. With the default values
    // the drill-log row is at 59, its end marker at 60, the percent at 61, the last drill at 62,
    // "StartMastered" at 63 and "cat" at 64. The tests index the file by these numbers.
    QStringList lines() const
    {
        QStringList l{QStringLiteral("Quorvel 3.5 Pupil File Format2|Annie"),
                      mastery,
                      "3",
                      "9",
                      password,
                      hang,
                      "1",
                      "False",
                      "Unit 1:Week 1"};
        l << troublers;
        // Padding to 50 keeps the drill log at index 59 when a troubler is added: two troublers
        // are followed by 48 empty lines.
        for (qsizetype i = troublers.size(); i < 50; ++i)
            l << QString();
        l << history << QStringLiteral("EndHistoryStartLastTest") << percent << lastDrill
          << QStringLiteral("StartMastered") << mastered;
        return l;
    }
    // Writes with QFile and not with the program's own writeFile, so the bytes follow this
    // struct's layout alone. The last line ends with a carriage return too.
    void write(const QString &path) const
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = (lines().join(u'\r') + u'\r').toUtf8();
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
};

// Calls check every 10 ms (also inside modal waits) while it lives.
class Poller
{
public:
    // The timer fires in whatever event loop is running, a modal dialog's included. Destroying the
    // Poller destroys the timer and so ends the calls: what check captures by reference must
    // outlive the Poller, which is why callers declare the captured variables first.
    explicit Poller(std::function<void()> check)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(check));
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

// Answers every message box that comes up while act runs; returns their texts.
QStringList answeringMessages(const std::function<void()> &act)
{
    QStringList messages;
    Poller answer([&messages] {
        if (auto *box = DialogDriver::visibleWindow<MessageDialog1>()) {
            messages << box->StaticText1->text();
            box->PushButton1->click();
        }
    });
    act();
    // The poller goes on for 50 ms after act has returned, so a box that comes up only afterwards
    // is answered and listed as well.
    QTest::qWait(50);
    return messages;
}

// Italics set the word "Multiple", shown for pupils who differ, apart from a value that a pupil
// really has.
bool italic(const QWidget *w)
{
    return w->font().italic();
}
} // namespace

// Drives the real window through its widgets and reads the pupil files back to see what was
// written. init() gives each test a fresh class "Room 4" with Ann, Ben and Cy in rows 0, 1 and 2;
// the editor's arrays count from 1, so the same pupils are entries 1, 2 and 3 there. The main
// window, the speech channel and the Module1 variables live on from test to test, so cleanup()
// closes what a test left open and unloads the main window's pupil.
class TestClassEditor : public QObject
{
    Q_OBJECT

    SilentSpeechEngine *engine = nullptr;
    SpeechChannel *channel = nullptr;
    QString room;

    // The folder has to be set before shared(), because the window takes its class from
    // Module1::ClassPupilFolSel. The window is shown and not run in a dialog loop, so the test
    // goes on with it open.
    PupilGroupsWindow *open(const QString &folder)
    {
        Module1::ClassPupilFolSel = folder;
        PupilGroupsWindow *w = PupilGroupsWindow::shared();
        w->show();
        return w;
    }

    // The rows are selected one at a time, so the window passes through the selections in between:
    // {0, 1} is first Ann alone and then Ann with Ben.
    // wordsPopShowsOnePupilAndKeepsItsValueForMany() relies on this. An empty list leaves nothing
    // selected.
    static void select(PupilGroupsWindow *w, const QList<int> &rowsToSelect)
    {
        w->PupilListBox->clearSelection();
        for (int row : rowsToSelect)
            w->PupilListBox->item(row)->setSelected(true);
    }

    // Gives -1 when no row has the text; select() needs a row that exists, since item(-1) is null.
    static int rowOf(PupilGroupsWindow *w, const QString &text)
    {
        return rows(w->PupilListBox).indexOf(text);
    }

    // Runs "New Pupil…" with name typed into the dialog (empty: Cancel) and collects the
    // messages shown meanwhile.
    static void addPupil(PupilGroupsWindow *w, const QString &name, QStringList *messages,
                         bool viaMenu = false)
    {
        bool timedOut = false;
        // Armed before the command is given, because the dialog comes up while the command is
        // still running.
        whenShown<NewPupilNoClass>(
            [name](NewPupilNoClass *d) {
                if (name.isEmpty()) {
                    QTest::keyClick(d, Qt::Key_Escape);
                    return;
                }
                d->NameEditField->setText(name);
                // A refused name keeps the dialog open; Cancel it after the messages.
                QTimer::singleShot(0, d, [d] {
                    // A refusal shows its messages while this click is under way, and the poller
                    // in answeringMessages() closes them. An accepted name has closed the dialog
                    // by the next line, so d is used again only after exists() says that there
                    // still is one.
                    d->OKButton->click();
                    if (NewPupilNoClass::exists())
                        d->CancelButton->click();
                });
            },
            &timedOut);
        if (viaMenu) {
            // The menu item goes to the front window.
            w->activateWindow();
            QVERIFY(TestEnv::waitFor([w] { return QApplication::activeWindow() == w; }));
        }
        *messages = answeringMessages([&] {
            if (viaMenu)
                MenuBar1::shared()->dispatch(QStringLiteral("NewPupilMenu"));
            else
                w->NewPupilButton->click();
        });
        QVERIFY(!timedOut);
        QVERIFY(PupilGroupsWindow::exists());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The engine keeps a transcript of what was to be spoken, which pronunciation() compares.
        // Module1::sc is the channel the windows speak through, so it is set before a class editor
        // is opened.
        MainWindow::shared();
        engine = new SilentSpeechEngine({"Alex"});
        channel = new SpeechChannel(engine);
        Module1::sc = channel;
    }

    void cleanupTestCase()
    {
        // In this order nothing is left pointing at a deleted object: the variable lets go of the
        // channel, then the channel goes, then the engine it was made with.
        Module1::sc = nullptr;
        delete channel;
        delete engine;
    }

    void init()
    {
        // Ann and Cy agree in pronunciation and test and differ in password; Ben has no
        // pronunciation and a test without a unit. The selections in the tests are built on these
        // differences. notes.txt has no ".qvp" ending and must get no row. The engine is shared by
        // the tests, so its transcript is emptied as well.
        Fixtures::clear();
        room = classFolder("Room 4");
        writePupil(room, "Ann.qvp", pupil("apple", "Annie", 1, "Unit 1:Week 1"));
        writePupil(room, "Ben.qvp", pupil("Banana", "", 1, "Loose"));
        writePupil(room, "Cy.qvp", pupil("cherry", "Annie", 4, "Unit 1:Week 1"));
        Fixtures::file(room + "/notes.txt");
        engine->clearTranscript();
    }

    void cleanup()
    {
        // Runs after a failed test too. Dialogs above the editor are closed from the top down
        // until the editor itself is the active modal window; it is then left by Cancel, so that
        // nothing is written. The wait lets the windows be destroyed before the next test asks
        // shared() for one.
        while (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal->inherits("PupilGroupsWindow"))
                break;
            modal->close();
        }
        if (PupilGroupsWindow::exists())
            PupilGroupsWindow::shared()->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists() && !SubGroup::exists(); }));
        MainWindow::shared()->UnloadMethod();
    }

    // ---- The window ----

    void formAndOpening()
    {
        PupilGroupsWindow *w = open(room);
        QCOMPARE(w->windowTitle(), QString("Class Editor:  Room 4"));
        QCOMPARE(w->Form->size(), QSize(525, 511));
        QCOMPARE(w->PupilListBox->geometry(), QRect(13, 15, 215, 444));
        QCOMPARE(w->OKButton->text(), QString("Save"));
        QVERIFY(w->OKButton->isDefault());
        QCOMPARE(w->SelectTestButton->text(), QString("Choose Test…"));
        QCOMPARE(w->NewPupilButton->text(), QString("New Pupil…"));
        QCOMPARE(w->StaticText4->text(), QString("\"lanterns\" prompts user for new password"));
        QCOMPARE(w->PasswordEditField->maxLength(), 15);
        QCOMPARE(w->PupilListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(w->isModal());

        // The roster: one row and one entry per pupil file, as the folder names them.
        QCOMPARE(rows(w->PupilListBox), (QStringList{"Ann.qvp", "Ben.qvp", "Cy.qvp"}));
        QCOMPARE(w->rosterBound(), 3);
        // Entry 0 of the arrays is an unused blank, so bound 3 means four elements: row 0 (Ann) is
        // entry 1 and row 2 (Cy) is entry 3.
        QCOMPARE(w->ClassPassword, (QStringList{"", "apple", "Banana", "cherry"}));
        QCOMPARE(w->ClassTestFI.at(2), QString("Loose"));
        QCOMPARE(w->f.at(1), room + "/Ann.qvp");

        // Nothing selected, Set off, "10", both labels "None".
        QVERIFY(w->PupilListBox->selectedItems().isEmpty());
        QVERIFY(!w->SetButton->isEnabled());
        QCOMPARE(w->NumberWordsPop->currentText(), QString("10"));
        QCOMPARE(w->TestLabel->text(), QString("None"));
        QCOMPARE(w->CategoryLabel->text(), QString("None"));
        QVERIFY(w->PasswordEditField->text().isEmpty());
        QVERIFY(w->SayField->text().isEmpty());
        // Once the window is active, the list has the focus and "Set" stays off.
        w->activateWindow();
        QVERIFY(TestEnv::waitFor([w] { return QApplication::activeWindow() == w; }));
        // Entering the password field can turn Set on (see twoCharacterPasswordLeavesSetOff()), so
        // the list has to be the one that gets the focus.
        QCOMPARE(QApplication::focusWidget(), w->PupilListBox);
        QVERIFY(!w->SetButton->isEnabled());
        // The hint is whole in its place.
        QVERIFY(w->StaticText4->fontMetrics().horizontalAdvance(w->StaticText4->text()) <= 238);
    }

    void title_data()
    {
        // The title goes by the folder's name alone: a class folder called "pupils" gets the bare
        // title just like the Pupils folder itself, which classFolder() returns for the empty
        // name.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("title");
        QTest::newRow("a class") << "Room 4"
                                 << "Class Editor:  Room 4";
        QTest::newRow("the Pupils folder") << ""
                                           << "Class Editor";
        QTest::newRow("a class named pupils") << "pupils"
                                              << "Class Editor";
    }
    void title()
    {
        QFETCH(QString, folder);
        PupilGroupsWindow *w = open(classFolder(folder));
        QTEST(w->windowTitle(), "title");
    }

    void topEdge_data()
    {
        // The two larger screens fit half the height less 215: 768 / 2 - 215 = 169 and 1024 / 2 -
        // 215 = 297. For 480 that would be 25; the expected 46 stands for a lower limit on a small
        // screen.
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("top");
        QTest::newRow("480") << 480 << 46;
        QTest::newRow("768") << 768 << 169;
        QTest::newRow("1024") << 1024 << 297;
    }
    void topEdge()
    {
        QFETCH(int, screen);
        QTEST(PupilGroupsWindow::topEdgeFor(screen), "top");
    }

    void missingOrEmptyClassOpensEmpty()
    {
        // The folder is not there. Opening gives an empty list and bound 0, which leaves the
        // unused entry 0 alone in the arrays.
        PupilGroupsWindow *w = open(Fixtures::pupils() + "/Gone");
        QCOMPARE(w->PupilListBox->count(), 0);
        QCOMPARE(w->rosterBound(), 0);
    }

    void reDimKeepsAndDrops()
    {
        // The argument is the new bound, so the arrays have one element more: ReDimMethod(1)
        // leaves two. Ben and Cy are dropped for good; growing back to 3 gives blanks and zeros,
        // not "Banana" and "cherry" again. The parallel arrays must keep one common length, here
        // 4, as one index reads them side by side.
        PupilGroupsWindow *w = open(room);
        w->ReDimMethod(1);
        QCOMPARE(w->ClassPassword, (QStringList{"", "apple"}));
        QCOMPARE(w->ClassNumWrdsInd.size(), 2);
        w->ReDimMethod(3);
        QCOMPARE(w->ClassPassword, (QStringList{"", "apple", "", ""}));
        QCOMPARE(w->ClassNumWrdsInd.at(3), 0);
        QVERIFY(w->f.at(3).isEmpty());
        for (const QStringList *list :
             {&w->ClassMastery, &w->CTEntireLine, &w->ClassLastTest, &w->ClassPronounce})
            QCOMPARE(list->size(), 4);
    }

    void tallerWindowMovesTheBottomRows()
    {
        PupilGroupsWindow *w = open(room);
        // The 100 added pixels go to the list, which grows from 444 to 544, while the rows at the
        // bottom move down and the password field at the top keeps its place. Form follows the
        // window's height but not its width: after 80 more pixels it is still 525 wide.
        w->resize(w->width(), w->height() + 100);
        QVERIFY(TestEnv::waitFor([w] { return w->Form->height() == 611; }));
        QCOMPARE(w->PupilListBox->geometry(), QRect(13, 15, 215, 544));
        QCOMPARE(w->OKButton->pos(), QPoint(431, 575));
        QCOMPARE(w->GroupBox2->pos(), QPoint(249, 278));
        QCOMPARE(w->HangScoreButton->pos(), QPoint(304, 525));
        QCOMPARE(w->PasswordEditField->pos(), QPoint(260, 40));
        w->resize(w->width() + 80, w->height());
        // Nothing is expected to happen, so there is no condition to wait for; the short wait
        // gives a wrong resize time to show.
        QTest::qWait(20);
        QCOMPARE(w->Form->width(), 525);
    }

    void openingSavesTheLoadedPupilFirst()
    {
        // The main window holds Ann with a score that is not yet in her file. Opening the editor
        // has to save her first and read the class afterwards: in the other order the roster would
        // hold the old score. 9 games won and 0 lost show as "9/0".
        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = room;
        Module1::PupilFile = room + "/Ann.qvp";
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QString("Ann"));
        Module1::HangManWins = 9; // a game won since the pupil was loaded
        PupilGroupsWindow *w = open(room);
        QCOMPARE(w->ClassHangScore.at(1), QString("9/0"));
        QCOMPARE(readBack(room + "/Ann.qvp").hangManWins, 9);
    }

    void openingWithNoPupilWritesNothing()
    {
        const QByteArray before = fileBytes(room + "/Ann.qvp");
        open(room);
        QCOMPARE(fileBytes(room + "/Ann.qvp"), before);
    }

    // ---- The selection display ----

    void selectionDisplay_data()
    {
        // Password, pronunciation and test are judged separately. A value that the selected pupils
        // share, letter case aside, is shown in the spelling of the first one; otherwise the field
        // says "Multiple", in italics where it can be edited. Set is off while passwords differ,
        // as "Multiple" is no password to be set.
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passwordItalic");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("pronounce");
        QTest::addColumn<bool>("pronounceItalic");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("unit");
        // Rows: Ann (apple, Annie, Unit 1:Week 1), Ben (Banana, -, Loose), Cy (cherry, Annie, Unit 1:Week 1),
        // Di (APPLE, annie, Unit 1:Week 1).
        QTest::newRow("one pupil") << QList<int>{1} << "Banana" << false << true << "" << false << "Loose"
                                   << "None";
        QTest::newRow("passwords differ")
            << QList<int>{0, 1} << "Multiple" << true << false << "Multiple" << true << "Multiple"
            << "Multiple";
        QTest::newRow("same but for letter case")
            << QList<int>{0, 3} << "apple" << false << true << "Annie" << false << "Week 1"
            << "Unit 1";
        // Cy's "cherry" makes the password differ although Ann's "apple" and Di's "APPLE" agree,
        // so comparing just the first and last pupil would not do. "Annie", "Annie" and "annie"
        // agree, and the pronunciation is still shown.
        QTest::newRow("three: passwords differ, the rest agree")
            << QList<int>{0, 2, 3} << "Multiple" << true << false << "Annie" << false << "Week 1"
            << "Unit 1";
        // Taking the selection away empties the test and unit labels; "None" in them is the state
        // right after opening, or a pupil's own value.
        QTest::newRow("nothing selected") << QList<int>{} << "" << false << false << "" << false << ""
                                          << "";
    }
    void selectionDisplay()
    {
        QFETCH(QList<int>, selection);
        writePupil(room, "Di.qvp", pupil("APPLE", "annie", 6, "Unit 1:Week 1"));
        PupilGroupsWindow *w = open(room);
        select(w, {2}); // something shown before
        select(w, selection);
        QTEST(w->PasswordEditField->text(), "password");
        QTEST(italic(w->PasswordEditField), "passwordItalic");
        QTEST(w->SetButton->isEnabled(), "set");
        QTEST(w->SayField->text(), "pronounce");
        QTEST(italic(w->SayField), "pronounceItalic");
        QTEST(w->TestLabel->text(), "test");
        QTEST(w->CategoryLabel->text(), "unit");
        // Setting a field by code gives out the same change signal as typing, and typing stores
        // into the selected pupils. The flag has to be down again after a display, and the arrays
        // below show that none of the four pupils took on a displayed value.
        QVERIFY(!w->InterfaceIsChanging);
        // Showing values changes no pupil.
        QCOMPARE(w->ClassPronounce, (QStringList{"", "Annie", "", "Annie", "annie"}));
        QCOMPARE(w->ClassNumWrdsInd, (QVector<int>{0, 1, 1, 4, 6}));
    }

    void wordsPopShowsOnePupilAndKeepsItsValueForMany()
    {
        // The pop-up has no "Multiple": for several pupils it stays at what it last showed. Cy's
        // index 4 shows "30"; selecting rows 0 and 1 passes through Ann alone, whose index 1 shows
        // "15". Choosing index 3 then writes 3 into entries 1 and 2 and leaves Cy at 4.
        PupilGroupsWindow *w = open(room);
        select(w, {2});
        QCOMPARE(w->NumberWordsPop->currentText(), QString("30"));
        select(w, {0, 1});
        QCOMPARE(w->NumberWordsPop->currentText(), QString("15")); // what Ann's selection showed
        QCOMPARE(w->ClassNumWrdsInd, (QVector<int>{0, 1, 1, 4}));
        w->NumberWordsPop->setCurrentIndex(3); // "25"
        QCOMPARE(w->ClassNumWrdsInd, (QVector<int>{0, 3, 3, 4}));
        select(w, {});
        QCOMPARE(w->NumberWordsPop->currentText(), QString("10"));
        w->NumberWordsPop->setCurrentIndex(5);
        QCOMPARE(w->ClassNumWrdsInd, (QVector<int>{0, 3, 3, 4}));
    }

    void twoCharacterPasswordLeavesSetOff()
    {
        // A pupil file may hold a password shorter than Set accepts. Ann is selected first so that
        // Set is on; with Ed it then has to go off, which shows that displaying "ab" switches it
        // and that it was not simply off before.
        writePupil(room, "Ed.qvp", pupil("ab"));
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        QVERIFY(w->SetButton->isEnabled());
        select(w, {rowOf(w, "Ed.qvp")});
        QCOMPARE(w->PasswordEditField->text(), QString("ab"));
        QVERIFY(!w->SetButton->isEnabled());
        // Clicking into the field turns Set on; pressing it refuses the short password.
        w->PasswordEditField_GotFocus();
        QVERIFY(w->SetButton->isEnabled());
        const QStringList messages = answeringMessages([w] { w->SetButton->click(); });
        QCOMPARE(messages, QStringList{LengthMessage});
        QCOMPARE(w->ClassPassword.last(), QString("ab"));
    }

    void multiplePasswordsSetForBoth()
    {
        PupilGroupsWindow *w = open(room);
        select(w, {0, 2});
        QCOMPARE(w->PasswordEditField->text(), QString("Multiple"));
        // The focus request comes first and takes effect when the window becomes active. Entering
        // the field removes the word "Multiple" and its italics, so that typing starts from an
        // empty field.
        w->PasswordEditField->setFocus();
        w->activateWindow();
        QVERIFY(TestEnv::waitFor([w] { return w->PasswordEditField->text().isEmpty(); }));
        QVERIFY(!italic(w->PasswordEditField));
        QVERIFY(!w->SetButton->isEnabled());
        // Two characters are one short of the minimum of 3. The next keys give "pea" and then
        // "pear", so Set goes on; it writes the password into entries 1 and 3, and Ben's entry
        // between them stays.
        QTest::keyClicks(w->PasswordEditField, "pe");
        QVERIFY(!w->SetButton->isEnabled());
        QTest::keyClicks(w->PasswordEditField, "a/r!"); // "/" and "!" are refused by the key filter
        QCOMPARE(w->PasswordEditField->text(), QString("pear"));
        QVERIFY(w->SetButton->isEnabled());
        w->SetButton->click();
        QCOMPARE(w->ClassPassword, (QStringList{"", "pear", "Banana", "pear"}));
    }

    void setRefusesTooLongPasswords()
    {
        PupilGroupsWindow *w = open(room);
        select(w, {1});
        w->PasswordEditField->setMaxLength(32767); // as a paste past the field's limit would
        // Sixteen characters, one more than Set allows: its own check has to refuse them, and
        // Ben's password stays.
        w->PasswordEditField->setText("abcdefghijklmnop");
        QCOMPARE(answeringMessages([w] { w->SetButton->click(); }), QStringList{LengthMessage});
        QCOMPARE(w->ClassPassword.at(2), QString("Banana"));
        w->PasswordEditField->setText("lanterns"); // accepted like any other
        QVERIFY(answeringMessages([w] { w->SetButton->click(); }).isEmpty());
        QCOMPARE(w->ClassPassword.at(2), QString("lanterns"));
    }

    void nothingSelectedChangesNoPupil()
    {
        // Ann gets a record in every block, so that a clear that wrongly reached her would show.
        writePupil(room, "Ann.qvp", busyPupil("apple"));
        PupilGroupsWindow *w = open(room);
        // Entry 0 is compared as well: with no row selected, a row number of -1 plus 1 would lead
        // there.
        QVector<ClassRoster::ClassPupilEntry> before;
        for (int i = 0; i <= w->rosterBound(); ++i)
            before << w->entry(i);
        w->PasswordEditField->setText("valid");
        w->SetButton->setEnabled(true);
        w->SetButton->click();
        w->SayField->setText("Someone");
        w->NumberWordsPop->setCurrentIndex(6);
        for (auto *button : {w->HistoryButton, w->MasteryStatusButton, w->LastTestButton,
                             w->TroubleWordsButton, w->HangScoreButton})
            button->click();
        for (int i = 0; i <= w->rosterBound(); ++i) {
            const ClassRoster::ClassPupilEntry e = w->entry(i);
            QCOMPARE(e.ClassPassword, before.at(i).ClassPassword);
            QCOMPARE(e.ClassPronounce, before.at(i).ClassPronounce);
            QCOMPARE(e.ClassNumWrdsInd, before.at(i).ClassNumWrdsInd);
            QCOMPARE(e.ClassHistoryLine, before.at(i).ClassHistoryLine);
            QCOMPARE(e.ClassLastTest, before.at(i).ClassLastTest);
            QCOMPARE(e.CTEntireLine, before.at(i).CTEntireLine);
            QCOMPARE(e.ClassHangScore, before.at(i).ClassHangScore);
            QCOMPARE(e.ClassMastery, before.at(i).ClassMastery);
        }
        QCOMPARE(w->ClassHangScore.at(1), QString("5/1"));
    }

    void pronunciation()
    {
        PupilGroupsWindow *w = open(room);
        select(w, {0, 1});
        QCOMPARE(w->SayField->text(), QString("Multiple"));
        w->SetButton1->click();
        QCOMPARE(engine->transcript(), QStringList{"Multiple"});
        // Typing stores the edited text for every selected pupil; "|" cannot reach the file.
        QTest::keyClick(w->SayField, Qt::Key_End);
        // The text typed on to is the displayed "Multiple", so both pupils get "Multiples". "|" is
        // refused because it separates the format name from the spoken name in the file's first
        // line, as in "Quorvel 3.5 Pupil File Format2|Annie".
        QTest::keyClicks(w->SayField, "s|");
        QCOMPARE(w->ClassPronounce, (QStringList{"", "Multiples", "Multiples", "Annie"}));

        engine->clearTranscript();
        select(w, {1});
        w->SayField->clear();
        w->SetButton1->click(); // one row, no pronunciation: the row's text
        select(w, {1, 2});
        w->SayField->clear();
        w->SetButton1->click(); // two rows: nothing
        // One entry for the two clicks: an empty field falls back on the row's text for a single
        // pupil, and for two rows nothing is said.
        QCOMPARE(engine->transcript(), QStringList{"Ben.qvp"});
    }

    // ---- Choose Test… ----

    void chooseTest_data()
    {
        // A reference is "unit:test" for a test in a unit and the bare test name otherwise, where
        // the unit is shown as "None". A unit folder called "tests" counts as the Tests folder, so
        // "Inner" in it is stored without a unit. An empty unitRow makes the test press Cancel,
        // which must leave "Unit 1:Week 1" in place.
        QTest::addColumn<QString>("unitRow");
        QTest::addColumn<QString>("testRow");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("test");
        QTest::newRow("a test in a unit") << "Grade 2"
                                          << "Week 3"
                                          << "Grade 2:Week 3"
                                          << "Grade 2"
                                          << "Week 3";
        QTest::newRow("a test in the Tests folder") << "None"
                                                    << "Loose"
                                                    << "Loose"
                                                    << "None"
                                                    << "Loose";
        QTest::newRow("a unit folder named tests") << "tests"
                                                   << "Inner"
                                                   << "Inner"
                                                   << "None"
                                                   << "Inner";
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "Unit 1:Week 1"
                                   << "Unit 1"
                                   << "Week 1";
    }
    void chooseTest()
    {
        QFETCH(QString, unitRow);
        QFETCH(QString, testRow);
        const QString t = Fixtures::tests();
        Fixtures::file(t + "/Grade 2/Week 3.txt");
        Fixtures::file(t + "/tests/Inner.txt");
        Fixtures::file(t + "/Loose.txt");
        PupilGroupsWindow *w = open(room);
        select(w, {0, 2});
        bool timedOut = false;
        QString caption;
        whenShown<SubGroup>(
            [&](SubGroup *c) {
                caption = c->desc->text();
                if (unitRow.isEmpty()) {
                    c->CancelButton->click();
                    return;
                }
                c->ClassListBox->setCurrentRow(rows(c->ClassListBox).indexOf(unitRow));
                c->ClassListBoxTwo->setCurrentRow(rows(c->ClassListBoxTwo).indexOf(testRow));
                // A real click: the chooser must take input while the class editor is open.
                QWindow *window = c->windowHandle();
                const QPoint at = c->OKButton->mapTo(c, c->OKButton->rect().center());
                // The event goes to the window and not to the button, so it is subject to the
                // blocking of windows behind a modal one; OKButton->click() would work even if the
                // chooser were blocked.
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            },
            &timedOut);
        w->SelectTestButton->click();
        QVERIFY(!timedOut);
        QVERIFY(!SubGroup::exists());
        QCOMPARE(caption, QString("Choose a Unit and a Test"));
        // A choice asked for by the class editor leaves 3 here; the main window's Edit Class
        // command leaves 4 (see editClassCommand()).
        QCOMPARE(Module1::Selector, 3);
        for (int i : {1, 3}) {
            QTEST(w->ClassTestFI.at(i), "reference");
            QTEST(w->ClassUnitName.at(i), "unit");
            QTEST(w->ClassTestName.at(i), "test");
        }
        QCOMPARE(w->ClassTestFI.at(2), QString("Loose"));
        QTEST(w->TestLabel->text(), "test");
        QTEST(w->CategoryLabel->text(), "unit");
    }

    // A test's name may hold the characters the pupil file joins fields with, ":" among them. The
    // editor shows a pupil's test as the main window reads the reference (the unit ends at the
    // first ":" only where a unit folder of that name is), and Save writes the reference back as
    // it was read.
    void testNamesShownWholeAndSavedAsRead_data()
    {
        // What "Week:1" means depends on the Tests folder: with the file "Week:1.txt" it is a test
        // of that name in no unit, with "Week/1.txt" it is the test "1" of the unit "Week". "Grade
        // 2:Week:1" is cut at the first colon, so the test keeps the second one. A test that is
        // not there at all is shown cut at the first colon too.
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("file"); // the test's file in the Tests folder; empty: none there
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("test");
        QTest::newRow("a colon, in the Tests folder") << "Week:1" << "Week:1.txt" << "None" << "Week:1";
        QTest::newRow("two colons, in the Tests folder") << "Week:1:b" << "Week:1:b.txt" << "None" << "Week:1:b";
        QTest::newRow("a colon, in a unit") << "Grade 2:Week:1" << "Grade 2/Week:1.txt" << "Grade 2" << "Week:1";
        QTest::newRow("a unit folder named as the name begins")
            << "Week:1" << "Week/1.txt" << "Week" << "1";
        QTest::newRow("bar, comma, backslash, in the Tests folder")
            << "a|b, c\\d" << "a|b, c\\d.txt" << "None" << "a|b, c\\d";
        QTest::newRow("bar, comma, backslash, in a unit")
            << "Unit|1, b\\c:a|b:c" << "Unit|1, b\\c/a|b:c.txt" << "Unit|1, b\\c" << "a|b:c";
        QTest::newRow("a test that is not there") << "Unit 9:Week:9" << "" << "Unit 9" << "Week:9";
        QTest::newRow("no test") << "None" << "" << "None" << "None";
    }
    void testNamesShownWholeAndSavedAsRead()
    {
        QFETCH(QString, reference);
        QFETCH(QString, file);
        QFETCH(QString, unit);
        QFETCH(QString, test);
        if (!file.isEmpty())
            Fixtures::file(Fixtures::tests() + u'/' + file, "cat\rdog\r");
        writePupil(room, "Di.qvp", pupil("dove", "", 2, reference));
        PupilGroupsWindow *w = open(room);
        select(w, {rowOf(w, "Di.qvp")});
        QCOMPARE(w->TestLabel->text(), test);
        QCOMPARE(w->CategoryLabel->text(), unit);

        // Saved with another change of this pupil's: the reference goes back as it was.
        w->SayField->setText("Dee");
        // Save writes the pupil's file anew, so the reference goes through the editor's reading
        // and writing here; it must come back unaltered whatever characters are in it.
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        const PupilData saved = readBack(room + "/Di.qvp");
        QCOMPARE(saved.namePronounce, QString("Dee"));
        QCOMPARE(saved.testReference, reference);

        // The main window loads the test the editor showed.
        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = room;
        Module1::PupilFile = room + "/Di.qvp";
        main->LoadThePupil();
        QCOMPARE(main->LoadPupilLabel->text(), QString("Di"));
        if (file.isEmpty()) {
            QVERIFY(main->LoadTestLabel->text().isEmpty());
        } else {
            QCOMPARE(main->LoadTestLabel->text(), test);
            // The main window leaves the label empty where the editor writes "None".
            QCOMPARE(main->CategoryLabel->text(), unit == "None" ? QString() : unit);
        }
    }

    // Save clicked at once after the chooser's OK (a quick teacher, a busy machine: the click is
    // queued before the chooser has closed) writes the test shown to every selected pupil.
    void saveRightAfterTheChoiceWritesTheTest()
    {
        Fixtures::file(Fixtures::tests() + "/Grade 2/Week 3.txt");
        PupilGroupsWindow *w = open(room);
        select(w, {0, 1, 2});
        bool timedOut = false;
        whenShown<SubGroup>(
            [&](SubGroup *c) {
                c->ClassListBox->setCurrentRow(rows(c->ClassListBox).indexOf("Grade 2"));
                c->ClassListBoxTwo->setCurrentRow(rows(c->ClassListBoxTwo).indexOf("Week 3"));
                QPointer<PupilGroupsWindow> editor(w);
                // Queued before OK is clicked, so it runs at the next turn of the event loop,
                // which may come while the chooser is still closing. Save is clicked only if it is
                // enabled then; were it not, the editor would stay open and the wait below would
                // fail.
                QTimer::singleShot(0, w, [editor] {
                    if (editor && editor->OKButton->isEnabled())
                        editor->OKButton->click();
                });
                c->OKButton->click();
            },
            &timedOut);
        w->SelectTestButton->click();
        QVERIFY(!timedOut);
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
        for (const char *name : {"Ann.qvp", "Ben.qvp", "Cy.qvp"})
            QCOMPARE(readBack(room + "/" + name).testReference, QString("Grade 2:Week 3"));
    }

    void chooserLinkBelongsToTheOpenEditor()
    {
        // The first editor is closed but not yet destroyed when the second opens and sets the
        // link. Its late destruction must not take away a link that now belongs to the second, so
        // the test waits until it is gone and then calls the link.
        PupilGroupsWindow *old = open(room);
        QPointer<PupilGroupsWindow> gone(old);
        old->CancelButton->click();
        PupilGroupsWindow *w = open(room); // before the closed one is destroyed
        QVERIFY(TestEnv::waitFor([&] { return gone.isNull(); }));
        QVERIFY(ClassEditorLinks::setTestLabels);
        ClassEditorLinks::setTestLabels("Grade 2", "Week 3");
        QCOMPARE(w->CategoryLabel->text(), QString("Grade 2"));
        QCOMPARE(w->TestLabel->text(), QString("Week 3"));
    }

    // ---- Clear, Save and Cancel ----

    void clearButtons_data()
    {
        // The column holds the button's object name, by which the test finds it; the row's name is
        // the block it clears. The two can differ: LastTestButton clears the last drill.
        QTest::addColumn<QString>("button");
        QTest::newRow("Drill Log") << "HistoryButton";
        QTest::newRow("Mastery Status") << "MasteryStatusButton";
        QTest::newRow("Last Drill") << "LastTestButton";
        QTest::newRow("Troublers") << "TroubleWordsButton";
        QTest::newRow("Hangman Scores") << "HangScoreButton";
    }
    void clearButtons()
    {
        QFETCH(QString, button);
        writePupil(room, "Ann.qvp", busyPupil("apple"));
        writePupil(room, "Ben.qvp", busyPupil("Banana"));
        writePupil(room, "Cy.qvp", busyPupil("cherry"));
        PupilGroupsWindow *w = open(room);
        select(w, {0, 2});
        w->Form->findChild<QPushButton *>(button)->click();
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());

        const PupilData busy = busyPupil("x");
        for (const QString &name : {"Ann.qvp", "Cy.qvp"}) {
            const PupilData d = readBack(room + u'/' + name);
            // Each check holds for whichever button is being tested: the block of that button has
            // its cleared value and the others still have busyPupil()'s. So one body shows both
            // that a clear works and that it stays within its block.
            QCOMPARE(d.history.isEmpty(), button == "HistoryButton");
            const bool mastery = button == "MasteryStatusButton";
            QCOMPARE(d.mastery, mastery ? DefaultMastery : busy.mastery);
            QCOMPARE(d.masteryProgress, mastery ? 0 : 3);
            QCOMPARE(d.masteryQuota, mastery ? 0 : 9);
            const bool last = button == "LastTestButton";
            QCOMPARE(d.ltPercent, last ? 0 : 90);
            QCOMPARE(d.lastDrill.isEmpty(), last);
            QCOMPARE(d.mastered, last ? QStringList() : QStringList{"cat"}); // only Last Drill drops them
            QCOMPARE(d.troublers, button == "TroubleWordsButton" ? QStringList(50) : busy.troublers);
            const bool hang = button == "HangScoreButton";
            QCOMPARE(d.hangManWins, hang ? 0 : 5);
            QCOMPARE(d.hangManLoses, hang ? 0 : 1);
        }
        const PupilData ben = readBack(room + "/Ben.qvp");
        QCOMPARE(ben.history.size(), 1);
        QCOMPARE(ben.mastered, QStringList{"cat"});
        QCOMPARE(ben.hangManWins, 5);
        // Clearing the last drill drops the mastered words too, so nothing is left to write after
        // the percent: no rows and no "StartMastered" line.
        if (button == "LastTestButton") // the file ends with the percent line
            QVERIFY(fileBytes(room + "/Ann.qvp").endsWith("EndHistoryStartLastTest\r0\r"));
        // Nine fixed lines and 50 troubler lines take index 0 to 58, so an empty drill log puts
        // its end marker at 59.
        if (button == "HistoryButton") // the marker right after the troublers
            QCOMPARE(fileLines(room + "/Ann.qvp").at(59), QString("EndHistoryStartLastTest"));
    }

    void saveWritesEveryPupil()
    {
        // compose() gives the lines of a file; index 4, the password, is put back to plain text,
        // and busyPupil() makes index 7 "True". Ben thus has two lines that Save is expected to
        // rewrite though nobody edits him.
        QVERIFY(TextFile::writeLines(room + "/Ben.qvp", [] {
            QStringList l = compose(busyPupil("x"));
            l[4] = "Banana"; // plain, as a new pupil's file holds it
            return l;
        }()));
        const QStringList benBefore = fileLines(room + "/Ben.qvp");
        QCOMPARE(benBefore.at(7), QString("True"));
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        w->SayField->setText("Ann E");
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        QVERIFY(!PupilProgress::exists());

        QCOMPARE(readBack(room + "/Ann.qvp").namePronounce, QString("Ann E"));
        // Unchanged pupils come back line for line, but for line 8 and the sealed password.
        const QStringList benAfter = fileLines(room + "/Ben.qvp");
        QCOMPARE(benAfter.at(7), QString("False"));
        QVERIFY(benAfter.at(4).startsWith("EncryptedB:"));
        QCOMPARE(passwordFromLine(benAfter.at(4)), QString("Banana"));
        QStringList expected = benBefore;
        expected[4] = benAfter[4];
        expected[7] = "False";
        QCOMPARE(benAfter, expected);
        QVERIFY(fileBytes(room + "/Ben.qvp").endsWith("cat\r"));
        QCOMPARE(fileLines(room + "/notes.txt"), QStringList{"x"});
    }

    void saveUnloadsTheMainWindowsPupil()
    {
        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = room;
        Module1::PupilFile = room + "/Ann.qvp";
        // The main window holds Ann while the editor changes her password. Save has to unload her
        // there without the main window's old values ending up in the new file: "stale" or "apple"
        // read back below would mean that they did.
        main->LoadThePupil();
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        w->PasswordEditField->setText("newone");
        w->SetButton->click();
        Module1::PupilPassword = "stale"; // must never reach the file
        w->OKButton->click();
        QVERIFY(main->LoadPupilLabel->text().isEmpty());
        QVERIFY(Module1::PupilFile.isEmpty());
        QCOMPARE(readBack(room + "/Ann.qvp").password, QString("newone"));
    }

    void saveEmptyClassClosesBoth()
    {
        const QString empty = classFolder("Empty");
        PupilGroupsWindow *w = open(empty);
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        QVERIFY(QDir(empty).entryList(QDir::Files).isEmpty());
    }

    // A whole class that failed names three files and counts the rest, so the box can hold it.
    void failureMessageCountsWhatItDoesNotName()
    {
        // The message takes the folder's name from this variable, not from an open window. Of five
        // names three are written out and 5 - 3 = 2 are counted.
        Module1::ClassPupilFolSel = room;
        QCOMPARE(PupilGroupsWindow::saveFailureMessage({"A.qvp", "B.qvp", "C.qvp", "D.qvp", "E.qvp"}),
                 QString("Sorry. The files \"A.qvp\", \"B.qvp\", \"C.qvp\" and 2 more couldn't be saved. "
                         "Make sure the folder \"Room 4\" is not locked."));
    }

    void failedSaveKeepsTheEditorOpen()
    {
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        w->SayField->setText("Changed");
        // Save does not make a class folder again that has gone, so the three files fail together
        // for one reason and share one message. The editor stays open and holds the class until
        // the folder is back.
        QDir(room).removeRecursively(); // the class folder went away meanwhile
        const QStringList messages = answeringMessages([w] { w->OKButton->click(); });
        QCOMPARE(messages, QStringList{"Sorry. The files \"Ann.qvp\", \"Ben.qvp\", \"Cy.qvp\" couldn't be saved: "
                                       "the folder \"Room 4\" is gone."});
        QVERIFY(PupilGroupsWindow::exists());
        QCOMPARE(w->ClassPronounce.at(1), QString("Changed"));
        // Once the folder is back, Save makes the files again from what the editor holds.
        QDir().mkpath(room);
        QCOMPARE(answeringMessages([w] { w->OKButton->click(); }), QStringList());
        QVERIFY(!PupilGroupsWindow::exists());
        QCOMPARE(readBack(room + "/Ann.qvp").namePronounce, QString("Changed"));
        QCOMPARE(readBack(room + "/Ann.qvp").password, QString("apple"));
        QCOMPARE(readBack(room + "/Ben.qvp").password, QString("Banana"));
        QCOMPARE(readBack(room + "/Cy.qvp").numberWordsIndex, 4);
    }

    // A drill finished elsewhere while the editor was open is kept: Save reads each file again
    // and makes only the teacher's change to it.
    void saveKeepsWhatWasWrittenMeanwhile_data()
    {
        // line counts from 0 as in HandPupil::lines(): 0 is the header with the spoken name and 6
        // the words-per-drill index, where choosing the fourth item writes "3".
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("line"); // the line of the file the change makes; -1: none
        QTest::addColumn<QString>("value");
        QTest::newRow("pronunciation") << "say" << 0 << "Quorvel 3.5 Pupil File Format2|Annie B";
        QTest::newRow("words per drill") << "words" << 6 << "3";
        QTest::newRow("nothing changed") << "none" << -1 << "";
    }
    void saveKeepsWhatWasWrittenMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(int, line);
        QFETCH(QString, value);
        const QString ann = room + "/Ann.qvp";
        HandPupil().write(ann);
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        if (change == "say")
            w->SayField->setText("Annie B");
        else if (change == "words")
            w->NumberWordsPop->setCurrentIndex(3);

        // The file is replaced after the editor has read it and the change has been made. Save
        // must therefore start from the later file and put in the one changed line; writing what
        // the editor read at opening would undo the drill.
        const HandPupil later = drilledElsewhere();
        later.write(ann);

        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        const QStringList after = fileLines(ann);
        QStringList expected = later.lines();
        if (line >= 0)
            expected[line] = value;
        QCOMPARE(after.size(), expected.size());
        QCOMPARE(passwordFromLine(after.at(4)), QString("apple"));
        expected[4] = after.at(4); // sealed anew
        QCOMPARE(after, expected);
    }

    // Ann as the other computer leaves her file after a drill and a game of hangman, from the
    // file HandPupil writes: a new troubler first, a new drill-log row, a new last drill and one
    // more mastered word.
    static HandPupil drilledElsewhere()
    {
        HandPupil later;
        later.mastery = "Well done.";
        later.hang = "6/1";
        later.troublers.prepend(QStringLiteral("dgo") + QChar(17) + QStringLiteral("dog") + QChar(17));
        later.history << "Week 2\\15\\80\\2/2/2026\\11:00";
        later.percent = "80";
        later.lastDrill = QStringList{"dgo\\X\\dog\\dog", "hen\\" + QString(QChar(0x221A)) + "\\\\hen"};
        later.mastered = QStringList{"cat", "hen"};
        return later;
    }

    // A clear takes off what the file held when the editor read it; what a drill elsewhere
    // added meanwhile stays (the mastery message and the last drill are one value each: the
    // teacher's clear wins, as in the main window's own saves).
    void clearsTakeOnlyWhatWasThere_data()
    {
        // The file changes between the clear and Save. Lists lose the rows that the editor had
        // read: the troublers "dgo" and "kat" without "kat" leave "dgo", and the drill log keeps
        // its "Week 2" row.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("troublers");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("hang");
        QTest::addColumn<QStringList>("mastery"); // lines 2 to 4
        QTest::addColumn<QStringList>("tail");    // from the percent line to the end
        const HandPupil later = drilledElsewhere();
        const QStringList laterMastery{later.mastery, "3", "9"};
        const QStringList laterTail =
            QStringList{later.percent} + later.lastDrill + QStringList{"StartMastered"} + later.mastered;
        QTest::newRow("troublers") << "TroubleWordsButton" << QStringList{later.troublers.first()} << later.history
                                   << later.hang << laterMastery << laterTail;
        QTest::newRow("drill log") << "HistoryButton" << later.troublers << QStringList{later.history.last()}
                                   << later.hang << laterMastery << laterTail;
        // The score is a count, so the clear subtracts what was there: 6/1 less 5/1 leaves 1/0,
        // the game won meanwhile.
        QTest::newRow("hangman") << "HangScoreButton" << later.troublers << later.history << "1/0" << laterMastery
                                 << laterTail;
        // The percent and rows of the later drill go, but of the mastered words only "cat" does:
        // "hen" was mastered after the editor had read the file.
        QTest::newRow("last drill") << "LastTestButton" << later.troublers << later.history << later.hang
                                    << laterMastery << QStringList{"0", "StartMastered", "hen"};
        QTest::newRow("mastery") << "MasteryStatusButton" << later.troublers << later.history << later.hang
                                 << QStringList{QString(DefaultMastery), "0", "0"} << laterTail;
    }
    void clearsTakeOnlyWhatWasThere()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, troublers);
        QFETCH(QStringList, history);
        QFETCH(QString, hang);
        QFETCH(QStringList, mastery);
        QFETCH(QStringList, tail);
        const QString ann = room + "/Ann.qvp";
        HandPupil().write(ann);
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        QAbstractButton *clear = w->findChild<QAbstractButton *>(button);
        QVERIFY(clear);
        clear->click();
        drilledElsewhere().write(ann);
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());

        QStringList expected{"Quorvel 3.5 Pupil File Format2|Annie"};
        expected << mastery;
        const QStringList after = fileLines(ann);
        QCOMPARE(passwordFromLine(after.value(4)), QString("apple"));
        expected << after.value(4) << hang << "1" << "False" << "Unit 1:Week 1" << troublers;
        // Nine fixed lines and 50 for troublers make 59; the drill log follows from there.
        while (expected.size() < 59)
            expected << QString();
        expected << history << "EndHistoryStartLastTest" << tail;
        QCOMPARE(after, expected);
    }

    // A file of the class folder with the pupil file's extension that is no pupil file (no pupil
    // file's header: a person's own file, a picture) is never written over, neither
    // when it was there as the editor opened nor when it took a pupil's file's place meanwhile;
    // Save says which file it left as it is and why, and saves the others.
    void notAPupilFileIsLeftAlone_data()
    {
        // meanwhile tells when the file is put there: before the editor opens, when it must get no
        // row, or over Ann's file once she has a row and a change to be saved.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("meanwhile"); // put in Ann's place after the editor opened
        const QByteArray notes("My own notes about the class\nRead on Monday\n");
        // The length is given because the literal holds zero bytes, at the first of which the
        // array would otherwise end.
        QByteArray picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        picture += QByteArray(64, '\0');
        QTest::newRow("a person's notes") << "Notes.qvp" << notes << false;
        QTest::newRow("a picture") << "Class photo.qvp" << picture << false;
        QTest::newRow("a header of another program")
            << "Other.qvp" << QByteArray("Other Format 2|x\r1\r2\r") << false;
        QTest::newRow("notes put in a pupil's place meanwhile") << "Ann.qvp" << notes << true;
    }
    void notAPupilFileIsLeftAlone()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, meanwhile);
        const QString path = room + u'/' + name;
        const auto put = [&] {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        };
        if (!meanwhile)
            put();
        PupilGroupsWindow *w = open(room);
        if (!meanwhile) // no row: there is nothing in it to edit
            QVERIFY(!rows(w->PupilListBox).contains(name));
        // Rows 0 to 2 are Ann, Ben and Cy in either case, since a file that is no pupil's adds no
        // row.
        select(w, {0, 1, 2});
        w->SayField->setText("Changed");
        if (meanwhile)
            put();
        const QStringList messages = answeringMessages([w] { w->OKButton->click(); });
        QCOMPARE(fileBytes(path), bytes);
        QCOMPARE(messages, QStringList{"The file \"" + name +
                                       "\" was left as it is: it is not a pupil file, so "
                                       "none of its contents could be read."});
        // Nothing else to do about it: the editor closes, the pupils' files saved.
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
        for (const QString pupilName : {"Ann.qvp", "Ben.qvp", "Cy.qvp"}) {
            if (pupilName != name)
                QCOMPARE(readBack(room + u'/' + pupilName).namePronounce, QString("Changed"));
        }
        // Every later save leaves it too.
        open(room);
        // The editor is opened again and saved with no change: the file is met a second time,
        // named in one message and left alone.
        QCOMPARE(answeringMessages([] { PupilGroupsWindow::shared()->OKButton->click(); }).size(), 1);
        QCOMPARE(fileBytes(path), bytes);
    }

    // Each file that may stand in a pupil's place: a pupil's gets a row (an empty one too, a
    // damaged pupil file) and Save writes the pupil into it whole; someone's own gets none, and
    // Save names it and leaves it byte for byte.
    void rowAndSaveByWhatTheFileHolds_data() { PupilFileKinds::addRows("Tiger7"); }
    void rowAndSaveByWhatTheFileHolds()
    {
        // The columns come from PupilFileKinds::addRows(), which is given the password expected in
        // the pupil files. pupil says whether the file gets a row, empty whether there is nothing
        // in it to show.
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        QFETCH(bool, empty);
        const QString path = room + "/Tom.qvp";
        QVERIFY(TextFile::writeAll(path, bytes));
        PupilGroupsWindow *w = open(room);
        QCOMPARE(rows(w->PupilListBox).contains("Tom.qvp"), pupil);
        if (pupil) {
            select(w, {rowOf(w, "Tom.qvp")});
            // An empty file still gets a row, with no password to show; Save then makes a whole
            // pupil file of it, with "Tommy" in the header and an empty drill log.
            QCOMPARE(w->PasswordEditField->text(), empty ? QString() : QString("Tiger7"));
            w->SayField->setText("Tommy");
        }
        const QStringList messages = answeringMessages([w] { w->OKButton->click(); });
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
        if (!pupil) {
            QCOMPARE(messages,
                     QStringList{"The file \"Tom.qvp\" was left as it is: it is not a pupil file, so "
                                 "none of its contents could be read."});
            QCOMPARE(fileBytes(path), bytes);
            return;
        }
        QCOMPARE(messages, QStringList());
        PupilData saved;
        QCOMPARE(readFile(path, saved), ReadResult::Ok);
        // Whatever form the file had, it is written back under the header of this format, and a
        // pupil file that was not empty still has its one drill-log row.
        QVERIFY(fileLines(path).value(0).startsWith(Magic + u'|'));
        QCOMPARE(saved.namePronounce, QString("Tommy"));
        QCOMPARE(saved.password, empty ? QString() : QString("Tiger7"));
        QCOMPARE(saved.history.size(), empty ? 0 : 1);
    }

    // Several such files are named in one sentence.
    void filesLeftAloneAreNamedTogether()
    {
        QCOMPARE(
            ClassRoster::leftAloneMessage({"A.qvp", "B.qvp"}),
            QString("The files \"A.qvp\", \"B.qvp\" were left as they are: they are not pupil files, so none "
                    "of their contents could be read."));
    }

    // A file that no longer reads whole (no drill-log end) is still cleared, block by block as
    // the editor holds it.
    void clearOfAnUnreadableFileStillClears()
    {
        const QString ann = room + "/Ann.qvp";
        HandPupil().write(ann);
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        w->HangScoreButton->click();
        w->TroubleWordsButton->click();
        QStringList damaged = HandPupil().lines();
        // Without its end marker the drill log cannot be told from what follows, so what was added
        // meanwhile cannot be worked out. The two cleared blocks still have to be blank: the score
        // at index 5 and the 50 troublers from index 9.
        damaged.removeAll("EndHistoryStartLastTest");
        QVERIFY(TextFile::writeLines(ann, damaged, "\r"));
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        const QStringList after = fileLines(ann);
        QCOMPARE(after.value(5), QString("0/0"));
        QCOMPARE(after.mid(9, 50), QStringList(50, QString()));
    }

    // A password that does not open here (sealed under another key text, or damaged) shows as
    // nothing; Save puts its line back as it was unless the teacher sets a new password.
    void unopenedPasswordIsKept_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("password"); // what the file's line reads as after Save
        const QString sealed = "EncryptedB:" + QString(54, u'A') + "==";
        QTest::newRow("nothing changed") << sealed << "none"
                                         << "";
        QTest::newRow("another setting changed") << sealed << "say"
                                                 << "";
        QTest::newRow("older form") << QString("Encrypted:zq9") << "say"
                                    << "";
        QTest::newRow("damaged text") << QString("EncryptedB:%%%") << "none"
                                      << "";
        QTest::newRow("new password set") << sealed << "password"
                                          << "pear";
    }
    void unopenedPasswordIsKept()
    {
        QFETCH(QString, line);
        QFETCH(QString, change);
        QFETCH(QString, password);
        const QString ann = room + "/Ann.qvp";
        HandPupil hand;
        hand.password = line;
        hand.write(ann);
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        QVERIFY(w->PasswordEditField->text().isEmpty());
        if (change == "say") {
            w->SayField->setText("Annie B");
        } else if (change == "password") {
            w->PasswordEditField->setText(password);
            w->SetButton->click();
        }
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        const QStringList after = fileLines(ann);
        // Without a new password the file has to come back exactly, its password line included.
        // Sealing the empty text that the field shows would lose the pupil's password for good.
        QStringList expected = hand.lines();
        if (change == "say")
            expected[0] = "Quorvel 3.5 Pupil File Format2|Annie B";
        if (change == "password") {
            QVERIFY(after.at(4).startsWith("EncryptedB:"));
            QCOMPARE(passwordFromLine(after.at(4)), password);
            expected[4] = after.at(4);
        }
        QCOMPARE(after, expected);
    }

    // A file that cannot be read at Save is left as it is and named with the cause; the others
    // are saved.
    void fileUnreadableAtSaveIsNotWritten_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("a folder in its place")
            << "folder" << "Sorry. The file \"Ann.qvp\" couldn't be saved: a folder stands in its place.";
        QTest::newRow("a link to nowhere")
            << "link" << "Sorry. The file \"Ann.qvp\" couldn't be saved: a link to nothing stands in its place.";
    }
    void fileUnreadableAtSaveIsNotWritten()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        const QString ann = room + "/Ann.qvp";
        PupilGroupsWindow *w = open(room);
        select(w, {0, 1});
        w->SayField->setText("Pat");
        QVERIFY(QFile::remove(ann));
        if (situation == "folder")
            QVERIFY(QDir().mkdir(ann));
        else if (situation == "link")
            QVERIFY(QFile::link(room + "/gone/Ann.qvp", ann));
        const QStringList messages = answeringMessages([w] { w->OKButton->click(); });
        QCOMPARE(messages, QStringList{message});
        QVERIFY(PupilGroupsWindow::exists());
        // exists() follows a link and so is false for one that leads nowhere, while isSymLink()
        // looks at the link itself. Save must neither replace the link nor make its target, hence
        // the check that "gone" was not made.
        QCOMPARE(QFileInfo::exists(ann), situation == "folder");
        QCOMPARE(QFileInfo(ann).isSymLink(), situation == "link");
        QVERIFY(!QFileInfo::exists(room + "/gone"));
        QCOMPARE(readBack(room + "/Ben.qvp").namePronounce, QString("Pat"));
        QCOMPARE(w->ClassPronounce.at(1), QString("Pat"));
    }


    // Save fails for Ann but writes Cy; then Cy wins a game of hangman and finishes a drill at
    // another computer; Save again: what Cy did meanwhile stays, and the teacher's clears and
    // settings are not made a second time over it.
    void retriedSaveKeepsWhatWasDoneBetween()
    {
        const QString ann = room + "/Ann.qvp";
        const QString cy = room + "/Cy.qvp";
        HandPupil().write(cy); // hangman 5/1, a drill, a last drill, "cat" mastered
        PupilGroupsWindow *w = open(room);
        select(w, {2});
        w->HangScoreButton->click();
        w->LastTestButton->click();
        w->PasswordEditField->setText("Lion3");
        w->SetButton->click();
        select(w, {0});
        w->SayField->setText("Pat");
        QVERIFY(QFile::remove(ann));
        QVERIFY(QDir().mkdir(ann)); // Ann's save fails
        QCOMPARE(answeringMessages([w] { w->OKButton->click(); }),
                 QStringList{"Sorry. The file \"Ann.qvp\" couldn't be saved: a folder stands in its place."});
        QVERIFY(PupilGroupsWindow::exists());
        // Cy has been written by the Save that failed for Ann. From here on the editor has to
        // treat Cy's clears and new password as done: the second Save would otherwise take off the
        // game and drill added below and put "Lion3" back.
        PupilData written = readBack(cy);
        QCOMPARE(written.hangManWins, 0);
        QCOMPARE(written.lastDrill.size(), 0);
        QCOMPARE(written.password, QString("Lion3"));

        // At the other computer: a game won, a drill finished, and a new password chosen.
        written.hangManWins = 1;
        written.history << HistoryRow{"Week 2", "10", "100", "3/2/2026", "11:00"};
        written.ltPercent = 100;
        written.lastDrill = {LastDrillRow{"hen", "√", "", "hen"}};
        written.mastered << "hen";
        written.password = "Owl5";
        QVERIFY(writeFile(cy, written));
        QVERIFY(QDir().rmdir(ann));
        writePupil(room, "Ann.qvp", pupil("apple", "Annie", 1, "Unit 1:Week 1"));

        QCOMPARE(answeringMessages([w] { w->OKButton->click(); }), QStringList());
        QVERIFY(!PupilGroupsWindow::exists());
        const PupilData after = readBack(cy);
        QCOMPARE(after.hangManWins, 1);
        QCOMPARE(after.hangManLoses, 0);
        QCOMPARE(after.history, written.history);
        QCOMPARE(after.ltPercent, 100);
        QCOMPARE(after.lastDrill, written.lastDrill);
        // "cat" was mastered before the clear and went with it in the first Save; "hen" came after
        // and stays.
        QCOMPARE(after.mastered, (QStringList{"hen"}));
        QCOMPARE(after.password, QString("Owl5"));
        QCOMPARE(readBack(ann).namePronounce, QString("Pat"));
    }

    // A pupil file removed while the editor was open is made again at Save from what the editor
    // holds, with the teacher's changes; no message, and the editor closes.
    void removedFileIsMadeAgainAtSave_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("pronunciation changed") << "say";
        QTest::newRow("nothing changed") << "none";
        QTest::newRow("hangman score cleared") << "hangman";
    }
    void removedFileIsMadeAgainAtSave()
    {
        QFETCH(QString, change);
        const QString ann = room + "/Ann.qvp";
        const HandPupil hand;
        // A file that is gone differs from one that something else has replaced (see
        // fileUnreadableAtSaveIsNotWritten()): nothing stands in the way, so Save writes it whole
        // from what was read at opening, troublers, drill log and mastered words included.
        hand.write(ann);
        PupilGroupsWindow *w = open(room);
        select(w, {0});
        if (change == "say")
            w->SayField->setText("Pat");
        else if (change == "hangman")
            w->HangScoreButton->click();
        QVERIFY(QFile::remove(ann));
        const QStringList messages = answeringMessages([w] { w->OKButton->click(); });
        QCOMPARE(messages, QStringList());
        QVERIFY(!PupilGroupsWindow::exists());

        QStringList expected = hand.lines();
        if (change == "say")
            expected[0] = "Quorvel 3.5 Pupil File Format2|Pat";
        if (change == "hangman")
            expected[5] = "0/0";
        // Split on the raw bytes, so the result shows that the lines end with carriage returns;
        // the last one does too, which leaves one empty piece at the end to be taken off.
        QStringList written = QString::fromUtf8(fileBytes(ann)).split('\r');
        QCOMPARE(written.takeLast(), QString());
        QVERIFY(written.value(4).startsWith("EncryptedB:"));
        QCOMPARE(passwordFromLine(written.value(4)), QString("apple"));
        written[4] = expected[4];
        QCOMPARE(written, expected);
    }

    void cancelWritesNothing()
    {
        MainWindow *main = MainWindow::shared();
        Module1::PupilFolSel = room;
        Module1::PupilFile = room + "/Ben.qvp";
        // Ben is loaded in the main window to show the difference from Save: Cancel does not
        // unload him. Both edits, a clear and a pronunciation, live in the editor's arrays alone
        // and go with the window.
        main->LoadThePupil();
        PupilGroupsWindow *w = open(room);
        const QByteArray ann = fileBytes(room + "/Ann.qvp");
        select(w, {0, 1});
        w->HangScoreButton->click();
        w->SayField->setText("Gone");
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
        QCOMPARE(fileBytes(room + "/Ann.qvp"), ann);
        QCOMPARE(main->LoadPupilLabel->text(), QString("Ben"));
        // The next opening reads the files again.
        w = open(room);
        QCOMPARE(w->ClassPronounce.at(1), QString("Annie"));
    }

    // ---- New Pupil ----

    void newPupil()
    {
        PupilGroupsWindow *w = open(room);
        QStringList messages;
        addPupil(w, "Dee", &messages);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(messages.isEmpty());
        // A new row is added at the end under the typed name; the other rows carry the file name,
        // and after another opening this one does too (see newPupilSurvivesCancel()).
        QCOMPARE(rows(w->PupilListBox), (QStringList{"Ann.qvp", "Ben.qvp", "Cy.qvp", "Dee"}));
        QCOMPARE(w->PupilListBox->selectedItems().size(), 1);
        QCOMPARE(w->PupilListBox->selectedItems().first()->text(), QString("Dee"));
        QCOMPARE(w->PasswordEditField->text(), QString("Lanterns"));
        QCOMPARE(w->TestLabel->text(), QString("None"));
        QCOMPARE(w->ClassHistoryLine.at(4), QString("EndHistoryStartLastTest"));
        QCOMPARE(Module1::TempPassword, QString());
        // The file is there at once: 61 lines, the password sealed, never plain on disk.
        const QStringList lines = fileLines(room + "/Dee.qvp");
        // Nine fixed lines, 50 empty troublers, the end marker and the percent make 61.
        QCOMPARE(lines.size(), 61);
        QVERIFY(lines.at(4).startsWith("EncryptedB:"));
        QVERIFY(!lines.at(4).contains("Lanterns"));
        QCOMPARE(readBack(room + "/Dee.qvp").password, QString("Lanterns"));

        addPupil(w, "Ed", &messages, true); // Pupil > New… does the same
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(messages.isEmpty());
        QCOMPARE(w->PupilListBox->count(), 5);
        QCOMPARE(w->f.at(5), room + "/Ed.qvp");
        QVERIFY(QFileInfo::exists(room + "/Ed.qvp"));

        // Edits before Save go into the new pupil's file; Save seals its password.
        w->SayField->setText("Eddie");
        w->OKButton->click();
        QVERIFY(!PupilGroupsWindow::exists());
        const PupilData ed = readBack(room + "/Ed.qvp");
        QCOMPARE(ed.namePronounce, QString("Eddie"));
        QCOMPARE(ed.password, QString("Lanterns"));
        QVERIFY(fileLines(room + "/Ed.qvp").at(4).startsWith("EncryptedB:"));
    }

    void commandNAddsAPupil()
    {
        PupilGroupsWindow *w = open(room);
        w->activateWindow();
        QVERIFY(TestEnv::waitFor([w] { return QApplication::activeWindow() == w; }));
        bool timedOut = false;
        whenShown<NewPupilNoClass>(
            [](NewPupilNoClass *d) {
                d->NameEditField->setText("Kit");
                QTimer::singleShot(0, d, [d] { d->OKButton->click(); });
            },
            &timedOut);
        // Through the window system, as a typed shortcut arrives.
        QTest::keyClick(w->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!timedOut);
        QVERIFY(PupilGroupsWindow::exists());
        QCOMPARE(rows(w->PupilListBox).last(), QString("Kit"));
        QVERIFY(QFileInfo::exists(room + "/Kit.qvp"));
    }

    void progressSheet()
    {
        PupilGroupsWindow *w = open(room);
        PupilProgress *sheet = PupilProgress::shared(w);
        QCOMPARE(sheet->windowTitle(), QString("Saving Pupil Files…"));
        QCOMPARE(sheet->size(), QSize(314, 64));
        QCOMPARE(sheet->ProgressBar1->geometry(), QRect(13, 25, 286, 15));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(PupilProgress::topEdgeFor(768), 244);
        // No Save is running, so closing the sheet does close it; during a Save it has to stay
        // (see commandsDuringAWaitingSave()).
        sheet->close();
        QVERIFY(!PupilProgress::exists());
    }

    // A Save that waits for a lock another computer left beside Ann's file is still one Save:
    // whatever the teacher does meanwhile, the sheet and the editor stay until every file is
    // written, each with the teacher's change, and nothing else is written or said.
    void commandsDuringAWaitingSave_data()
    {
        // Each row is one thing a teacher might do while Save waits; the expected outcome is the
        // same for the seven of them, so there is no column for it.
        QTest::addColumn<QString>("command");
        QTest::newRow("Escape on the sheet") << "sheet escape";
        QTest::newRow("closing the sheet") << "sheet close";
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape on the editor") << "editor escape";
        QTest::newRow("closing the editor") << "editor close";
        QTest::newRow("Save again") << "save";
        QTest::newRow("New Pupil") << "new pupil";
    }
    void commandsDuringAWaitingSave()
    {
        QFETCH(QString, command);
        // Static, because the ticks source reads it from a lambda without captures; it is set back
        // to 1000 for each row.
        static int ticks = 0;
        ticks = 1000;
        Platform::setTicksSource([] { return ticks; });
        // Takes the test's clock away again even when a check fails and the function returns
        // early; later tests depend on it.
        const auto restore = qScopeGuard([] { Platform::setTicksSource(nullptr); });
        const QString lock = room + "/.Ann.qvp.lock";
        // The lock names another host, so Save cannot take it for its own and has to wait at Ann,
        // the first of the three files.
        QVERIFY(TextFile::writeLines(lock, {"otherhost 999 deadbeef"}));

        PupilGroupsWindow *w = open(room);
        QPointer<PupilGroupsWindow> editor(w);
        int result = -1;
        connect(w, &QDialog::finished, this, [&result](int r) { result = r; });
        select(w, {0, 1, 2});
        // The change is made for the three pupils, so index 3 read back from a file at the end
        // shows that the waiting Save got as far as that file.
        w->NumberWordsPop->setCurrentIndex(3); // "25"

        // A New Pupil dialog, should one open, gets a name.
        Poller namer([] {
            if (auto *d = DialogDriver::visibleWindow<NewPupilNoClass>()) {
                d->NameEditField->setText("Zed");
                d->OKButton->click();
            }
        });
        // Once the Save waits at Ann's lock: the command; a little later the lock has stood
        // unchanged long enough to be taken over.
        int phase = 0;
        // Counts the poller's calls, which are 10 ms apart: the 130 waited for below are about 1.3
        // seconds of real time.
        int polls = 0;
        bool sheetStayed = true;
        bool editorStayed = true;
        Qt::CursorShape pointer = Qt::ArrowCursor;
        QString line;
        Poller script([&] {
            // The sheet is up and the lock still holds the other computer's line: Save has started
            // and is waiting. phase moves on before the command is sent, so the command goes out
            // once, however long it takes.
            if (phase == 0 && PupilProgress::exists() && TextFile::readLines(lock).value(0) == "otherhost 999 deadbeef") {
                phase = 1;
                PupilProgress *sheet = PupilProgress::shared(w);
                if (command == "sheet escape")
                    QTest::keyClick(sheet, Qt::Key_Escape);
                else if (command == "sheet close")
                    sheet->close();
                else if (command == "cancel")
                    w->CancelButton->click();
                else if (command == "editor escape")
                    QTest::keyClick(w, Qt::Key_Escape);
                else if (command == "editor close")
                    w->close();
                else if (command == "save")
                    w->OKButton->click();
                else if (command == "new pupil")
                    w->NewPupilButton->click();
            } else if (phase == 1 && ++polls == 130) {
                // Past a second of waiting: the busy pointer and the line saying why.
                sheetStayed = PupilProgress::exists();
                editorStayed = editor && editor->isVisible();
                if (QApplication::overrideCursor())
                    pointer = QApplication::overrideCursor()->shape();
                line = WaitGuard::shownLine();
                phase = 2;
                // The clock counts 60 ticks a second. It has stood still until now, so the lock
                // has not aged during the wait; the jump of 660 ticks makes it old enough to be
                // taken over, and Save goes on.
                ticks += 11 * 60; // eleven seconds on the lock's clock
            }
        });
        const QStringList messages = answeringMessages([&] { w->OKButton->click(); });
        QCOMPARE(phase, 2);
        QVERIFY2(sheetStayed, "the sheet went while the Save waited");
        QVERIFY2(editorStayed, "the editor went while the Save waited");
        QCOMPARE(messages, QStringList());
        // The dialog ends by its Save; had Cancel, Escape or a close gone through meanwhile, the
        // result would be Rejected.
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists() && !PupilProgress::exists(); }));
        for (const char *name : {"Ann", "Ben", "Cy"})
            QVERIFY2(readBack(room + u'/' + name + ".qvp").numberWordsIndex == 3, name);
        QVERIFY(!QFileInfo::exists(room + "/Zed.qvp"));
        // Neither the other computer's lock nor one of the editor's own may be left behind; the
        // name of a lock begins with a dot, hence QDir::Hidden.
        QCOMPARE(QDir(room).entryList({"*.lock*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(pointer, Qt::WaitCursor);
        QCOMPARE(line, QString("Waiting for another computer to finish saving Ann…"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void newPupilSurvivesCancel()
    {
        PupilGroupsWindow *w = open(room);
        QStringList messages;
        addPupil(w, "Fay", &messages);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(messages.isEmpty());
        // The file was written when the New Pupil dialog was accepted, so Cancel, which drops the
        // edits, does not take the pupil away. The next opening reads the folder and names the row
        // after the file, "Fay.qvp".
        w->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
        QCOMPARE(fileLines(room + "/Fay.qvp").size(), 61);
        w = open(room);
        QCOMPARE(rows(w->PupilListBox).last(), QString("Fay.qvp"));
    }

    void newPupilRefusals_data()
    {
        // The messages are listed in the order they come. "Ben" clashes twice, with the item "Ben"
        // and with the pupil file "Ben.qvp", and gets one message for each. "ann" is refused
        // because of "Ann.qvp": letter case does not make a name different.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        const QString unusable =
            QStringLiteral("That name cannot be used. Please choose a name without \"/\" or "
                           "control characters that is not \".\" or \"..\".");
        QTest::newRow("cancelled") << "" << QStringList();
        QTest::newRow("a pupil file in other letter case") << "ann" << QStringList{TakenMessage};
        QTest::newRow("a sub-folder") << "Sub" << QStringList{TakenMessage};
        QTest::newRow("another file") << "notes.txt" << QStringList{TakenMessage};
        QTest::newRow("an item and a pupil file: two messages")
            << "Ben" << QStringList{TakenMessage, TakenMessage};
        QTest::newRow("a name that leaves the folder") << "../Zed" << QStringList{unusable};
        QTest::newRow("two dots") << ".." << QStringList{unusable};
        QTest::newRow("a hidden name")
            << ".Zed" << QStringList{QStringLiteral("That name cannot be used. A name may not begin with \".\".")};
    }
    void newPupilRefusals()
    {
        QFETCH(QString, name);
        QDir(room).mkdir("Sub");
        Fixtures::file(room + "/Ben"); // an item named like Ben.qvp without the extension
        PupilGroupsWindow *w = open(room);
        // The tree covers the whole Pupils folder and not just the class, so a "../Zed" that got
        // through would show one level up.
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        QStringList messages;
        addPupil(w, name, &messages);
        QVERIFY(!QTest::currentTestFailed());
        QTEST(messages, "messages");
        QCOMPARE(w->PupilListBox->count(), 3);
        QCOMPARE(w->rosterBound(), 3);
        QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
        QCOMPARE(Module1::TempPassword, QString());
    }

    // The name rules of every dialog that takes a name, as the class editor's New Pupil keeps
    // them: what is refused, with which message, and which pupil is made.
    void newPupilNameRules_data() { NameTable::addRows(NameTable::Dialog::NewPupil); }
    void newPupilNameRules()
    {
        // made is the name under which the pupil is created, shown in the fourth row; empty means
        // that the name is refused, with no new row and no new file.
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, made);
        PupilGroupsWindow *w = open(room);
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        QStringList messages;
        addPupil(w, name, &messages);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (made.isEmpty()) {
            QCOMPARE(w->PupilListBox->count(), 3);
            QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
        } else {
            QVERIFY(QFileInfo(room + "/" + made + ".qvp").isFile());
            QCOMPARE(w->PupilListBox->count(), 4);
            QCOMPARE(w->PupilListBox->item(3)->text(), made);
        }
    }

    // A class on a full disk or on one that may not be written: New Pupil and Save name each
    // file and say why it was not written.
    void saveFailuresNameFileAndCause_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("New Pupil, disk full")
            << "new pupil" << true << "Sorry. The file \"Gus.qvp\" couldn't be saved: the disk is full.";
        QTest::newRow("New Pupil, read-only folder")
            << "new pupil" << false
            << "Sorry. The file \"Gus.qvp\" couldn't be saved. Make sure the folder \"Blue\" is not locked.";
        QTest::newRow("Save, disk full")
            << "save" << true << "Sorry. The files \"Ann.qvp\", \"Ben.qvp\" couldn't be saved: the disk is full.";
        QTest::newRow("Save, read-only folder")
            << "save" << false
            << "Sorry. The files \"Ann.qvp\", \"Ben.qvp\" couldn't be saved. Make sure the folder \"Blue\" is not "
               "locked.";
    }
    void saveFailuresNameFileAndCause()
    {
        QFETCH(QString, command);
        QFETCH(bool, full);
        QFETCH(QString, message);
        // The class lies on a volume of its own, which can be filled or made read-only without
        // touching the other fixtures.
        SmallVolume volume(Fixtures::pupils() + "/Blue");
        QV_NEED_VOLUME(volume);
        const QString blue = volume.folder();
        writePupil(blue, "Ann.qvp", pupil("apple", "Annie", 1, "Unit 1:Week 1"));
        writePupil(blue, "Ben.qvp", pupil("Banana", "", 1, "Loose"));
        const QByteArray ann = fileBytes(blue + "/Ann.qvp");
        PupilGroupsWindow *w = open(blue);
        // Done after the files are written and the editor has read them, so that just the command
        // under test meets the obstacle.
        QVERIFY(full ? volume.fill() : volume.setReadOnly(true));
        QStringList messages;
        if (command == "new pupil") {
            addPupil(w, "Gus", &messages);
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(w->PupilListBox->count(), 2);
        } else {
            select(w, {0, 1});
            w->SayField->setText("Pat");
            messages = answeringMessages([w] { w->OKButton->click(); });
            QVERIFY(PupilGroupsWindow::exists());
            QCOMPARE(w->ClassPronounce.at(1), QString("Pat"));
        }
        QCOMPARE(messages, QStringList{message});
        // A save that fails must leave the old file whole; a file begun and cut short by the full
        // disk would show here.
        QCOMPARE(fileBytes(blue + "/Ann.qvp"), ann);
        QVERIFY(!QFileInfo::exists(blue + "/Gus.qvp"));
        // Closed here and not left to cleanup(), because volume goes out of scope when this
        // function ends.
        w->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
    }

    void newPupilNameField()
    {
        NewPupilNoClass *d = NewPupilNoClass::shared();
        d->show();
        QCOMPARE(d->windowTitle(), QString("New Pupil"));
        QCOMPARE(d->NameEditField->maxLength(), 100);
        QVERIFY(!d->OKButton->isEnabled());
        // A name needs two characters before OK goes on, and Return goes by the same rule. "/" is
        // refused as it is typed, so "o/" adds the "o" alone.
        QTest::keyClicks(d->NameEditField, "J");
        QVERIFY(!d->OKButton->isEnabled());
        QTest::keyClick(d->NameEditField, Qt::Key_Return); // nothing: OK is off
        QVERIFY(NewPupilNoClass::exists());
        QTest::keyClicks(d->NameEditField, "o/");
        QCOMPARE(d->NameEditField->text(), QString("Jo"));
        QVERIFY(d->OKButton->isEnabled());
        d->CancelButton->click();
        QVERIFY(!NewPupilNoClass::exists());
    }

    void newPupilFileCannotBeMade()
    {
        PupilGroupsWindow *w = open(room);
        // The class folder goes while the editor is open. A pupil must not get a row or an entry
        // without a file behind it, so list and bound stay at 3. shown tells that the dialog
        // really came up.
        QDir(room).removeRecursively();
        bool shown = false;
        whenShown<NewPupilNoClass>([&](NewPupilNoClass *d) {
            shown = true;
            d->NameEditField->setText("Gus");
            QTimer::singleShot(0, d, [d] { d->OKButton->click(); });
        });
        const QStringList messages = answeringMessages([w] { w->NewPupilButton->click(); });
        QVERIFY(shown);
        QCOMPARE(messages,
                 QStringList{"Sorry. The file \"Gus.qvp\" couldn't be saved: the folder \"Room 4\" is gone."});
        QCOMPARE(w->PupilListBox->count(), 3);
        QCOMPARE(w->rosterBound(), 3);
    }

    // ---- The main window's command ----

    void editClassCommand()
    {
        Module1::TeacherMode = true; // no teacher password asked
        QString title;
        QStringList listed;
        // Both handlers are armed before the command, which brings up the chooser and then the
        // editor. Title and rows are copied inside the handler, since the editor is on its way out
        // once its Cancel has been clicked.
        whenShown<SubGroup>([](SubGroup *c) {
            c->ClassListBox->setCurrentRow(rows(c->ClassListBox).indexOf("Room 4"));
            c->OKButton->click();
        });
        whenShown<PupilGroupsWindow>([&](PupilGroupsWindow *w) {
            title = w->windowTitle();
            listed = rows(w->PupilListBox);
            w->CancelButton->click();
        });
        QVERIFY(MenuBar1::shared()->item("PupilGroupsMenu"));
        MainWindow::shared()->activateWindow();
        QVERIFY(MainWindow::shared()->MenuItemAction(QStringLiteral("PupilGroupsMenu")));
        QCOMPARE(Module1::Selector, 4);
        QCOMPARE(title, QString("Class Editor:  Room 4"));
        QCOMPARE(listed, (QStringList{"Ann.qvp", "Ben.qvp", "Cy.qvp"}));
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists(); }));
    }

    void editClassCommandCancelled()
    {
        Module1::TeacherMode = true;
        Module1::ClassPupilFolSel = room; // left from an earlier opening
        bool opened = false;
        // The editor is not expected. Should it come up all the same, the poller cancels it, so
        // that the test fails at opened and does not hang in a modal window.
        Poller watch([&opened] {
            if (auto *w = DialogDriver::visibleWindow<PupilGroupsWindow>()) {
                opened = true;
                w->CancelButton->click();
            }
        });
        whenShown<SubGroup>([](SubGroup *c) { c->CancelButton->click(); });
        MainWindow::shared()->MenuItemAction(QStringLiteral("PupilGroupsMenu"));
        QTest::qWait(100);
        QVERIFY(!opened);
        QVERIFY(Module1::ClassPupilFolSel.isEmpty());
    }

    void editClassIsEnabled()
    {
        MenuBar1 *bar = MenuBar1::shared();
        MainWindow::shared()->show();
        MainWindow::shared()->activateWindow();
        // Enabling goes by the front window: with the main window in front Edit Class is on; with
        // the class editor in front it is off, and New Pupil is on.
        bar->updateEnabling();
        QVERIFY(bar->item("PupilGroupsMenu")->isEnabled());
        // In the class editor only Pupil > New… of the window's own items is on.
        PupilGroupsWindow *w = open(room);
        w->activateWindow();
        QVERIFY(TestEnv::waitFor([w] { return QApplication::activeWindow() == w; }));
        bar->updateEnabling();
        QVERIFY(bar->item("NewPupilMenu")->isEnabled());
        QVERIFY(!bar->item("PupilGroupsMenu")->isEnabled());
        QVERIFY(!bar->item("StartTestMenu")->isEnabled());
    }
};

QV_TEST_MAIN(TestClassEditor)
#include "tst_classeditor.moc"
