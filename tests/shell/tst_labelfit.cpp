// Every window and dialog of the program, in each state in which its texts change, shows every
// label's text whole: at 96 dpi, with the DejaVu fonts, on a desktop whose own font is larger
// than the forms' (11 points, as common desktops set it), so that a form that takes the desktop's
// font or sets a size in points shows here as a label that needs more room than it has.
#include "labelfit.h"
#include "windowcatalogue.h"
#include "dialogdriver.h"

#include <QInputDialog>
#include <QFontMetrics>
#include <QRegularExpression>

class TestLabelFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A desktop that prefers a larger font than the forms were made for.
        QFont desktop(QStringLiteral("DejaVu Sans"));
        desktop.setPointSize(11);
        QApplication::setFont(desktop);
        QVERIFY(QFontInfo(desktop).family().startsWith(QLatin1String("DejaVu")));
        m_engine = new SilentSpeechEngine({QStringLiteral("Alex")});
        Module1::sc = new SpeechChannel(m_engine);
        MainWindow::shared();
    }

    void init() { resetState(); }

    void cleanup() { closeEverything(); }

    void labelsFit_data()
    {
        QTest::addColumn<QString>("state");
        QStringList states = openers().keys();
        states.sort();
        for (const QString &state : states)
            QTest::newRow(qPrintable(state)) << state;
    }
    void labelsFit()
    {
        QFETCH(QString, state);
        QWidget *window = openers().value(state)();
        QVERIFY(window);
        QVERIFY(TestEnv::waitFor([window] { return window->isVisible(); }));
        const QStringList clipped = LabelFit::clippedShown(window);
        // For looking at the windows: QV_LABELFIT_SHOTS names a folder for a picture of each.
        const QString shots = qEnvironmentVariable("QV_LABELFIT_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QString file = state;
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            window->grab().save(shots + u'/' + file + QStringLiteral(".png"));
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(state + QStringLiteral(": ") + clipped.join(QStringLiteral("; "))));
    }

    // Windows the program sizes itself, as wide as their title bar needs: the title in the window
    // manager's default title font (bold 8-point sans) with the frame's icon and three buttons.
    void titlesFit_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("test editor: Options…") << "Sound Settings";
    }
    void titlesFit()
    {
        QFETCH(QString, title);
        TestEditor *editor = TestEditor::shared();
        editor->show();
        QVERIFY(TestEnv::waitExposed(editor));
        QVERIFY(editor->OptionsButton->isEnabled());
        QString shownTitle;
        int width = 0;
        bool timedOut = false;
        DialogDriver::whenShown<QInputDialog>(
            [&](QInputDialog *d) {
                shownTitle = d->windowTitle();
                width = d->frameGeometry().width();
                d->reject();
            },
            &timedOut, QStringLiteral("AudioSettings"));
        editor->OptionsButton->click();
        QVERIFY(!timedOut);
        QCOMPARE(shownTitle, title);
        QFont titleFont(QStringLiteral("sans"));
        titleFont.setPointSize(8);
        titleFont.setBold(true);
        const int need = QFontMetrics(titleFont).horizontalAdvance(title) + 4 * 18 + 8;
        QVERIFY2(width >= need, qPrintable(QStringLiteral("%1 wide, the title bar needs %2").arg(width).arg(need)));
    }

private:
    SilentSpeechEngine *m_engine = nullptr;
};

QV_TEST_MAIN(TestLabelFit)
#include "tst_labelfit.moc"
