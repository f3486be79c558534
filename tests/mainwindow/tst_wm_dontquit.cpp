// Don't Quit in a drill, under a real window manager: while "I'm glad you reconsidered." is said
// before the drill goes on, the pupil's typing reaches the answer field but the menus' shortcuts
// stay refused; Tab leaves the keyboard in the answer field, and a second wait that starts inside
// the sentence stops the typing while it lasts.
#include "dontquitkit.h"

class TestWmDontQuit : public QObject
{
    Q_OBJECT
    WaitFixture::Blue m_class;

private Q_SLOTS:
    void initTestCase() { DontQuitKit::startProgram(m_class); }
    void cleanup() { DontQuitKit::unloadPupil(); }

    // By the menus' shortcuts:
    void shortcutsDuringTheSentence_data()
    {
        DontQuitKit::commandColumns();
        QTest::newRow("Ctrl+O (Choose Pupil)") << "key:ctrl+o" << "";
        QTest::newRow("Ctrl+I (History)") << "key:ctrl+i" << "";
        QTest::newRow("Ctrl+R (Repeat)") << "key:ctrl+r" << "";
        QTest::newRow("Ctrl+. (Stop)") << "key:ctrl+period" << "";
    }
    void shortcutsDuringTheSentence() { DontQuitKit::commandDuringTheSentence(m_class); }

    // Tab does not take the keyboard out of the answer field; a second wait that starts inside
    // the sentence stops the typing until it ends, and the typing goes on after it.
    void keysDuringTheSentence_data()
    {
        DontQuitKit::commandColumns();
        QTest::newRow("Tab, then a letter") << "key:Tab b" << "b";
        QTest::newRow("a second wait inside the sentence") << "second wait" << "o";
    }
    void keysDuringTheSentence() { DontQuitKit::commandDuringTheSentence(m_class); }
};

QV_TEST_MAIN_WITH(Class1, TestWmDontQuit, true)
#include "tst_wm_dontquit.moc"
