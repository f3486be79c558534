// The backdrop under a real window manager, with the program's window model: a click on it leaves
// every window of the program in front of it and gives the keyboard back to the front one, and
// the desktop cannot close it.
#include "closerequest.h"
#include "shell/backwindow.h"
#include "shell/windowmodel.h"
#include "testenv.h"
#include "xview.h"

#include <QProcess>
#include <QScreen>
#include <QWidget>

namespace {

// The window manager's own stacking list, bottom to top (xprop prints it as "0x…, 0x…").
QList<WId> wmStacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    for (const QString &part : line.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Whether a is stacked above b on the desktop.
bool above(const QWidget *a, const QWidget *b)
{
    const QList<WId> order = wmStacking();
    const qsizetype ia = order.indexOf(a->winId());
    const qsizetype ib = order.indexOf(b->winId());
    return ia >= 0 && ib >= 0 && ia > ib;
}

// A person's click on the screen at p.
bool clickAt(const QPoint &p)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()),
                                                         QString::number(p.y()), QStringLiteral("click"),
                                                         QStringLiteral("1")}) == 0;
}

} // namespace

class TestWmBackdrop : public QObject
{
    Q_OBJECT
    QList<QWidget *> windows; // three plain windows of the program, left to right

private Q_SLOTS:
    void initTestCase()
    {
        WindowModel::watch(qApp); // as the application object starts it
        BackWindow *back = BackWindow::shared();
        QVERIFY(TestEnv::waitExposed(back));
        for (int i = 0; i < 3; ++i) {
            auto *w = new QWidget(nullptr, Qt::Window);
            w->setObjectName(QStringLiteral("Window%1").arg(i));
            w->setWindowTitle(w->objectName());
            w->setGeometry(100 + 250 * i, 150, 200, 150);
            w->show();
            QVERIFY(TestEnv::waitActive(w));
            windows << w;
        }
    }

    void cleanupTestCase() { qDeleteAll(windows); }

    // Whichever window was in front before the backdrop was clicked comes forward again and
    // takes the keyboard; not some other window of the program.
    void clickBringsForwardWindowBehind_data()
    {
        QTest::addColumn<int>("front");
        QTest::newRow("left window") << 0;
        QTest::newRow("middle window") << 1;
        QTest::newRow("right window") << 2;
    }
    void clickBringsForwardWindowBehind()
    {
        QFETCH(int, front);
        BackWindow *back = BackWindow::shared();
        QWidget *expected = windows.at(front);
        expected->raise();
        expected->activateWindow();
        QVERIFY(TestEnv::waitActive(expected));
        QVERIFY(TestEnv::waitFor([&] { return above(expected, back); }));

        // The bare backdrop, away from every window.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(clickAt(screen.bottomRight() - QPoint(40, 40)));
        QVERIFY2(TestEnv::waitFor([&] { return QApplication::activeWindow() == expected && above(expected, back); }),
                 qPrintable(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                         : QStringLiteral("no active window")));
        // It stays so: the backdrop's timer does not move another window forward. Read as the
        // window manager leaves it, once the click's own work is done however late it comes.
        QTest::qWait(1500);
        QString amiss;
        const bool stays = XView::holds(
            [&] {
                if (QApplication::activeWindow() != expected) {
                    amiss = QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                         : QStringLiteral("no window");
                    amiss += QStringLiteral(" is the active window");
                    return false;
                }
                for (QWidget *other : std::as_const(windows)) {
                    if (other != expected && !above(expected, other)) {
                        amiss = other->objectName() + QStringLiteral(" is in front of it");
                        return false;
                    }
                }
                return true;
            },
            TestEnv::WindowWaitMs);
        QVERIFY2(stays, qPrintable(amiss));
    }

    // The backdrop has no close box: the desktop's close request leaves it up.
    void closeRequestLeavesBackdrop()
    {
        BackWindow *back = BackWindow::shared();
        QVERIFY(CloseRequest::send(uint32_t(back->winId())));
        QTest::qWait(1000);
        QVERIFY(back->isVisible());
        QVERIFY(wmStacking().contains(back->winId()));
    }
};

QV_TEST_MAIN_WM(TestWmBackdrop)
#include "tst_wm_backdrop.moc"
