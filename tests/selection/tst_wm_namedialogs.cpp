// The name dialogs under a window manager, as the X server sees them and with a person's keys:
// New Class opens centred over its chooser wherever the chooser stands, its refusal over New
// Class; New Pupil takes a typed name whole whatever row its class list starts on.
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "selection/newclass.h"
#include "selection/newpupil.h"
#include "selection/subgroup.h"
#include "shell/messagedialog.h"
#include "shell/module1.h"
#include "../shell/dialogdriver.h"
#include "testenv.h"
#include "xview.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

namespace
{
// A person typing text on the keyboard, to the window that has it.
bool type(const QString &text)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}) == 0;
}
} // namespace

class TestNameDialogs : public QObject
{
    Q_OBJECT
    QRect m_newClass, m_message; // where New Class and its message stood
    QString m_said;                // what the message said

private Q_SLOTS:
    void initTestCase()
    {
        MainWindow *main = MainWindow::shared();
        main->show();
        QVERIFY(TestEnv::waitExposed(main));
    }

    void init()
    {
        Fixtures::clear();
        Fixtures::folder(Fixtures::pupils() + "/Blue");
        Fixtures::folder(Fixtures::pupils() + "/Red");
    }

    void cleanup()
    {
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::processEvents();
    }

    void newClassOverItsChooser_data()
    {
        QTest::addColumn<QPoint>("mainAt");
        QTest::addColumn<QPoint>("chooserAt");
        QTest::newRow("chooser left and high") << QPoint(40, 60) << QPoint(60, 90);
        QTest::newRow("chooser right and low") << QPoint(300, 40) << QPoint(560, 330);
    }
    void newClassOverItsChooser()
    {
        QFETCH(QPoint, mainAt);
        QFETCH(QPoint, chooserAt);
        MainWindow *main = MainWindow::shared();
        main->move(mainAt);
        Module1::Selector = 4;
        SubGroup *chooser = SubGroup::shared();
        QVERIFY(TestEnv::waitExposed(chooser));
        XView::settledContent(chooser);
        chooser->move(chooserAt); // the teacher moved it
        QVERIFY(TestEnv::waitFor([&] { return qAbs(XView::contentRect(chooser).left() - chooserAt.x()) <= 30; }));
        const QRect over = XView::settledContent(chooser);

        m_newClass = m_message = QRect();
        m_said.clear();
        DialogDriver::whenShown<NewClass>([this](NewClass *d) {
            m_newClass = XView::settledContent(d);
            DialogDriver::whenShown<MessageDialog1>([this, d](MessageDialog1 *box) {
                m_message = XView::settledContent(box);
                m_said = box->StaticText1->text();
                box->PushButton1->click();
                QTimer::singleShot(0, d, [d] { d->CancelButton->click(); });
            });
            d->NameEditField->setText(QStringLiteral(".hidden"));
            d->OKButton->click();
        });
        chooser->NewClassButton->click();
        QVERIFY(TestEnv::waitFor([] { return !NewClass::exists(); }));
        QVERIFY(!m_said.isEmpty());

        const QString where = QStringLiteral("chooser at %1, New Class at %2, its message at %3")
                                  .arg(XView::describe(over), XView::describe(m_newClass), XView::describe(m_message));
        // New Class: centred over the chooser both ways (the window system would have chosen).
        QVERIFY2(qAbs(m_newClass.center().x() - over.center().x()) <= 4, qPrintable(where));
        QVERIFY2(qAbs(m_newClass.center().y() - over.center().y()) <= 4, qPrintable(where));
        // The message: across over New Class, its top edge its own.
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        QVERIFY2(qAbs(m_message.center().x() - m_newClass.center().x()) <= 4, qPrintable(where));
        QVERIFY2(qAbs(m_message.top() - (screenHeight - m_message.height()) / 2) <= 2, qPrintable(where));
        QCOMPARE(m_said, QStringLiteral("That name cannot be used. A name may not begin with \".\"."));
        chooser->close();
    }

    // The logged-on pupil's class may be gone (renamed from another computer): no class row is
    // chosen at the start, and the first letters typed still go to the name.
    void typedNameIsWhole_data()
    {
        QTest::addColumn<QString>("pupilFolder"); // under the Pupils folder; empty: the folder itself
        QTest::addColumn<int>("selectedRows");
        QTest::newRow("class folder renamed meanwhile") << "Green" << 0;
        QTest::newRow("a class of the list") << "Red" << 1;
        QTest::newRow("no class") << "" << 1;
    }
    void typedNameIsWhole()
    {
        QFETCH(QString, pupilFolder);
        QFETCH(int, selectedRows);
        Module1::PupilFolSel = pupilFolder.isEmpty() ? Fixtures::pupils() : Fixtures::pupils() + u'/' + pupilFolder;
        NewPupil *d = NewPupil::shared();
        QCOMPARE(d->NewPupilClassListBox->selectedItems().size(), selectedRows);
        d->show();
        QVERIFY(TestEnv::waitExposed(d));
        QVERIFY2(XView::keepsKeyboard(d),
                 qPrintable("the keyboard is with " + XView::keyboardOwner()));
        const QString typed = QStringLiteral("Eve Ray");
        QVERIFY(type(typed));
        // Every key has arrived: as many letters as were typed (fewer, when one was lost, until the
        // wait gives up).
        TestEnv::waitFor([&] { return d->NameEditField->text().size() >= typed.size(); });
        QCOMPARE(d->NameEditField->text(), typed);
        QCOMPARE(d->NewPupilClassListBox->selectedItems().size(), selectedRows); // the keys chose nothing
        d->CancelButton->click();
        QVERIFY(TestEnv::waitFor([] { return !NewPupil::exists(); }));
    }
};

QV_TEST_MAIN_WM(TestNameDialogs)
#include "tst_wm_namedialogs.moc"
