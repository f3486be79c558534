#pragma once
// Shared set-up for every test executable: a fresh home and XDG folders, so no test
// reads or writes the developer's own data.
#include <QApplication>
#include <QString>
#include <QTest>

#include "shell/teacherpassword.h"

namespace TestEnv
{
// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at a new temporary folder that lives
// until the process ends. Call before the application object exists.
void prepare();
// Ends the test process once the application object is gone: the temporary home removed, then
// out as the program itself leaves (Platform::leaveProcess), so that Qt Multimedia's teardown at
// exit cannot abort a test that played or recorded sound.
[[noreturn]] void finish(int status);
// The temporary home made by prepare().
QString home();
// The source tree (for fixtures), from the QV_SOURCE_DIR setting CTest passes.
QString sourceDir();
// Moves the process onto the display of the window manager named by QV_WM (openbox, xfwm4,
// metacity or kwin_x11; its display in QV_WM_DISPLAY_<NAME>, started by scripts/test.sh), or,
// without QV_WM, onto QV_WM_DISPLAY (openbox's), for tests where close boxes, focus and stacking
// matter. Call before the application object exists. False, with a message, when there is no
// such display.
bool useWindowManagerDisplay();
// The window manager the test runs under: QV_WM, else openbox.
QString windowManager();
// The teacher password password, hashed once per text for the whole run (a hash is slow on purpose).
const TeacherPasswordHash &teacherPassword(const QString &password);
// How long a test waits for what it reads of a window, the keyboard, a sound or another process to
// come: bounded only so that a hang is reported. Qt's own 5 s is too short for the sanitizer build
// on a machine whose every core is busy (a dialog was seen still unexposed after 5 s there); a
// person waits until the window is there.
constexpr int WindowWaitMs = 30000;
// Polls cond, letting events run, until it holds or timeoutMs passes.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = WindowWaitMs);
// QTest::qWaitForWindowExposed and qWaitForWindowActive with that patience.
bool waitExposed(QWidget *window);
bool waitExposed(QWindow *window);
bool waitActive(QWidget *window);
bool waitActive(QWindow *window);
} // namespace TestEnv

// Leaves a test that needs the sound server when there is none. Where the test script promises a
// server (QV_REQUIRE_SOUND), a missing one fails the test instead of letting it pass unheard.
#define QV_NEED_SOUND(available, why)                                                                        \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (qEnvironmentVariableIsSet("QV_REQUIRE_SOUND"))                                               \
                QFAIL(why);                                                                                  \
            QSKIP(why);                                                                                      \
        }                                                                                                    \
    } while (false)

// Runs TestObject under an AppClass application (at 96 dpi) and ends the process with its status.
#define QV_TEST_RUN(AppClass, TestObject)                                                                    \
    do {                                                                                                     \
        int status = 0;                                                                                      \
        {                                                                                                    \
            AppClass app(argc, argv);                                                                        \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                                         \
            TestObject tc;                                                                                   \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            status = QTest::qExec(&tc, argc, argv);                                                          \
        }                                                                                                    \
        TestEnv::finish(status);                                                                             \
    } while (false)

// The main of a test: AppClass is the application class (QApplication, or the program's own
// Class1 where a test needs its handling of windows and events); onWmDisplay puts the test on the
// window-manager display, where a display that is promised but missing fails the test rather than
// letting it pass unseen.
#define QV_TEST_MAIN_WITH(AppClass, TestObject, onWmDisplay)                                                 \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TestEnv::prepare();                                                                                  \
        if ((onWmDisplay) && !TestEnv::useWindowManagerDisplay())                                            \
            return 1;                                                                                        \
        QV_TEST_RUN(AppClass, TestObject);                                                                   \
    }

#define QV_TEST_MAIN(TestObject) QV_TEST_MAIN_WITH(QApplication, TestObject, false)
// For tests named tst_wm_*.cpp.
#define QV_TEST_MAIN_WM(TestObject) QV_TEST_MAIN_WITH(QApplication, TestObject, true)

// The main of a test on the bare X display scripts/test.sh starts (no window manager), where real
// clicks reach the windows: without a display the test fails rather than running offscreen.
#define QV_TEST_MAIN_BARE_X(AppClass, TestObject)                                                            \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        TestEnv::prepare();                                                                                  \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                                        \
            qCritical("no DISPLAY: run through scripts/test.sh, which starts Xvfb");                         \
            return 1;                                                                                        \
        }                                                                                                    \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                   \
        QV_TEST_RUN(AppClass, TestObject);                                                                   \
    }
