// The line that says what a wait waits for covers nothing the user needs: on every window that
// can be in front during a wait, at 96 dpi and on an X server of 120 dpi, it lies in a window of
// the program that is no notice or question, inside it, over no control, text or picture of that
// window, and its text is whole or cut at its end with "…" and fits its box in its own font. Its
// box is drawn whole, all four sides, as the X server shows the window.
#include "windowcatalogue.h"
#include "dpiserver.h"

#include "shell/waitguard.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QtMath>

#include <cstdlib>
#include <xcb/xcb.h>

namespace
{
const QString Long =
    QStringLiteral("Waiting for another computer to finish saving Alexandra-Catherine Richardson\u2026");
const QString Short = QStringLiteral("Waiting for another computer to finish saving Cal\u2026");

// The windows a wait can have in front that the catalogue does not open.
QWidget *updateBox()
{
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Check for Update"),
                                QStringLiteral("Quorvel 99.0 is available. Open its download page?"),
                                QMessageBox::Yes | QMessageBox::No, MainWindow::shared());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

QWidget *importDialog()
{
    auto *dialog = new QFileDialog(MainWindow::shared());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters({QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")});
    dialog->setDirectory(TestEnv::home());
    dialog->show();
    return dialog;
}

// What a desktop set to a resolution tells its programs: Xft.dpi among the server's resources.
// The connection stays open: an Xvfb left without clients resets, and its resources with it.
void sayResolution(int dpi)
{
    static xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const QByteArray text = "Xft.dpi:\t" + QByteArray::number(dpi) + '\n';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, uint32_t(text.size()), text.constData());
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // done once answered
    }
}

bool isNoticeOrQuestion(QWidget *w)
{
    return qobject_cast<QMessageBox *>(w) || qobject_cast<MessageDialog1 *>(w) ||
           qobject_cast<QFileDialog *>(w) || qobject_cast<SureModal *>(w) || qobject_cast<ReallyQuit *>(w) ||
           qobject_cast<RetryModal *>(w) || qobject_cast<QInputDialog *>(w) ||
           qobject_cast<PasswordModal *>(w);
}

// What the line lies over in its window: each visible widget there that draws something of its
// own (none inside it), as the screen has them.
QStringList coveredBy(QLabel *line)
{
    QWidget *window = line->window();
    const QRect lineOnScreen(line->mapToGlobal(QPoint(0, 0)), line->size());
    QStringList covered;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w == line || w->window() != window || !w->isVisible())
            continue;
        const bool holdsOthers =
            std::any_of(w->children().cbegin(), w->children().cend(), [line](QObject *o) {
                auto *c = qobject_cast<QWidget *>(o);
                return c && c != line && !c->isWindow() && c->isVisible();
            });
        if (holdsOthers)
            continue;
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (onScreen.intersects(lineOnScreen))
            covered << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                           .arg(onScreen.x())
                           .arg(onScreen.y())
                           .arg(onScreen.width())
                           .arg(onScreen.height());
    }
    return covered;
}
// The sides of the line's box missing from the window as the X server shows it ("right",
// "bottom"…). The box is found where it is drawn, in the window's pixels inside the label: its top
// and bottom the outermost rows dark across the label's middle, its sides the outermost columns
// near the label's ends dark from the top to the bottom.
QStringList missingSides(QLabel *line)
{
    QWidget *host = line->window();
    const QImage shot = host->screen()->grabWindow(host->winId()).toImage();
    if (shot.isNull())
        return {QStringLiteral("no picture of the window")};
    const qreal scale = host->devicePixelRatioF();
    const QRectF label(QPointF(line->mapTo(host, QPoint(0, 0))) * scale, QSizeF(line->size()) * scale);
    const int left = qCeil(label.left()), right = qFloor(label.right()) - 1;
    const int top = qCeil(label.top()), bottom = qFloor(label.bottom()) - 1;
    const auto dark = [&shot](int x, int y) { return shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 128; };
    const auto mostlyDark = [&](bool column, int at, int from, int to) {
        int count = 0;
        for (int i = from; i <= to; ++i)
            count += column ? dark(at, i) : dark(i, at);
        return to > from && count * 10 >= (to - from + 1) * 9;
    };
    const int band = qRound(10 * scale); // the box lies this near the label's ends, or nowhere
    const int middleFrom = left + band, middleTo = right - band;
    int boxTop = -1, boxBottom = -1;
    for (int y = top; y <= top + (bottom - top) / 3 && boxTop < 0; ++y)
        if (mostlyDark(false, y, middleFrom, middleTo))
            boxTop = y;
    for (int y = bottom; y >= bottom - (bottom - top) / 3 && boxBottom < 0; --y)
        if (mostlyDark(false, y, middleFrom, middleTo))
            boxBottom = y;
    const int sideFrom = (boxTop >= 0 ? boxTop : top) + 1, sideTo = (boxBottom >= 0 ? boxBottom : bottom) - 1;
    bool boxLeft = false, boxRight = false;
    for (int x = left; x <= left + band && !boxLeft; ++x)
        boxLeft = mostlyDark(true, x, sideFrom, sideTo);
    for (int x = right; x >= right - band && !boxRight; --x)
        boxRight = mostlyDark(true, x, sideFrom, sideTo);
    QStringList missing;
    if (!boxLeft)
        missing << QStringLiteral("left");
    if (!boxRight)
        missing << QStringLiteral("right");
    if (boxTop < 0)
        missing << QStringLiteral("top");
    if (boxBottom < 0)
        missing << QStringLiteral("bottom");
    return missing;
}
} // namespace

