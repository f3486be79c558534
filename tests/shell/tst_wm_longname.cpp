// A pupil with a name as long as New Pupil allows (100 letters): every window that shows the name
// stays inside the screen's work area, frame and all, as the X server sees it, and a title too
// long for it is shown shortened at its end; under openbox the title shown fits its title bar.
#include "windowcatalogue.h"
#include "titlebar.h"
#include "xview.h"

namespace
{
// A name of exactly 100 letters made of the given words, as New Pupil allows at most.
QString hundredLetters(const QStringList &words)
{
    QString name;
    for (int i = 0; name.size() < 100; ++i)
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + words.at(i % words.size());
    return name.left(100).trimmed().leftJustified(100, QLatin1Char('x'));
}

// An ordinary long name, and the widest one New Pupil takes: 100 capital Ws.
const QString LongName = hundredLetters({"Alexandra", "Catherine", "Wilhelmina", "Richardson-Featherstonehaugh",
                                         "Montgomery", "Fitzwilliams"});
const QString WidestName = QString(100, QLatin1Char('W'));

QWidget *titled(QWidget *window, const QString &title)
{
    window->setWindowTitle(title);
    window->show();
    return window;
}

// Each window that shows the pupil's name, opened as the program opens it for that pupil.
QWidget *openFor(const QString &window, const QString &name)
{
    MainWindow *main = MainWindow::shared();
    if (window == QLatin1String("History")) {
        Module1::Mastery = PupilFileFormat::DefaultMastery;
        main->LoadTestLabel->setText(QStringLiteral("Level 12 Words"));
        main->LoadPupilLabel->setText(name);
        main->ShowResultsMethod(); // as Show Results does: titled with the name, shown
        return ResultsWindow::shared();
    }
    if (window == QLatin1String("History, named once open")) {
        // The window opens first and is named once it is on screen, as when the pupil's name
        // comes after the window system has placed it: widened then, it must stay inside too.
        Module1::Mastery = PupilFileFormat::DefaultMastery;
        main->LoadTestLabel->setText(QStringLiteral("Level 12 Words"));
        ResultsWindow *results = ResultsWindow::shared();
        if (!TestEnv::waitExposed(results))
            return nullptr;
        XView::settledContent(results);
        main->LoadPupilLabel->setText(name);
        main->ShowResultsMethod();
        return results;
    }
    if (window == QLatin1String("password"))
        return titled(PasswordModal::shared(), "Please Enter Password For " + name);
    if (window == QLatin1String("new password"))
        return titled(NewPassword::shared(), "Enter New Password For " + name);
    if (window == QLatin1String("new pupil's password"))
        return titled(NewPassword::shared(), "Password for " + name);
    if (window == QLatin1String("password change"))
        return titled(PasswordChangeModal::shared(), "Change Password for " + name);
    return nullptr;
}
} // namespace

class TestLongName : public QObject
{
    Q_OBJECT
    SilentSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(LongName.size(), 100);
        QCOMPARE(WidestName.size(), 100);
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        MainWindow::shared()->show();
        QVERIFY(TestEnv::waitExposed(MainWindow::shared()));
        if (const QString why = TitleBar::unmeasurable(); !why.isEmpty())
            qInfo("the title bar's label is not measured here: %s", qPrintable(why));
    }

    void init() { resetState(); }

    void cleanup()
    {
        closeEverything();
        MainWindow::shared()->show();
    }

    void insideWorkArea_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("name");
        for (const char *window : {"History", "History, named once open", "password", "new password", "new pupil's password", "password change"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, long name").arg(window))) << window << LongName;
            QTest::newRow(qPrintable(QStringLiteral("%1, 100 Ws").arg(window))) << window << WidestName;
        }
    }
    void insideWorkArea()
    {
        QFETCH(QString, window);
        QFETCH(QString, name);
        QWidget *w = openFor(window, name);
        QVERIFY(w);
        QVERIFY(TestEnv::waitExposed(w));
        const QString title = w->windowTitle();
        QVERIFY2(title.endsWith(name), qPrintable(title));

        // The window with its frame, where the X server has it, against the work area.
        const QRect area = XView::workArea();
        const QRect framed = XView::framedRect(w);
        const QString where =
            QStringLiteral("work area %1, %2 with its frame %3").arg(XView::describe(area), window, XView::describe(framed));
        QVERIFY2(framed.width() <= area.width(), qPrintable(where));
        QVERIFY2(framed.height() <= area.height(), qPrintable(where));
        QVERIFY2(area.contains(framed), qPrintable(where));

        // The title the window manager has: whole, or its beginning with an ellipsis at its end.
        const QString shown = TitleBar::shownTitle(w);
        if (shown != title) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.size() > 20 && title.startsWith(shown.chopped(1)), qPrintable(shown));
        }
        if (TitleBar::unmeasurable().isEmpty()) {
            const QString cut = TitleBar::cut(w);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }
    }
};

QV_TEST_MAIN_WM(TestLongName)
#include "tst_wm_longname.moc"
