// The first-run account question: its form, its answer and its place over the main window.
#include "labelfit.h"
#include "settings/firstrunaccount.h"
#include "shell/module1.h"
#include "shell/startupconfig.h"
#include "testenv.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// Puts the first-run question on screen with a plain widget as main window and checks its layout,
// its place and the mode it leaves in Module1::IndividualAccountMode. The answer tests go through
// ask(), which opens the question by the askAccountMode hook and presses its controls from inside
// the modal loop; form() takes the shared window directly. init() sets the hooks, the main window
// and the mode anew, so no case sees the answer of another.
class TestFirstRunAccount : public QObject
{
    Q_OBJECT
    QWidget *main = nullptr;

    // Runs the question modally, as the first run does, and lets act answer it.
    void ask(const std::function<void(FirstRunAccount *)> &act)
    {
        // Queued before the question opens, because askAccountMode() keeps control until it is
        // answered: the zero timer fires in the question's own event loop. act therefore has to
        // end with the OK button, or the call below would not come back.
        QTimer::singleShot(0, this, [act] {
            QVERIFY(FirstRunAccount::exists());
            act(FirstRunAccount::shared());
        });
        SettingsUi::hooks().askAccountMode();
        QVERIFY(TestEnv::waitFor([] { return !FirstRunAccount::exists(); }));
    }

private Q_SLOTS:
    void init()
    {
        SettingsUi::resetHooks();
        main = new QWidget;
        // The fixed place gives form() its numbers: with the content at (100, 50) and the offset
        // (95, 5), the question is expected at (195, 55).
        main->setGeometry(100, 50, 600, 400);
        main->show();
        // Set after resetHooks(), which would otherwise drop it.
        SettingsUi::hooks().mainWindow = [this] { return main; };
        Module1::IndividualAccountMode = false;
    }
    void cleanup() { delete main; }

    void form()
    {
        FirstRunAccount *q = FirstRunAccount::shared();
        QCOMPARE(q->windowTitle(), QString("Quorvel: First Run"));
        QCOMPARE(q->size(), QSize(440, 232));
        QVERIFY(q->isModal());
        QCOMPARE(q->findChild<QRadioButton *>("IAccount")->text(),
                 QString("Use my user account to store history"));
        QCOMPARE(q->findChild<QRadioButton *>("IAccount")->geometry(), QRect(44, 54, 304, 20));
        QCOMPARE(q->findChild<QRadioButton *>("MPupil")->text(),
                 QString("Keep multiple pupil files in one place"));
        QCOMPARE(q->findChild<QLabel *>("StaticText2")->text(),
                 QString("Account Mode can be changed again in the Preferences"));
        // The hints name the File menu's item as it reads.
        QCOMPARE(q->findChild<QLabel *>("StaticText3")->text(),
                 QString::fromUtf8("To store Tests and Preferences on the network, select Create Network… from "
                                   "the File menu."));
        QCOMPARE(q->findChild<QLabel *>("StaticText4")->text(),
                 QString::fromUtf8("To store Pupils, Tests and Preferences on the network, select Create "
                                   "Network… from the File menu."));
        QCOMPARE(q->findChild<QPushButton *>("OKButton")->geometry(), QRect(357, 195, 69, 20));
        // The hints under the choices are read whole.
        QVERIFY2(LabelFit::clipped(q).isEmpty(), qPrintable(LabelFit::clipped(q).join("; ")));
        QVERIFY(q->findChild<QPushButton *>("OKButton")->isDefault());
        QVERIFY(q->IAccount->isChecked() && !q->MPupil->isChecked());
        // Placed from the main window's top-left corner (of the content of both).
        QCOMPARE(q->geometry().topLeft(), main->geometry().topLeft() + QPoint(95, 5));
        q->OKButton->click();
        QVERIFY(TestEnv::waitFor([] { return !FirstRunAccount::exists(); }));
    }

    void answers_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("startedOn");
        QTest::addColumn<bool>("accountMode");
        QTest::newRow("OK at once") << QStringList{} << false << true;
        QTest::newRow("one place") << QStringList{"MPupil"} << false << false;
        QTest::newRow("changed back") << QStringList{"MPupil", "IAccount"} << false << true;
        // OK with the one-place choice does not switch the mode off: started on, it stays on. The
        // second row alone could not show this, since it starts off and ends off.
        QTest::newRow("one place leaves it as it was") << QStringList{"MPupil"} << true << true;
    }
    void answers()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, startedOn);
        QFETCH(bool, accountMode);
        Module1::IndividualAccountMode = startedOn;
        // The clicks run in order and the last one counts, so MPupil followed by IAccount ends
        // with account mode on.
        ask([clicks](FirstRunAccount *q) {
            for (const QString &name : clicks)
                q->findChild<QRadioButton *>(name)->click();
            q->findChild<QPushButton *>("OKButton")->click();
        });
        QCOMPARE(Module1::IndividualAccountMode, accountMode);
    }

    void escapeDoesNotCloseIt()
    {
        ask([](FirstRunAccount *q) {
            // MPupil is chosen first so that the final mode also shows the choice survived Escape:
            // with the default choice, OK would have switched the mode on.
            q->MPupil->click();
            QTest::keyClick(q, Qt::Key_Escape);
            QVERIFY(q->isVisible());
            q->OKButton->click();
        });
        QCOMPARE(Module1::IndividualAccountMode, false);
    }
};

QV_TEST_MAIN(TestFirstRunAccount)
#include "tst_firstrunaccount.moc"
