#pragma once
// The class Blue with Ann, Ben and Cy, Ann loaded with a drill just done, and another computer's
// lock beside her file that her save must wait out: the setting in which the tests of a save's
// wait give their commands.
#include "classeditor/pupilgroupswindow.h"
#include "drilltestkit.h"
#include "mainwindow/pupilfile.h"
#include "mainwindow/timers.h"
#include "platform/ticks.h"
#include "selection/subgroup.h"
#include "shell/menubar1.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace WaitFixture
{
// Left by a program on another computer that died: it counts as stale after ten seconds.
inline const QByteArray kStaleLock("otherhost 999 deadbeef\n");

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString fixture(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/mainwindow/fixtures/waitguard/") + name;
}

class Blue
{
public:
    QString folder; // the class folder
    QString ann;    // Ann's file

    // The program's objects with scripted drill steps; app takes the items no window serves.
    static void program(MenuHandler *app)
    {
        DrillKit::program();
        MenuBar1::shared()->setApplicationHandler(app);
    }

    // Once per test program, after the program's objects are made.
    void setUp()
    {
        Module1::QuitWindowClose = true;
        DrillKit::writeTest(QStringLiteral("Animals"), QStringLiteral("Spring"),
                            {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("sun")});
        folder = Module1::NetActiveFol(true) + QStringLiteral("/Blue");
        ann = folder + QStringLiteral("/Ann.qvp");
    }

    // Before each case: no pupil loaded, the program's switches as a teacher left them, the
    // class's files fresh from the fixtures and no account history.
    void reset()
    {
        MainWindow *w = MainWindow::shared();
        for (QLabel *l : {w->LoadPupilLabel, w->LoadTestLabel, w->CategoryLabel, w->ClassLabel})
            l->clear();
        Module1::PupilFile.clear();
        Module1::TestFile.clear();
        Module1::RequirePupilPasswords = false;
        Module1::Talkative = false;
        Module1::SelClassLaunch = false;
        Module1::IndividualAccountMode = false;
        Module1::NetworkActive = false;
        Module1::test = false;
        Module1::SayQueue = QStringList(1);
        PupilRecords::resetForNewPupil(QString());
        PupilRecords::forgetBase();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const QString &name : {QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp"), QStringLiteral("Cy.qvp")})
            QVERIFY(QFile::copy(fixture(name), folder + u'/' + name));
        QFile::remove(Module1::QVPrefsFolder() + u'/' + DataFolders::kHistoryName);
        w->show();
        w->StartTestButton->setText(QStringLiteral("Start Drill"));
        w->StartTestButton->setEnabled(true);
        w->NewPupilButton->setEnabled(true);
        w->ChoosePupilButton->setEnabled(true);
    }

    // The lock's clock runs `speed` times fast: the stale lock is waited out in 10 s / speed.
    void plantStaleLock(int speed)
    {
        QFile lock(folder + QStringLiteral("/.Ann.qvp.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(kStaleLock);
        lock.close();
        m_clock.start();
        Platform::setTicksSource([this, speed] { return int(m_clock.elapsed() * 60 * speed / 1000); });
    }

    bool lockStillStale() const { return bytesOf(folder + QStringLiteral("/.Ann.qvp.lock")) == kStaleLock; }

    QByteArray bytes(const QString &pupil) const { return bytesOf(folder + u'/' + pupil + QStringLiteral(".qvp")); }

    // Ann of Blue logged on.
    void loadAnn() const
    {
        MainWindow *w = MainWindow::shared();
        Module1::PupilFolSel = folder;
        w->ClassLabel->setText(QStringLiteral("Blue"));
        Module1::PupilFile = folder + QStringLiteral("/Ann");
        w->LoadThePupil();
        QCOMPARE(w->LoadPupilLabel->text(), QStringLiteral("Ann"));
    }

    // Ann loaded with the drill just done, which her save must carry into her file.
    void loadAnnWithADrill()
    {
        loadAnn();
        if (QTest::currentTestFailed())
            return;
        PupilRecords::bookDrill(QStringLiteral("Spring"), QStringLiteral("3"), QStringLiteral("33"),
                                QStringLiteral("14 Dec 2026"), QStringLiteral("10:45"));
    }

    // The class's files are Ann's, Ben's and Cy's alone: no temporary, no lock left.
    bool onlyThePupilFiles() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot) ==
               QStringList{QStringLiteral("Ann.qvp"), QStringLiteral("Ben.qvp"), QStringLiteral("Cy.qvp")};
    }

    // Starts a save's wait as the program comes to it: a Logoff, the booking of the drill's end
    // (deferred: the results window comes up and the booking is saved), the class editor's
    // opening. False for another wait.
    bool startSaveWait(const QString &wait) const
    {
        MainWindow *w = MainWindow::shared();
        if (wait == QLatin1String("logoff")) {
            QTest::mouseClick(w->LogoffButton, Qt::LeftButton);
        } else if (wait == QLatin1String("booking")) {
            Module1::stater = 1;
            w->Timer2->Event_Action();
        } else if (wait == QLatin1String("class editor")) {
            Module1::ClassPupilFolSel = folder;
            PupilGroupsWindow::shared();
        } else {
            return false;
        }
        return true;
    }

    // After each case: the chooser's answer stopped, the lock's clock real again, no drill, no
    // account mode, the drill's step ended.
    static void tidyUp(QTimer *chooserAnswer)
    {
        chooserAnswer->stop();
        chooserAnswer->disconnect();
        Platform::setTicksSource(nullptr);
        Module1::test = false;
        Module1::IndividualAccountMode = false;
        if (Module1::Threader && Module1::Threader->isRunning()) {
            Module1::Threader->Kill();
            QVERIFY(TestEnv::waitFor([] { return !Module1::Threader->isRunning(); }));
        }
    }

    // The chooser, whenever it comes up, is answered with Ben of class Blue.
    static void answerChooserWithBen(QTimer *poll)
    {
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            if (!SubGroup::exists() || !SubGroup::shared()->isVisible())
                return;
            poll->stop();
            SubGroup *c = SubGroup::shared();
            const auto blue = c->ClassListBox->findItems(QStringLiteral("Blue"), Qt::MatchExactly);
            if (!blue.isEmpty())
                c->ClassListBox->setCurrentItem(blue.first());
            const auto ben = c->ClassListBoxTwo->findItems(QStringLiteral("Ben"), Qt::MatchExactly);
            if (!ben.isEmpty())
                c->ClassListBoxTwo->setCurrentItem(ben.first());
            c->OKButton->click();
        });
        poll->start(10);
    }

private:
    QElapsedTimer m_clock;
};
} // namespace WaitFixture
