// Check for Update's boxes and the alert belong to the main window: under a window manager they
// open centred over it, wherever it stands, as the X server sees their content, and show their
// whole title.
#include "mainwindow/mainwindow.h"
#include "platform/updater.h"
#include "shell/class1.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "dialogdriver.h"
#include "testenv.h"
#include "titlebar.h"
#include "xview.h"

#include <QFile>
#include <QMessageBox>

// Each row moves the main window, makes the program open a box and checks the box once the opening
// call has returned. The box can only be examined while it is open, so a handler registered
// beforehand measures it, stores the findings in the members and rejects it. The checks therefore
// rely on the handler having run before CheckForUpdate or Alert returns.
class TestUpdateBoxes : public QObject
{
    Q_OBJECT
    QRect m_box;
    QString m_text, m_titleCut;

private Q_SLOTS:
    void initTestCase()
    {
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void cleanup()
    {
        // The pointer is cleared after the delete so that the next cleanup cannot free the same
        // updater twice. In the alert row it is null already, and deleting null does nothing.
        delete Class1::App()->supdater;
        Class1::App()->supdater = nullptr;
    }

    void overTheMainWindow_data()
    {
        QTest::addColumn<QByteArray>("feed"); // empty: no feed file; "alert": the alert instead
        QTest::addColumn<QString>("says");
        QTest::addColumn<QPoint>("mainAt");
        QTest::newRow("the newest version") << QByteArray("{\"version\": \"0.1\", \"url\": \"https://quorvel.example.net/\"}")
                                            << "is the newest version" << QPoint(30, 40);
        QTest::newRow("a newer version")
            << QByteArray("{\"version\": \"99.0\", \"url\": \"https://quorvel.example.net/get\"}") << "is available"
            << QPoint(360, 120);
        QTest::newRow("the feed cannot be read") << QByteArray() << "" << QPoint(30, 200);
        QTest::newRow("an alert") << QByteArray("alert") << "Unable to open Pupil file" << QPoint(400, 60);
    }
    void overTheMainWindow()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, says);
        QFETCH(QPoint, mainAt);
        const QString path = TestEnv::home() + QStringLiteral("/feed.json");
        // The feed of an earlier row would still be there, and the unreadable row needs a path
        // with no file behind it.
        QFile::remove(path);
        if (!feed.isEmpty() && feed != "alert") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(feed);
        }
        const bool alert = feed == "alert";
        if (!alert)
            Class1::App()->supdater = new Updater(QUrl::fromLocalFile(path));

        MainWindow *main = MainWindow::shared();
        main->move(mainAt);
        // Only x is awaited, with 30 pixels allowed for the frame. Successive rows lie at least
        // 330 pixels apart in x, so the place of the row before cannot pass for the new one.
        QVERIFY(TestEnv::waitFor([&] { return qAbs(XView::contentRect(main).left() - mainAt.x()) <= 30; }));
        const QRect over = XView::settledContent(main);

        m_box = QRect();
        m_text = m_titleCut = QStringLiteral("never shown");
        bool timedOut = false;
        DialogDriver::whenShown<QMessageBox>(
            [this](QMessageBox *box) {
                m_box = XView::settledContent(box);
                m_text = box->text();
                m_titleCut = TitleBar::unmeasurable().isEmpty() ? TitleBar::cut(box) : QString();
                box->reject(); // No, where it asks
            },
            &timedOut);
        if (alert)
            Module1::Alert(QStringLiteral("Unable to open Pupil file"), QStringLiteral("It is damaged."), 1, false);
        else
            Class1::App()->CheckForUpdate();
        QVERIFY(!timedOut);
        // An empty expected text is contained in any string, so the unreadable row is judged by
        // the timeout, the position and the title alone.
        QVERIFY2(m_text.contains(says), qPrintable(m_text));

        const QString where = QStringLiteral("main window at %1, box at %2").arg(XView::describe(over), XView::describe(m_box));
        // With main content at x 30 and 800 wide the centre is 429; a box 300 wide then passes
        // with its left edge from 276 to 284.
        QVERIFY2(qAbs(m_box.center().x() - over.center().x()) <= 4, qPrintable(where));
        QVERIFY2(qAbs(m_box.center().y() - over.center().y()) <= 4, qPrintable(where));
        // Skipping comes last, so the position is still judged where titles cannot be measured.
        if (const QString why = TitleBar::unmeasurable(); !why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the title: ") + why));
        QVERIFY2(m_titleCut.isEmpty(), qPrintable(m_titleCut));
    }
};

QV_TEST_MAIN_WITH(Class1, TestUpdateBoxes, true)
#include "tst_wm_updateboxes.moc"
