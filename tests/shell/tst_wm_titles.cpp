// Every window of the program shows its whole title in the window manager's title bar: under
// openbox, each window in each state is measured in the frame openbox made for it (the label of
// its title bar, read from the X server) against its title in openbox's title font.
#include "windowcatalogue.h"
#include "dialogdriver.h"
#include "titlebar.h"

#include <QColorDialog>
#include <QInputDialog>

namespace
{
// What the program's callers title its dialogs with, a long pupil name among them.
const QString Pupil = QStringLiteral("Alexandra-Catherine Richardson");

// The title is set before the window is shown, so it is first mapped under the caller's title. The
// same pointer comes back, so a table entry can set up, title and show a window in one expression.
QWidget *titled(QWidget *window, const QString &title)
{
    window->setWindowTitle(title);
    window->show();
    return window;
}

// Keyed by state name, like openers(), whose keys titlesWhole_data() joins with these. The table
// is built on the first call, but a window is only touched when its entry is run. With the long
// pupil name, "Please Enter Password For " (26 characters) grows to 56.
const QHash<QString, Opener> &titledByCallers()
{
    static const QHash<QString, Opener> table = {
        {"new teacher password", [] { return titled(NewPassword::shared(), "Please Enter New Teacher Password"); }},
        {"change teacher password", [] { return titled(PasswordChangeModal::shared(), "Change Teacher Password"); }},
        {"teacher password", [] { return titled(PasswordModal::shared(), "Please Enter Your Teacher Password"); }},
        {"pupil's new password", [] { return titled(NewPassword::shared(), "Enter New Password For " + Pupil); }},
        {"pupil's password", [] { return titled(PasswordModal::shared(), "Please Enter Password For " + Pupil); }},
        {"new pupil's password", [] { return titled(NewPassword::shared(), "Password for " + Pupil); }},
        {"pupil's password change", [] {
             return titled(PasswordChangeModal::shared(), "Change Password for " + Pupil);
         }},
        {"pupil's history", [] {
             resultsTab(2, PupilFileFormat::DefaultMastery);
             return titled(ResultsWindow::shared(), "History for " + Pupil);
         }},
        {"class editor with a class", [] {
             return titled(classEditor(), QStringLiteral("Class Editor:  ") + "Mrs Richardson's Class 4B");
         }},
    };
    return table;
}

// Every shown window that has a title: the ones whose title is cut.
QStringList cutTitles()
{
    QStringList cut;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // An empty answer means nothing to report for this window; otherwise the text goes into
        // the failure message as it is.
        const QString problem = TitleBar::cut(w);
        if (!problem.isEmpty())
            cut << problem;
    }
    return cut;
}
} // namespace

class TestTitles : public QObject
{
    Q_OBJECT
    SilentSpeechEngine *m_engine = nullptr;
    // What the measuring callback found in waitingDialogTitlesWhole(): empty is a pass, anything
    // else is the failure text.
    QString m_cut;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        MainWindow::shared()->show();
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
        // A skip here, in initTestCase(), skips every test of the class, so no row is run where
        // titles cannot be measured.
        if (const QString why = TitleBar::unmeasurable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(!TitleBar::label(MainWindow::shared()).isEmpty(), "no title bar: no window manager?");
    }

    void init() { resetState(); }

    void cleanup() { closeEverything(); }

    void titlesWhole_data()
    {
        QTest::addColumn<QString>("state");
        QStringList states = openers().keys() + titledByCallers().keys();
        // QHash gives its keys in no fixed order; sorting keeps the rows in the same order from
        // run to run.
        states.sort();
        for (const QString &state : states)
            QTest::newRow(qPrintable(state)) << state;
    }
    void titlesWhole()
    {
        QFETCH(QString, state);
        // Looked up in openers() first, with the callers' table as the fallback: were a name in
        // both, the entry in openers() would be run for it.
        const Opener open = openers().value(state, titledByCallers().value(state));
        QWidget *window = open();
        QVERIFY(window);
        QVERIFY(TestEnv::waitExposed(window));
        // Looks at all the visible top-level windows, so the main window or an owner opened along
        // with this one can fail the row too.
        const QStringList cut = cutTitles();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Dialogs that run their own wait: measured while they are up.
    void waitingDialogTitlesWhole_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("test editor: Options…") << "AudioSettings";
        QTest::newRow("Preferences: Color…") << "ColorPicker";
    }
    void waitingDialogTitlesWhole()
    {
        QFETCH(QString, dialog);
        // Not empty on purpose: if the callback never runs, the last check fails instead of
        // passing on a result left by the row before.
        m_cut = QStringLiteral("never shown");
        // The title is measured before reject(), while the dialog still has its frame. Rejecting
        // it ends the dialog's own wait, which lets the click that opened it return.
        const auto measure = [this](QDialog *d) {
            m_cut = TestEnv::waitExposed(d) ? TitleBar::cut(d) : QStringLiteral("never on screen");
            d->reject();
        };
        bool timedOut = false;
        if (dialog == QLatin1String("AudioSettings")) {
            TestEditor *editor = TestEditor::shared();
            editor->show();
            QVERIFY(TestEnv::waitExposed(editor));
            // Armed before the click, because click() does not return until the dialog is
            // dismissed.
            DialogDriver::whenShown<QInputDialog>(measure, &timedOut, dialog);
            editor->OptionsButton->click();
        } else {
            Module1::HideDesktop = true;
            Preferences *p = Preferences::shared();
            p->show();
            QVERIFY(TestEnv::waitExposed(p));
            DialogDriver::whenShown<QColorDialog>(measure, &timedOut, dialog);
            p->ColorButton->click();
            Module1::HideDesktop = false;
        }
        QVERIFY(!timedOut);
        QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut));
    }
};

QV_TEST_MAIN_WM(TestTitles)
#include "tst_wm_titles.moc"
