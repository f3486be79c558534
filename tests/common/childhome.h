#pragma once
// For tests that run the program's start-up in a process of its own: this test executable started
// again (an environment variable tells it to play the child) on a home written by hand, the
// child printing what it saw as "key=value" lines. The home's files are written here byte by
// byte, as another program or an older version left them, not through the program's writer.
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include "testenv.h"

namespace ChildHome
{
// Writes bytes to path, its folders made first.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lines each ended by CR, as the program's data files hold them.
inline QByteArray crLines(const QStringList &lines)
{
    return (lines.join(u'\r') + u'\r').toUtf8();
}

// The preferences file: 30 lines; the lines not given (numbered from 1) are left empty.
inline QByteArray preferences(const QMap<int, QString> &lines)
{
    QStringList out(30);
    for (auto it = lines.begin(); it != lines.end(); ++it)
        out[it.key() - 1] = it.value();
    return crLines(out);
}

// A pupil file with an empty record: the password line as given (plain, or sealed), her test.
inline QByteArray
pupilFile(const QString &password, const QString &test = QStringLiteral("None"),
          const QString &mastery = QStringLiteral("Do a drill and I'll tell you what you need "
                                                  "to do in order to achieve mastery on that test."))
{
    QStringList lines{
        "Quorvel 3.5 Pupil File Format2|", mastery, "0", "0", password, "0/0", "0", "False", test};
    for (int i = 0; i < 50; ++i)
        lines << QString();
    lines << "EndHistoryStartLastTest"
          << "0";
    return crLines(lines);
}

// The system environment with the home, its data, settings and documents folders at home.
inline QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
    return env;
}

// Starts this test executable again as the child, in env; its errors go to the test's own.
inline void start(QProcess &child, const QProcessEnvironment &env)
{
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
}

// Runs the child in env to its end and returns its "key=value" lines; nothing when it did not
// end within timeoutMs (it is killed then).
inline QMap<QString, QString> report(const QProcessEnvironment &env, int timeoutMs = 60000)
{
    QProcess child;
    start(child, env);
    QMap<QString, QString> report;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return report;
    }
    for (const QString &line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n'))
        if (line.contains(u'='))
            report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return report;
}
} // namespace ChildHome

// The main of such a test: with childVar set it is the child and runs runChild(argc, argv), else
// the test itself.
#define QV_CHILD_TEST_MAIN(TestObject, childVar, runChild)                                                   \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        if (qEnvironmentVariableIsSet(childVar))                                                             \
            return runChild(argc, argv);                                                                     \
        TestEnv::prepare();                                                                                  \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
