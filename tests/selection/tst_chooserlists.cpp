// The chooser's lists built from fixture folders, in each mode.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <unistd.h>

#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "pupilfilekinds.h"
#include "selection/chooserlists.h"
#include "selection/subgroup.h"
#include "shell/module1.h"
#include "testenv.h"

using Fixtures::rows;

// Each case fills the emptied data folders with what it needs, opens the chooser in one mode and
// compares rows, selection and the state of OK. The folders have to be made before open(), since
// the form is built with its lists filled; after that the second list is read again when the first
// one's row changes. The main window's labels say what is loaded and so steer the preselection.
class TestChooserLists : public QObject
{
    Q_OBJECT

    QTemporaryDir outside; // targets of links placed in the data folders

    // While a chooser exists this returns the same form, whatever the mode. A case that goes
    // through several modes has to call closeChooser() in between.
    SubGroup *open(int mode)
    {
        Module1::Selector = mode;
        SubGroup *chooser = SubGroup::shared();
        return chooser;
    }

    // Does nothing when no chooser is open, so cleanup() can call it after any case, including one
    // that has already closed its own.
    void closeChooser()
    {
        if (SubGroup::exists())
            SubGroup::shared()->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !SubGroup::exists(); }));
    }

    // Pupils: classes Blue, red, a hidden and a dot folder, a linked class, a folder named
    // "none", pupils of several kinds in the root and in Blue.
    void makePupils()
    {
        const QString p = Fixtures::pupils();
        Fixtures::folder(p + "/Blue");
        Fixtures::folder(p + "/red");
        Fixtures::folder(p + "/Empty");
        Fixtures::folder(p + "/.trash");
        Fixtures::folder(p + "/Secret");
        // .hidden holds the name of the folder Secret, and the class rows expected below leave
        // Secret out. .trash is left out for its leading dot.
        Fixtures::file(p + "/.hidden", "Secret\n");
        Fixtures::folder(outside.path() + "/Elsewhere");
        Fixtures::pupilFile(outside.path() + "/Elsewhere/Lou.qvp");
        // The target lies outside Pupils, so Lou can appear in the chooser only if the link is
        // followed.
        QFile::link(outside.path() + "/Elsewhere", p + "/Linked");
        Fixtures::pupilFile(p + "/Ann.qvp");
        Fixtures::pupilFile(p + "/bob.QVP");
        Fixtures::file(p + "/Carl");          // no extension: not a pupil file
        Fixtures::pupilFile(p + "/Dan.qvp.qvp"); // only the last extension goes
        Fixtures::pupilFile(p + "/.dot.qvp");    // listed: pupils are not tested for a leading "."
        Fixtures::file(p + "/notes.txt");
        Fixtures::pupilFile(outside.path() + "/eve.qvp");
        // The link and its target differ in case, so the expected row "Eve" shows that a linked
        // pupil is listed by the link's name.
        QFile::link(outside.path() + "/eve.qvp", p + "/Eve.qvp");
        QFile::link(outside.path() + "/gone.qvp", p + "/Ghost.qvp"); // leads nowhere
        Fixtures::pupilFile(p + "/Blue/Zed.qvp");
        Fixtures::pupilFile(p + "/Blue/amy.qvp");
        Fixtures::folder(p + "/Blue/Old.qvp"); // a folder named like a pupil file
    }

    // Gives the units Bare, grade 1 and Grade 2, with .git left out. In Grade 2 the extension
    // counts in either case, "read me.md" is no test, and .notes appears in mode 3 but not in mode
    // 2.
    void makeTests()
    {
        const QString t = Fixtures::tests();
        Fixtures::folder(t + "/Grade 2");
        Fixtures::folder(t + "/grade 1");
        Fixtures::folder(t + "/Bare");
        Fixtures::folder(t + "/.git");
        Fixtures::file(t + "/Grade 2/Week 3.TXT");
        Fixtures::file(t + "/Grade 2/Long Vowels.txt");
        Fixtures::file(t + "/Grade 2/.notes.txt");
        Fixtures::file(t + "/Grade 2/read me.md");
        Fixtures::file(t + "/Loose.txt");
        Fixtures::file(t + "/Everything"); // the master test has no extension: not listed
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without a valid temporary folder the link targets would land at wrong paths, so nothing
        // runs unless it was made.
        QVERIFY(outside.isValid());
        MainWindow::shared();
    }

    // The labels live in the shared main window and outlast a case. Left filled, they would
    // preselect a class or a test in the next one.
    void init()
    {
        Fixtures::clear();
        MainWindow *main = MainWindow::shared();
        main->ClassLabel->clear();
        main->LoadPupilLabel->clear();
        main->CategoryLabel->clear();
        main->LoadTestLabel->clear();
    }

    void cleanup() { closeChooser(); }

    // At most one extension is taken off, matched without regard to case: "Ann.qvp.qvp" becomes
    // "Ann.qvp". A different extension stays, and a name that is nothing but the extension becomes
    // empty.
    void extensionsAndSorting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("row");
        QTest::newRow("plain") << "Ann.qvp" << ".qvp" << "Ann";
        QTest::newRow("upper case") << "Ann.QVP" << ".qvp" << "Ann";
        QTest::newRow("twice") << "Ann.qvp.qvp" << ".qvp" << "Ann.qvp";
        QTest::newRow("other ext") << "Ann.txt" << ".qvp" << "Ann.txt";
        QTest::newRow("only ext") << ".txt" << ".txt" << "";
        QTest::newRow("mixed test") << "Week 3.Txt" << ".txt" << "Week 3";
    }
    void extensionsAndSorting()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, row);
        QCOMPARE(ChooserLists::withoutExtension(name, ext), row);
    }

    // A class's pupils are the files that hold a pupil (an empty one is a damaged pupil file);
    // someone's own file with a pupil's extension is not listed, in the list or in the chooser.
    void pupilRowsByWhatTheFileHolds_data() { PupilFileKinds::addRows("Tiger7"); }
    void pupilRowsByWhatTheFileHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pupil);
        const QString blue = Fixtures::pupils() + "/Blue";
        // Ann is a proper pupil in each data row, so the list is never empty and a wrongly dropped
        // Tom can be told from a folder that was not read.
        Fixtures::pupilFile(blue + "/Ann.qvp");
        Fixtures::file(blue + "/Tom.qvp", bytes);
        const QStringList expected = pupil ? QStringList{"Ann", "Tom"} : QStringList{"Ann"};
        // First the list function alone, then the same rows through the chooser, so a failure
        // shows which of the two is at fault.
        QCOMPARE(ChooserLists::fileRows(blue, ChooserLists::FileKind::Pupils), expected);
        SubGroup *c = open(1);
        QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue"}));
        c->ClassListBox->setCurrentRow(1);
        QCOMPARE(rows(c->ClassListBoxTwo), expected);
    }

    // By plain character codes the order would be Alpha, Gamma, alpha, beta, delta, because
    // capitals come before small letters. Without regard to case, Gamma goes last and the two
    // spellings of alpha stand together.
    void sortIgnoresCase()
    {
        QStringList r{"beta", "Alpha", "alpha", "Gamma", "delta"};
        ChooserLists::sortRows(r);
        QCOMPARE(r, (QStringList{"Alpha", "alpha", "beta", "delta", "Gamma"}));
    }

    void formAndMode1Lists()
    {
        makePupils();
        SubGroup *c = open(1);
        QVERIFY(c->isVisible());
        QCOMPARE(c->windowModality(), Qt::WindowModal);
        QCOMPARE(c->parentWidget(), static_cast<QWidget *>(MainWindow::shared()));
        QCOMPARE(c->windowTitle(), QStringLiteral("Choose Class"));
        QCOMPARE(c->size(), QSize(501, 372));
        QCOMPARE(c->desc->text(), QStringLiteral("Choose a Class"));
        QCOMPARE(c->desc->geometry(), QRect(16, 14, 465, 20));
        QCOMPARE(c->ClassListBox->geometry(), QRect(16, 93, 226, 229));
        QCOMPARE(c->ClassListBoxTwo->geometry(), QRect(258, 93, 226, 229));
        QCOMPARE(c->OKButton->geometry(), QRect(404, 339, 80, 20));
        QVERIFY(c->OKButton->isDefault());
        QCOMPARE(c->findChild<QLabel *>("SelectLabelOne")->text(), QStringLiteral("Class:"));
        QCOMPARE(c->SelectLabelTwo->text(), QStringLiteral("Pupil:"));
        // isHidden() reports whether the button itself was hidden, apart from the state of its
        // window. New Class belongs to mode 4.
        QVERIFY(c->NewClassButton->isHidden());
        QVERIFY(c->ClassListBoxTwo->isEnabled());

        // "None" is fixed in front and the classes follow sorted without regard to case, which
        // puts "red" after "Linked".
        QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue", "Empty", "Linked", "red"}));
        QVERIFY(c->ClassListBox->item(0)->font().italic());
        QVERIFY(!c->ClassListBox->item(1)->font().italic());
        // No pupil loaded: "None", and the root's pupil files with the first selected.
        QCOMPARE(SubGroup::selectedText(c->ClassListBox), QStringLiteral("None"));
        // Left out are Carl with no extension, notes.txt, and Ghost, whose link leads nowhere.
        // "Dan.qvp" is Dan.qvp.qvp less its last extension.
        QCOMPARE(rows(c->ClassListBoxTwo), (QStringList{".dot", "Ann", "bob", "Dan.qvp", "Eve"}));
        QCOMPARE(c->ClassListBoxTwo->currentRow(), 0);
        QVERIFY(c->OKButton->isEnabled());

        c->ClassListBox->setCurrentRow(1); // Blue
        // "Old" is the folder Old.qvp: an item with the pupil extension is listed even when it is
        // a folder.
        QCOMPARE(rows(c->ClassListBoxTwo), (QStringList{"amy", "Old", "Zed"}));
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), QStringLiteral("amy"));
        QCOMPARE(c->fsetwo, Fixtures::pupils() + "/Blue");

        c->ClassListBox->setCurrentRow(3); // the linked class is followed
        QCOMPARE(rows(c->ClassListBoxTwo), QStringList{"Lou"});

        // In mode 1 a pupil has to be chosen, so an empty second list switches OK off. Mode 4
        // leaves it on for the same class.
        c->ClassListBox->setCurrentRow(2); // Empty: nothing to choose
        QCOMPARE(c->ClassListBoxTwo->count(), 0);
        QVERIFY(!c->OKButton->isEnabled());
    }

    // The labels are matched without regard to case, but the row keeps the folder's spelling:
    // "BLUE" selects "Blue". A missing class falls back to "None" and the first pupil there,
    // ".dot"; a missing pupil keeps the class and selects its first, "amy".
    void preselection_data()
    {
        QTest::addColumn<QString>("classLabel");
        QTest::addColumn<QString>("pupilLabel");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QString>("secondRow");
        QTest::newRow("pupil in a class") << "Blue" << "Zed" << "Blue" << "Zed";
        QTest::newRow("labels in other case") << "BLUE" << "zed" << "Blue" << "Zed";
        QTest::newRow("pupil in the root is never preselected") << "" << "bob" << "None" << ".dot";
        QTest::newRow("class gone") << "Gone" << "Zed" << "None" << ".dot";
        QTest::newRow("pupil gone") << "Blue" << "Nobody" << "Blue" << "amy";
    }
    void preselection()
    {
        QFETCH(QString, classLabel);
        QFETCH(QString, pupilLabel);
        QFETCH(QString, firstRow);
        QFETCH(QString, secondRow);
        makePupils();
        MainWindow::shared()->ClassLabel->setText(classLabel);
        MainWindow::shared()->LoadPupilLabel->setText(pupilLabel);
        // Both modes have to open on the same class. They part in the second list: with Blue and
        // Zed loaded, mode 1 selects Zed and mode 4 selects amy.
        for (int mode : {1, 4}) {
            SubGroup *c = open(mode);
            QCOMPARE(SubGroup::selectedText(c->ClassListBox), firstRow);
            // Mode 4 selects the first pupil, never the loaded one.
            const QString expected = mode == 1 ? secondRow : rows(c->ClassListBoxTwo).value(0);
            QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), expected);
            // Without this the second round would get the mode 1 form back from shared().
            closeChooser();
        }
    }

    void folderNamedNoneIsTheRoot()
    {
        makePupils();
        Fixtures::folder(Fixtures::pupils() + "/none");
        Fixtures::pupilFile(Fixtures::pupils() + "/none/Inside.qvp");
        SubGroup *c = open(1);
        // indexOf() minds case, so "none" is not the built-in "None" in row 0. Requiring a row
        // above 0 also rules out -1, a folder that was not listed.
        const int row = rows(c->ClassListBox).indexOf("none");
        QVERIFY(row > 0);
        c->ClassListBox->setCurrentRow(row);
        // The row's text decides, without regard to case, so this class opens the Pupils folder:
        // the second pupil is Ann, and Inside is not reached.
        QCOMPARE(c->fsetwo, Fixtures::pupils());
        QCOMPARE(rows(c->ClassListBoxTwo).value(1), QStringLiteral("Ann"));
    }

    // The lists recover differently. Clearing the second leaves amy selected. Clearing the first
    // does not go back to Blue but to "None", and the second list is then filled from the Pupils
    // folder with its first pupil, ".dot", selected.
    void selectionsAreKept()
    {
        makePupils();
        SubGroup *c = open(1);
        c->ClassListBox->setCurrentRow(1);
        // Clicking below the last row of either list leaves no row selected for a moment.
        c->ClassListBoxTwo->clearSelection();
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), QStringLiteral("amy"));
        c->ClassListBox->clearSelection();
        QCOMPARE(SubGroup::selectedText(c->ClassListBox), QStringLiteral("None"));
        QCOMPARE(rows(c->ClassListBoxTwo).value(1), QStringLiteral("Ann"));
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), QStringLiteral(".dot"));
    }

    // tests and secondRow are what the second list shows once firstRow is selected. Mode 2 opens
    // on the loaded test, while mode 3 starts at "None" whatever is loaded.
    void mode2And3Lists_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("unitLabel");
        QTest::addColumn<QString>("testLabel");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QStringList>("tests");
        QTest::addColumn<QString>("secondRow");
        const QStringList grade2{"Long Vowels", "Week 3"};
        const QStringList grade2All{".notes", "Long Vowels", "Week 3"};
        QTest::newRow("mode 2, nothing loaded") << 2 << "" << "" << "None" << QStringList{"Loose"} << "Loose";
        QTest::newRow("mode 2, test in a unit") << 2 << "Grade 2" << "Week 3" << "Grade 2" << grade2 << "Week 3";
        QTest::newRow("mode 2, unit gone") << 2 << "Grade 9" << "Week 3" << "None" << QStringList{"Loose"}
                                           << "Loose";
        QTest::newRow("mode 3 ignores the loaded test") << 3 << "Grade 2" << "Week 3" << "None"
                                                        << QStringList{"Loose"} << "Loose";
        // Grade 2 is not preselected here, as no unit is loaded; the case selects it by hand to
        // see the dot file in the list.
        QTest::newRow("mode 3 lists dot files") << 3 << "" << "" << "Grade 2" << grade2All << ".notes";
    }
    void mode2And3Lists()
    {
        QFETCH(int, mode);
        QFETCH(QString, unitLabel);
        QFETCH(QString, testLabel);
        QFETCH(QString, firstRow);
        QFETCH(QStringList, tests);
        QFETCH(QString, secondRow);
        makeTests();
        MainWindow::shared()->CategoryLabel->setText(unitLabel);
        MainWindow::shared()->LoadTestLabel->setText(testLabel);
        SubGroup *c = open(mode);
        QCOMPARE(c->SelectLabelOne->text(), QStringLiteral("Unit:"));
        QCOMPARE(c->SelectLabelTwo->text(), QStringLiteral("Test:"));
        QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Bare", "grade 1", "Grade 2"}));
        // Selects the wanted unit if the chooser did not open on it. For a loaded test in mode 2
        // the second list still proves the preselection: Week 3 is not its first row, so selecting
        // the unit by hand would give Long Vowels.
        if (SubGroup::selectedText(c->ClassListBox) != firstRow)
            c->ClassListBox->setCurrentRow(rows(c->ClassListBox).indexOf(firstRow));
        QCOMPARE(SubGroup::selectedText(c->ClassListBox), firstRow);
        QCOMPARE(rows(c->ClassListBoxTwo), tests);
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), secondRow);
        // Holds for a unit that is gone, too: with "Grade 9" loaded the list falls back to "None",
        // yet TestFolSel keeps the label's text.
        if (mode == 2 && !unitLabel.isEmpty())
            QCOMPARE(c->TestFolSel, unitLabel);
        c->ClassListBox->setCurrentRow(1); // Bare: no tests
        QVERIFY(!c->OKButton->isEnabled());
    }

    // The second list is filled with the pupils of the class but disabled, as the choice in this
    // mode is the class alone. That is why an empty class leaves OK enabled.
    void mode4Lists()
    {
        makePupils();
        MainWindow::shared()->ClassLabel->setText("Blue");
        SubGroup *c = open(4);
        QCOMPARE(c->SelectLabelOne->text(), QStringLiteral("Class:"));
        QVERIFY(!c->NewClassButton->isHidden());
        QVERIFY(!c->ClassListBoxTwo->isEnabled());
        QCOMPARE(rows(c->ClassListBox), (QStringList{"None", "Blue", "Empty", "Linked", "red"}));
        QCOMPARE(rows(c->ClassListBoxTwo), (QStringList{"amy", "Old", "Zed"}));
        QCOMPARE(SubGroup::selectedText(c->ClassListBoxTwo), QStringLiteral("amy"));
        c->ClassListBox->setCurrentRow(2); // Empty: OK stays enabled
        QCOMPARE(c->ClassListBoxTwo->count(), 0);
        QVERIFY(c->OKButton->isEnabled());
    }

    void listsAreReadAfresh()
    {
        makePupils();
        SubGroup *c = open(1);
        c->ClassListBox->setCurrentRow(1);
        // Added after Blue has been read once. Going to row 0 and back is needed because setting
        // the row that is already current signals no change, and the list would not be read again.
        Fixtures::pupilFile(Fixtures::pupils() + "/Blue/Bea.qvp");
        c->ClassListBox->setCurrentRow(0);
        c->ClassListBox->setCurrentRow(1);
        QCOMPARE(rows(c->ClassListBoxTwo), (QStringList{"amy", "Bea", "Old", "Zed"}));
    }

    void iconsFollowTheMode()
    {
        // Takes both pictures before closing, since the icons go with the form, and closes it so
        // that the next mode gets a form of its own.
        auto icons = [this](int mode) {
            SubGroup *c = open(mode);
            const QImage one = c->ChooseIcon->grab().toImage();
            const QImage two = c->ChooseIconTwo->grab().toImage();
            closeChooser();
            return std::make_pair(one, two);
        };
        const auto classes = icons(1);
        const auto units = icons(2);
        QCOMPARE(classes.first.size(), QSize(32, 32));
        QVERIFY(classes.first != classes.second); // schoolhouse and pupil
        QVERIFY(classes.first != units.first);    // schoolhouse and unit
        QVERIFY(classes.second != units.second);  // pupil and test
        // Comparing the pairs compares both images: mode 4 shares the class and pupil icons of
        // mode 1, and mode 3 the unit and test icons of mode 2.
        QVERIFY(icons(4) == classes);
        QVERIFY(icons(3) == units);
    }

    void unreadableFolderGivesEmptyList()
    {
        // Permission bits do not hold root back, so Blue would be listed in full and the case
        // would prove nothing.
        if (geteuid() == 0)
            QSKIP("root reads every folder");
        makePupils();
        // Leaves Blue without its read bit: the class still stands in the first list, but its
        // contents cannot be listed. The chooser has to treat that as a class without pupils.
        QFile::setPermissions(Fixtures::pupils() + "/Blue", QFileDevice::WriteOwner);
        SubGroup *c = open(1);
        c->ClassListBox->setCurrentRow(1);
        QCOMPARE(c->ClassListBoxTwo->count(), 0);
        QVERIFY(!c->OKButton->isEnabled());
        // Given back so that clear() can list and remove Blue before the next case; a folder that
        // cannot be read cannot be emptied.
        QFile::setPermissions(Fixtures::pupils() + "/Blue",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// As the Q_OBJECT class is defined in this .cpp file, its moc output is included here after the
// main function.
QV_TEST_MAIN(TestChooserLists)
#include "tst_chooserlists.moc"