class TestWaitLine : public QObject
{
    Q_OBJECT
    SilentSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        MainWindow::shared();
        const int dpi = qEnvironmentVariableIntValue("QV_WAITLINE_DPI");
        // Qt draws a resolution above 96 dpi by scaling the forms' pixels up.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()), dpi ? dpi : 96);
    }

    void init() { resetState(); }

    void cleanup()
    {
        closeEverything();
        QTest::qWait(20);
    }

    void coversNothing_data()
    {
        QTest::addColumn<QString>("state");    // what is in front
        QTest::addColumn<QStringList>("work"); // the windows the waiting work keeps open
        QTest::addColumn<QString>("text");
        const QStringList none;
        for (const QString &text : {Short, Long}) {
            const QString tag =
                text == Short ? QStringLiteral(", short name") : QStringLiteral(", long name");
            const auto row = [&](const QString &state, const QStringList &work) {
                QTest::newRow(qPrintable(state + tag)) << state << work << text;
            };
            row("main window: pupil and test loaded", none);
            row("main window: idle", none);
            row("class editor", {"class editor"});
            row("class editor: saving", {"class editor", "class editor: saving"});
            row("Preferences: General", {"Preferences: General"});
            row("Preferences: Pupil Privileges", {"Preferences: Pupil Privileges"});
            row("Preferences: Passwords", none);
            row("results: Mastery Status", none);
            row("results: a test mastered", none);
            row("results: Last Drill", none);
            row("message: class files not saved", none);
            row("update box", none);
            row("import dialog", none);
            row("About", none);
            row("quit question", none);
            row("password", none);
        }
    }

    void coversNothing()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, work);
        QFETCH(QString, text);
        MainWindow::shared()->show();
        QWidget *front = state == "update box"      ? updateBox()
                         : state == "import dialog" ? importDialog()
                                                    : openers().value(state)();
        QVERIFY(front);
        QVERIFY(TestEnv::waitFor([front] { return front->isVisible(); }));
        front->raise();
        front->activateWindow();
        (void)TestEnv::waitFor([front] { return QApplication::activeWindow() == front; }, 1000);

        WaitGuard guard(text);
        for (const QString &kept : work)
            guard.keepOpen(kept == state ? front
                                         : (kept == "class editor" ? PupilGroupsWindow::shared() : nullptr));
        QVERIFY(TestEnv::waitFor([] { return !WaitGuard::shownLine().isEmpty(); }, TestEnv::WindowWaitMs));
        QCOMPARE(WaitGuard::shownLine(), text);
        QLabel *line = WaitGuard::lineLabel();
        QVERIFY(line && line->isVisible());
        QWidget *host = line->window();
        // For looking at the line: QV_WAITLINE_SHOTS names a folder for a picture of each window.
        if (const QString shots = qEnvironmentVariable("QV_WAITLINE_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QString file = QString::fromLatin1(QTest::currentDataTag());
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            host->grab().save(shots + u'/' + file + QStringLiteral(".png"));
        }
        const QString where =
            QStringLiteral("%1 in \"%2\" (%3)")
                .arg(line->text(), host->windowTitle(), QString::fromLatin1(host->metaObject()->className()));

        // Never on a notice or a question; in a window the user sees, inside it.
        QVERIFY2(!isNoticeOrQuestion(host), qPrintable(where));
        QVERIFY2(host->isVisible(), qPrintable(where));
        QVERIFY2(host->rect().contains(QRect(line->mapTo(host, QPoint(0, 0)), line->size())),
                 qPrintable(where));
        // Over nothing of that window.
        const QStringList covered = coveredBy(line);
        QVERIFY2(covered.isEmpty(),
                 qPrintable(where + QStringLiteral(" covers ") + covered.join(QStringLiteral("; "))));
        // Whole, or cut at its end, and fitting its box as that font measures it.
        const QString shown = line->text();
        QVERIFY2(shown == text ||
                     (shown.endsWith(u'\u2026') && shown.size() > 1 && text.startsWith(shown.chopped(1))),
                 qPrintable(where));
        const int room = line->contentsRect().width();
        QVERIFY2(QFontMetrics(line->font()).horizontalAdvance(shown) <= room,
                 qPrintable(where + QStringLiteral(" in %1 px").arg(room)));
        if (work.contains(state))
            QCOMPARE(host, front); // the waiting work's own window, where the user looks
        // Its box whole on the screen.
        QVERIFY(TestEnv::waitExposed(host));
        QStringList missing;
        const bool whole =
            TestEnv::waitFor([&] { return (missing = missingSides(line)).isEmpty(); }, TestEnv::WindowWaitMs);
        QVERIFY2(whole, qPrintable(where + QStringLiteral(": its box lacks its side ") + missing.join(QStringLiteral(", "))));
    }

    // The same at 120 dpi: this program again, on an X server of that resolution of its own.
    void at120Dpi()
    {
        if (qEnvironmentVariableIsSet("QV_WAITLINE_DPI"))
            QSKIP("this is the run at 120 dpi");
        QProcess xvfb;
        const auto end = qScopeGuard([&xvfb] { DpiServer::end(xvfb); });
        const QString display = DpiServer::start(xvfb, 120);
        QVERIFY2(!display.isEmpty(), "Xvfb is needed");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_WAITLINE_DPI"), QStringLiteral("120"));
        env.insert(QStringLiteral("QV_WM_DISPLAY"), display);
        env.remove(QStringLiteral("QV_WM"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("coversNothing")});
        QVERIFY(child.waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        const QString failures = DpiServer::failures(out);
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(failures.isEmpty() ? out.right(800) : failures));
    }
};

int main(int argc, char *argv[])
{
    TestEnv::prepare();
    const bool at120 = qEnvironmentVariableIsSet("QV_WAITLINE_DPI");
    if (at120) {
        if (!TestEnv::useWindowManagerDisplay()) // the X server of that resolution
            return 1;
        sayResolution(qEnvironmentVariableIntValue("QV_WAITLINE_DPI"));
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        if (!at120)
            app.setAttribute(Qt::AA_Use96Dpi, true);
        TestWaitLine tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    TestEnv::finish(status);
}

#include "tst_waitline.moc"
