// The first pupil of a fresh home, made as a pupil makes it under a real window manager: the
// first-run question answered, Ctrl+N, the name typed where the keyboard is, Return. Keys go
// through the X server, so they reach whatever holds the keyboard.
#include "mainwindow/mainwindow.h"
#include "selection/newpupil.h"
#include "settings/firstrunaccount.h"
#include "shell/class1.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

namespace
{
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The pupil files in the Pupils folder and its class folders, relative to it.
QStringList pupilFiles()
{
    const QString pupils = Module1::NetActiveFol(true);
    QStringList found;
    const QFileInfoList top = QDir(pupils).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : top) {
        if (entry.isFile()) {
            found << entry.fileName();
            continue;
        }
        for (const QFileInfo &inner : QDir(entry.filePath()).entryInfoList(QDir::Files))
            found << entry.fileName() + u'/' + inner.fileName();
    }
    return found;
}
} // namespace

class TestFirstPupil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedNameMakesThePupil_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::newRow("two words") << "Ann Lee" << "Ann Lee.qvp";
    }
    void typedNameMakesThePupil()
    {
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed");
        QVERIFY(pupilFiles().isEmpty());

        // The first-run question: pupil files in one place.
        QTimer firstRun;
        bool asked = false;
        connect(&firstRun, &QTimer::timeout, [&] {
            if (FirstRunAccount::exists() && FirstRunAccount::shared()->isVisible()) {
                asked = true;
                FirstRunAccount::shared()->MPupil->click();
                FirstRunAccount::shared()->OKButton->click();
            }
        });
        firstRun.start(20);
        Class1::App()->Event_Open();
        firstRun.stop();
        QVERIFY(asked);
        MainWindow *main = MainWindow::shared();
        QVERIFY(TestEnv::waitActive(main));
        QVERIFY(main->LoadPupilLabel->text().isEmpty());

        // Once the dialog has the keyboard, the pupil types the name and presses Return, as keys.
        QString keyboardAt;
        bool typedIt = false;
        QTimer pupil;
        connect(&pupil, &QTimer::timeout, [&] {
            if (typedIt || !NewPupil::exists() || QApplication::activeWindow() != NewPupil::shared())
                return;
            typedIt = true;
            if (QWidget *focus = QApplication::focusWidget())
                keyboardAt = focus->objectName();
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), typed});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        });
        pupil.start(50);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}));
        const bool made = TestEnv::waitFor([] { return !pupilFiles().isEmpty() && !NewPupil::exists(); }, 60000);
        pupil.stop();
        QVERIFY2(typedIt, "the New Pupil dialog never had the keyboard");
        QVERIFY2(made, qPrintable(QStringLiteral("no pupil file; keyboard at %1").arg(keyboardAt)));
        QCOMPARE(pupilFiles(), QStringList{file});
        QCOMPARE(keyboardAt, QStringLiteral("NameEditField"));
        QCOMPARE(main->LoadPupilLabel->text(), QFileInfo(file).completeBaseName());
    }
};

QV_TEST_MAIN_WITH(Class1, TestFirstPupil, true)
#include "tst_wm_firstpupil.moc"
