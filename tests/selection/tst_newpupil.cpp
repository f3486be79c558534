// The new-pupil dialog: its class list, the name checks and what it hands back.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include "../shell/dialogdriver.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pupilcommands.h"
#include "platform/speechengine.h"
#include "classeditor/newpupilnoclass.h"
#include "selection/newclass.h"
#include "selection/newpupil.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "speech/speechchannel.h"
#include "labelfit.h"
#include "nametable.h"
#include "testenv.h"

using DialogDriver::whenShown;
using Fixtures::rows;

// Opens the New Pupil dialog on a small set of class folders, types or sets names, and checks
// which are refused and what an accepted one hands back. An accepted name travels in
// Module1::TempPassword, and the folder, class text and pronunciation in
// PupilCommands::newPupilChoice; the loaded pupil's own globals must stay as they were. pressOk()
// carries most of the accept and refuse cases by answering message boxes while OK is being
// handled. Some cases run the same names through the New Class dialog and the class editor's
// dialog, which share the NameDialog base.
class TestNewPupil : public QObject
{
    Q_OBJECT

    SilentSpeechEngine *engine = nullptr;
    SpeechChannel *channel = nullptr;

    // Selects by exact text. A class that is not listed gives row -1, so its folder must exist
    // before the dialog is opened.
    static void selectRow(QListWidget *list, const QString &text)
    {
        list->setCurrentRow(rows(list).indexOf(text));
    }

    // Presses OK with the answers of every message box collected.
    static QStringList pressOk(NewPupil *d)
    {
        // Held by shared pointer because the handlers are called later, from the event loop, and
        // need the list for as long as they are armed.
        auto messages = std::make_shared<QStringList>();
        // The function arms a handler for one box, and that handler calls the function again for
        // the next, so several boxes in a row are all collected. It holds a shared pointer to
        // itself, and setting it to null at the end breaks that cycle so both objects can be
        // freed.
        auto answer = std::make_shared<std::function<void()>>();
        *answer = [messages, answer] {
            whenShown<MessageDialog1>(
                [messages, answer](MessageDialog1 *box) {
                    *messages << box->StaticText1->text();
                    box->PushButton1->click();
                    (*answer)();
                },
                nullptr, QString(), 300);
        };
        (*answer)();
        // Returns only after any box opened by OK has been answered, so the first handler has to
        // be armed by now.
        d->OKButton->click();
        QTest::qWait(350); // lets the last poll give up
        *answer = nullptr;
        // An empty list means that no box appeared, which callers use as the sign that OK raised
        // no objection.
        return *messages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fetched here because the cases check that its class label is left alone, and because it
        // serves as parent for the class editor's dialog.
        MainWindow::shared();
        engine = new SilentSpeechEngine({"Alex"});
        channel = new SpeechChannel(engine);
        Module1::sc = channel;
    }

    void cleanupTestCase()
    {
        // The global is cleared before the channel is deleted, and the channel goes before the
        // engine it was built on.
        Module1::sc = nullptr;
        delete channel;
        delete engine;
    }

    void init()
    {
        Fixtures::clear();
        const QString p = Fixtures::pupils();
        // Each entry serves a rule: Blue holds Ann as a pupil file, Red holds a file Ann without
        // extension, .attic is a hidden folder the class list must leave out, and loose.qvp lies
        // outside any class.
        Fixtures::folder(p + "/Blue");
        Fixtures::folder(p + "/Red");
        Fixtures::folder(p + "/.attic");
        Fixtures::pupilFile(p + "/Blue/Ann.qvp");
        Fixtures::file(p + "/Red/Ann");
        Fixtures::pupilFile(p + "/loose.qvp");
        Module1::PupilFolSel = p;
        // An accepted name is handed back here, so it is emptied to let a refused or cancelled
        // dialog be told from an accepted one.
        Module1::TempPassword.clear();
        // "before" here and "kept" in the class label are markers: a case that finds them
        // unchanged knows that the dialog did not touch the loaded pupil's values.
        Module1::NamePronounce = QStringLiteral("before");
        Module1::Talkative = false;
        MainWindow::shared()->ClassLabel->setText(QStringLiteral("kept"));
        engine->clearTranscript();
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        // Waits for the dialogs to be gone, since shared() in the next case must not hand back one
        // with old entries in it.
        QVERIFY(TestEnv::waitFor([] { return !NewPupil::exists() && !MessageDialog1::exists(); }));
    }

