// The window that program-wide questions belong to while the main window is hidden (the test
// editor hides it): a shown document window, even where the window manager lists no stacking to
// pick the front one from (none here, offscreen; xfwm4 writes none until it restacks). A question
// owned by the hidden main window blocks nothing on screen, and its keys go to the window under it.
#include "shell/windowmodel.h"
#include "testenv.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class TestWindowOwner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void questionBelongsToAShownWindow_data()
    {
        QTest::addColumn<int>("documents"); // shown, the main window hidden
        QTest::addColumn<int>("active"); // index of the activated one; -1: none activated
        QTest::newRow("one document window") << 1 << -1;
        QTest::newRow("two, the second in use") << 2 << 1;
        QTest::newRow("two, the first in use") << 2 << 0;
    }
    void questionBelongsToAShownWindow()
    {
        QFETCH(int, documents);
        QFETCH(int, active);
        QWidget main;
        main.setObjectName(QStringLiteral("MainWindow"));
        WindowModel::adopt(&main, WindowModel::Role::Main, nullptr);
        main.show();
        QVERIFY(TestEnv::waitExposed(&main));
        main.hide();

        std::vector<std::unique_ptr<QWidget>> shown;
        for (int i = 0; i < documents; ++i) {
            auto w = std::make_unique<QWidget>();
            w->setObjectName(QStringLiteral("Document%1").arg(i));
            WindowModel::adopt(w.get(), WindowModel::Role::Document, &main);
            w->show();
            QVERIFY(TestEnv::waitExposed(w.get()));
            shown.push_back(std::move(w));
        }
        if (active >= 0) {
            QWidget *use = shown.at(size_t(active)).get();
            use->activateWindow();
            QVERIFY(TestEnv::waitActive(use));
        }

        QWidget *owner = WindowModel::mainOwner();
        QVERIFY2(owner && owner != &main && owner->isVisible(),
                 qPrintable(QStringLiteral("owner: ") + (owner ? owner->objectName() : QStringLiteral("none"))));
        if (active >= 0)
            QCOMPARE(owner->objectName(), shown.at(size_t(active))->objectName());

        // A question made as the program makes Quit's: window-modal over its owner.
        QDialog question(owner);
        question.setWindowModality(Qt::WindowModal);
        question.show();
        QVERIFY(TestEnv::waitExposed(&question));
        QVERIFY2(WindowModel::blockedBy(owner, &question), "the question does not block the window it is asked over");
        question.hide();
    }
};

QV_TEST_MAIN(TestWindowOwner)
#include "tst_windowowner.moc"
