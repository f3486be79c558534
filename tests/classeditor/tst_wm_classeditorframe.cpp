// The class editor's frame as the window manager shows it: it may be moved, minimised and made
// taller; its close request (the window manager gives it a close box) is Cancel.
#include "classeditor/pupilgroupswindow.h"
#include "shell/datafolders.h"
#include "shell/module1.h"
#include "testenv.h"
#include "xview.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace
{
// The window manager's actions for the window, as the X server holds them.
QStringList allowedActions(QWidget *w)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    if (!xprop.waitForFinished(30000))
        return {};
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QStringList actions;
    for (QString part : out.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        actions << part.trimmed();
    return actions;
}
} // namespace

class TestClassEditorFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty(), "xprop is needed");
        Module1::ClassPupilFolSel = Module1::NetActiveFol(true) + QStringLiteral("/Room 4");
        QVERIFY(QDir().mkpath(Module1::ClassPupilFolSel));
    }

    void frameActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("move") << "_NET_WM_ACTION_MOVE";
        QTest::newRow("minimise") << "_NET_WM_ACTION_MINIMIZE";
        QTest::newRow("made taller") << "_NET_WM_ACTION_RESIZE";
    }
    void frameActions()
    {
        QFETCH(QString, action);
        PupilGroupsWindow *w = PupilGroupsWindow::shared();
        w->show();
        QVERIFY(TestEnv::waitExposed(w));
        QStringList actions;
        // The window manager sets them once it has taken the window on.
        QVERIFY(TestEnv::waitFor([&] { return !(actions = allowedActions(w)).isEmpty(); }, 30000));
        // metacity never offers to minimise a dialog kept in front of another window: its own rule.
        if (action == QLatin1String("_NET_WM_ACTION_MINIMIZE") && TestEnv::windowManager() == QLatin1String("metacity")
            && !actions.contains(action))
            QSKIP("metacity offers no minimise action for a dialog that belongs to another window");
        QVERIFY2(actions.contains(action), qPrintable(actions.join(u' ')));
    }

    // The close request ends the window as Cancel does.
    void closeRequestIsCancel()
    {
        PupilGroupsWindow *w = PupilGroupsWindow::shared();
        w->show();
        QVERIFY(TestEnv::waitExposed(w));
        int result = -1;
        connect(w, &QDialog::finished, this, [&result](int r) { result = r; });
        QVERIFY(XView::closeRequest(w));
        QVERIFY(TestEnv::waitFor([&] { return result != -1; }, 30000));
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(TestEnv::waitFor([] { return !PupilGroupsWindow::exists() || !PupilGroupsWindow::shared()->isVisible(); }));
    }
};

QV_TEST_MAIN_WM(TestClassEditorFrame)
#include "tst_wm_classeditorframe.moc"