    void form()
    {
        NewPupil *d = NewPupil::shared();
        QCOMPARE(d->windowTitle(), QStringLiteral("New Pupil"));
        QCOMPARE(d->size(), QSize(310, 437));
        QVERIFY(d->isModal());
        QCOMPARE(d->NameEditField->geometry(), QRect(12, 242, 286, 22));
        QCOMPARE(d->NameEditField->maxLength(), 100);
        QCOMPARE(d->PushButton1->text(), QStringLiteral("Say My Name"));
        QCOMPARE(d->OKButton->geometry(), QRect(229, 403, 69, 20));
        QVERIFY(d->OKButton->isDefault());
        // OK is the default button but starts disabled, because the name field is still empty.
        QVERIFY(!d->OKButton->isEnabled());
        // Row 0 is None, set in italics to tell it from a class folder.
        QVERIFY(d->NewPupilClassListBox->item(0)->font().italic());
        // Every caption and the hint under the pronunciation are read whole.
        QVERIFY2(LabelFit::clipped(d).isEmpty(), qPrintable(LabelFit::clipped(d).join("; ")));
        d->close();
    }

    void classListAndPreselection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Pupils folder: None") << "" << "None";
        QTest::newRow("class Blue") << "/Blue" << "Blue";
        // A hidden folder can be the current one without being in the list. Nothing is selected
        // then; it does not fall back to None.
        QTest::newRow("unlisted class: nothing") << "/.attic" << "";
    }
    void classListAndPreselection()
    {
        QFETCH(QString, current);
        QFETCH(QString, selected);
        // Set before the dialog is fetched, as the preselection is made from the current folder
        // when it opens.
        Module1::PupilFolSel = Fixtures::pupils() + current;
        NewPupil *d = NewPupil::shared();
        QStringList classes = rows(d->NewPupilClassListBox);
        // None must come first, ahead of the class folders. It is taken off here so that the rest
        // can be sorted and compared as a set.
        QCOMPARE(classes.takeFirst(), QStringLiteral("None"));
        classes.sort(); // the folder's own order: only the set is fixed
        QCOMPARE(classes, (QStringList{"Blue", "Red"}));
        const auto items = d->NewPupilClassListBox->selectedItems();
        QCOMPARE(items.isEmpty() ? QString() : items.first()->text(), selected);
        d->CancelButton->click();
    }

    void okFollowsLength()
    {
        NewPupil *d = NewPupil::shared();
        // One letter is too short, so OK stays off and Return must not close the dialog.
        QTest::keyClicks(d->NameEditField, "A");
        QVERIFY(!d->OKButton->isEnabled());
        QTest::keyClick(d->NameEditField, Qt::Key_Return);
        QVERIFY(NewPupil::exists());
        // Only "b" gets through, which makes "Ab" and turns OK on at two letters. The Backspace
        // below returns to "A" and turns it off again.
        QTest::keyClicks(d->NameEditField, "/:b"); // the filter drops "/" and ":"
        QCOMPARE(d->NameEditField->text(), QStringLiteral("Ab"));
        QVERIFY(d->OKButton->isEnabled());
        QTest::keyClick(d->NameEditField, Qt::Key_Backspace);
        QVERIFY(!d->OKButton->isEnabled());
        QTest::keyClicks(d->PronounceField, "a:b/c"); // any key
        QCOMPARE(d->PronounceField->text(), QStringLiteral("a:b/c"));
        d->CancelButton->click();
    }

    void accepted_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("classLabel");
        // Names need only be free within the chosen folder: Blue and Red each have an Ann, but the
        // Pupils folder has none.
        QTest::newRow("ann is free in the Pupils folder") << "None" << "ann" << "" << "";
        QTest::newRow("a name free in this class") << "Red" << "Bo" << "/Red" << "Red";
        // The blanks count as part of the name: TempPassword is expected to be " Jo " with both of
        // them.
        QTest::newRow("blanks around a name") << "Blue" << " Jo " << "/Blue" << "Blue";
        QTest::newRow("no class selected counts as None") << "" << "Cy" << "" << "";
        // A class folder that bears the Pupils folder's name, in any letter case, names no class.
        QTest::newRow("a class named PUPILS") << "PUPILS" << "Di" << "/PUPILS" << "";
        QTest::newRow("a class named pupils") << "pupils" << "Di" << "/pupils" << "";
    }
    void accepted()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, classLabel);
        // Makes the extra class folders of the last rows before the dialog opens and reads its
        // list. For Blue and Red the folder is already there.
        if (!row.isEmpty() && row != "None")
            Fixtures::folder(Fixtures::pupils() + "/" + row);
        NewPupil *d = NewPupil::shared();
        // An empty row means no selection at all, which must hand back the Pupils folder just as
        // None does.
        if (row.isEmpty())
            d->NewPupilClassListBox->clearSelection();
        else
            selectRow(d->NewPupilClassListBox, row);
        d->NameEditField->setText(name);
        d->PronounceField->setText("Bee oh");
        // Taken before OK so that the checks below can show the current folder did not move to the
        // new pupil's class.
        const QString folSel = Module1::PupilFolSel;
        QCOMPARE(pressOk(d), QStringList());
        QVERIFY(!NewPupil::exists());
        QCOMPARE(PupilCommands::newPupilChoice.folder, Fixtures::pupils() + folder);
        // The text for the class label differs from the folder name in one case: for /PUPILS the
        // folder is handed back in full while the text is empty.
        QCOMPARE(PupilCommands::newPupilChoice.classText, classLabel);
        QCOMPARE(PupilCommands::newPupilChoice.pronounce, QStringLiteral("Bee oh"));
        QCOMPARE(Module1::TempPassword, name);
        // The loaded pupil's own values stay hers until the new pupil is made.
        QCOMPARE(Module1::PupilFolSel, folSel);
        QCOMPARE(MainWindow::shared()->ClassLabel->text(), QStringLiteral("kept"));
        QCOMPARE(Module1::NamePronounce, QStringLiteral("before"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        const QString taken = "That name is already taken. Please choose a different name.";
        // "ANN" clashes with Ann.qvp, so neither letter case nor the extension makes a name free.
        // The next two rows show that a file without extension and a name typed with its extension
        // clash as well.
        QTest::newRow("Ann.qvp in Blue") << "Blue" << "ANN" << QStringList{taken};
        QTest::newRow("a file Ann without extension") << "Red" << "Ann" << QStringList{taken};
        QTest::newRow("the bare file name") << "None" << "loose.qvp" << QStringList{taken};
        // The messages as written: each says what is wrong with the name.
        const QString unusable = "That name cannot be used. Please choose a name without \"/\" or control "
                                 "characters that is not \".\" or \"..\".";
        const QString leadingDot = "That name cannot be used. A name may not begin with \".\".";
        // Names with "/" and the bare ".." get the general message even though they begin with a
        // dot. The leading-dot message is left for names such as ".Ann" and "..x".
        QTest::newRow("climbs out") << "Blue" << "../x" << QStringList{unusable};
        QTest::newRow("slash") << "Blue" << "a/b" << QStringList{unusable};
        QTest::newRow("dot dot") << "None" << ".." << QStringList{unusable};
        QTest::newRow("newline") << "None" << "Jo\nx" << QStringList{unusable};
        QTest::newRow("hidden") << "Blue" << ".Ann" << QStringList{leadingDot};
        QTest::newRow("dot dot and more") << "None" << "..x" << QStringList{leadingDot};
    }
    void refused()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        // The folder listing and current folder are noted first, because a refusal followed by a
        // cancel must leave both unchanged.
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        const QString folSel = Module1::PupilFolSel;
        NewPupil *d = NewPupil::shared();
        selectRow(d->NewPupilClassListBox, row);
        // setText() goes round the key filter that drops "/" while typing, so these names reach
        // the check made by OK.
        d->NameEditField->setText(name); // as pasted
        QCOMPARE(pressOk(d), messages);
        QVERIFY(NewPupil::exists()); // stays open for another name
        // The refused text stays in the field, so that it can be corrected instead of typed again.
        QCOMPARE(d->NameEditField->text(), name);
        QCOMPARE(Module1::TempPassword, QString());
        QCOMPARE(Module1::PupilFolSel, folSel);
        QCOMPARE(Module1::NamePronounce, QStringLiteral("before"));
        QCOMPARE(MainWindow::shared()->ClassLabel->text(), QStringLiteral("kept"));
        d->CancelButton->click();
        QVERIFY(!NewPupil::exists());
        QCOMPARE(Module1::TempPassword, QString());
        QCOMPARE(Module1::PupilFolSel, folSel);
        QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
    }

    // The name rules of every dialog that takes a name, as New Pupil keeps them: what is refused,
    // with which message, and which name is handed back for the pupil's file.
    void nameRules_data() { NameTable::addRows(NameTable::Dialog::NewPupil); }
    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, okOff);
        QFETCH(QString, made);
        NewPupil *d = NewPupil::shared();
        selectRow(d->NewPupilClassListBox, "Blue");
        d->NameEditField->setText(name); // as pasted
        // okOff marks names too short or blank to submit, for which the button itself is off.
        // Other bad names leave it on and are refused with a message.
        QCOMPARE(d->OKButton->isEnabled(), !okOff);
        if (okOff) {
            QTest::keyClick(d->NameEditField, Qt::Key_Return);
            d->OKButton_Action(); // even when reached without the button
            QVERIFY(NewPupil::exists());
            QCOMPARE(Module1::TempPassword, QString());
            d->CancelButton->click();
            return;
        }
        QCOMPARE(pressOk(d), message.isEmpty() ? QStringList() : QStringList{message});
        // An empty made means a refusal, so the dialog must still be open. Otherwise it has closed
        // and TempPassword holds exactly that name.
        QCOMPARE(NewPupil::exists(), made.isEmpty());
        QCOMPARE(Module1::TempPassword, made);
        if (NewPupil::exists())
            d->CancelButton->click();
    }

    // Names people give, typed key by key into every dialog that takes a name: each keeps every
    // letter, dot and mark, and OK hands the whole name on.
    void typedNamesInEveryNameDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("name");
        // Pairs each dialog with each typed name. The dialog's title here is also the value that
        // the test below uses to choose which dialog to open.
        for (const char *dialog : {"New Pupil", "New Class", "class editor: New Pupil"})
            for (const NameTable::TypedName &typed : NameTable::typedNames())
                QTest::addRow("%s: %s", dialog, typed.tag) << dialog << typed.name;
    }
    void typedNamesInEveryNameDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, name);
        // Points the class editor at Blue, the class its own New Pupil dialog works in.
        Module1::ClassPupilFolSel = Fixtures::pupils() + "/Blue";
        Module1::TempPassword.clear();
        // A failed case leaves no dialog open for the next.
        QPointer<NameDialog> nameDialog;
        // Runs on every way out, including the early return of a failed QVERIFY or QCOMPARE. The
        // QPointer turns null if the dialog has been deleted, so the guard does not touch a dead
        // object.
        auto tidy = qScopeGuard([&nameDialog] {
            if (NewPupil::exists())
                NewPupil::shared()->CancelButton->click();
            if (nameDialog && !nameDialog->isClosed())
                nameDialog->CancelButton->click();
        });
        if (dialog == "New Pupil") {
            NewPupil *d = NewPupil::shared();
            selectRow(d->NewPupilClassListBox, "Blue");
            // Typed key by key, not set, so that the key filter is exercised: it must let through
            // every character of these names.
            NameTable::typeKeys(d->NameEditField, name);
            QCOMPARE(d->NameEditField->text(), name);
            QCOMPARE(pressOk(d), QStringList());
            QVERIFY(!NewPupil::exists());
        } else {
            // The two classes are different types, so one side is cast to the shared base to give
            // the conditional a single type.
            NameDialog *d = dialog == "New Class" ? static_cast<NameDialog *>(NewClass::shared())
                                                  : NewPupilNoClass::shared(MainWindow::shared());
            // Stored before the dialog is shown, so that the guard can close it if the exposure
            // check fails.
            nameDialog = d;
            d->show();
            QVERIFY(TestEnv::waitExposed(d));
            NameTable::typeKeys(d->NameEditField, name);
            QCOMPARE(d->NameEditField->text(), name);
            QVERIFY(d->OKButton->isEnabled());
            d->OKButton->click();
            QVERIFY(d->isClosed());
        }
        // Checked for all three dialogs, as each hands its name back through the same global.
        QCOMPARE(Module1::TempPassword, name);
    }

    void tooShortNamesCannotBeAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("one letter") << "A";
        // Length alone is not enough: two blanks reach the two characters that "Ab" needs, yet OK
        // must stay off, and so for a longer run.
        QTest::newRow("two blanks") << "  ";
        QTest::newRow("many blanks") << "        ";
    }
    void tooShortNamesCannotBeAccepted()
    {
        QFETCH(QString, name);
        NewPupil *d = NewPupil::shared();
        d->NameEditField->setText(name);
        QVERIFY(!d->OKButton->isEnabled());
        // Calls the handler directly, so the length rule must hold there too and not only in the
        // button's enabled state.
        d->OKButton_Action(); // even when reached without the button
        QVERIFY(NewPupil::exists());
        QCOMPARE(Module1::TempPassword, QString());
        d->CancelButton->click();
    }

    // A name of blanks is an empty one in every name dialog: OK stays off, and Return makes nothing.
    void blankNamesAreEmpty_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("name");
        // New Pupil itself is not listed, as its blank names are covered by the too-short cases
        // above.
        for (const char *dialog : {"New Class", "class editor: New Pupil"}) {
            QTest::addRow("%s: two blanks", dialog) << dialog << "  ";
            QTest::addRow("%s: many blanks", dialog) << dialog << "          ";
        }
    }
    void blankNamesAreEmpty()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, name);
        Module1::ClassPupilFolSel = Fixtures::pupils() + "/Blue";
        const QStringList before = Fixtures::tree(Fixtures::pupils());
        NameDialog *d = dialog == "New Class" ? static_cast<NameDialog *>(NewClass::shared())
                                              : NewPupilNoClass::shared(MainWindow::shared());
        // Becomes null if the dialog is deleted, so the later check can test that it still exists
        // before asking whether it is closed.
        QPointer<NameDialog> open(d);
        d->show();
        QVERIFY(TestEnv::waitExposed(d));
        // Set once the dialog is up, so that only Return or the direct call to the handler could
        // change it before the check.
        Module1::TempPassword = "unchanged";
        QTest::keyClicks(d->NameEditField, name);
        // The blanks do arrive in the field. They are not filtered out, so it is the rule for OK
        // that has to turn them down.
        QCOMPARE(d->NameEditField->text(), name);
        QVERIFY(!d->OKButton->isEnabled());
        QTest::keyClick(d->NameEditField, Qt::Key_Return);
        d->OKButton_Action(); // even when reached without the button
        QVERIFY(open && !d->isClosed());
        QCOMPARE(Module1::TempPassword, QStringLiteral("unchanged"));
        d->CancelButton->click();
        QVERIFY(d->isClosed());
        QCOMPARE(Fixtures::tree(Fixtures::pupils()), before);
    }

    void speech()
    {
        Module1::Talkative = true;
        NewPupil *d = NewPupil::shared();
        // Opening the dialog speaks this prompt when Talkative is on. It is cleared below so that
        // only the greetings remain.
        QCOMPARE(engine->transcript(), QStringList{"please choose a class to join and type your name."});
        engine->clearTranscript();
        d->NameEditField->setText("Jo");
        // Speaks the name while the pronunciation is empty. Once that is filled in, it is spoken
        // instead, so "Jo" gives way to "Joe".
        d->PushButton1->click();
        d->PronounceField->setText("Joe");
        d->PushButton1->click();
        QCOMPARE(engine->transcript(), (QStringList{"Hello Jo", "Hello Joe"}));
        d->CancelButton->click();

        // With Talkative off the opening prompt is not spoken, but the button still speaks, as it
        // was asked for. The reopened dialog has empty fields, which leaves just "Hello " and its
        // trailing blank.
        Module1::Talkative = false;
        engine->clearTranscript();
        d = NewPupil::shared();
        d->PushButton1->click();
        QCOMPARE(engine->transcript(), QStringList{"Hello "});
        d->CancelButton->click();
    }

    void commandIsInstalled()
    {
        // The application's start-up puts the dialog behind the main window's new-pupil command.
        QVERIFY(bool(PupilCommands::showNewPupil));
        // Armed before the command is called, as the command shows the dialog and returns after
        // OK. No class is picked, so the pupil goes with None, preselected for the Pupils folder.
        whenShown<NewPupil>([](NewPupil *d) {
            d->NameEditField->setText("Dee");
            d->OKButton->click();
        });
        PupilCommands::showNewPupil();
        QCOMPARE(Module1::TempPassword, QStringLiteral("Dee"));
    }
};

QV_TEST_MAIN(TestNewPupil)
#include "tst_newpupil.moc"
