// Don't Quit in a drill, under a real window manager: while "I'm glad you reconsidered." is said
// before the drill goes on, the menus' items and the drill screen's clicks (Start/Stop, Repeat,
// the owl) stay refused: nothing opens, nothing is said, nothing is answered.
#include "dontquitkit.h"

class TestWmDontQuitClicks : public QObject
{
    Q_OBJECT
    WaitFixture::Blue m_class;

private Q_SLOTS:
    void initTestCase() { DontQuitKit::startProgram(m_class); }
    void cleanup() { DontQuitKit::unloadPupil(); }

    // In the menus, and by clicks on the drill screen:
    void clicksDuringTheSentence_data()
    {
        DontQuitKit::commandColumns();
        QTest::newRow("menu Drill, Stop") << "menu:StopTestMenu" << "";
        QTest::newRow("menu Pupil, Choose") << "menu:PupilChoose" << "";
        QTest::newRow("click Stop Drill") << "click:StartTestButton" << "";
        QTest::newRow("click Repeat") << "click:RepeatButton" << "";
        QTest::newRow("click the owl") << "click:owl" << "";
    }
    void clicksDuringTheSentence() { DontQuitKit::commandDuringTheSentence(m_class); }
};

QV_TEST_MAIN_WITH(Class1, TestWmDontQuitClicks, true)
#include "tst_wm_dontquitclicks.moc"
