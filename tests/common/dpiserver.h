#pragma once
// An X server of a given resolution for one test (Xvfb started with -dpi), and the test run
// again as a child on it: for what the program draws at a resolution other than the test
// displays' 96 dpi.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include "testenv.h"

namespace DpiServer
{
// Ends a process that may still run: asked first, killed if it will not go.
inline void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(60000); // a killed process goes; on a crowded machine it may take a while
    }
}

// Whether a client can open display.
inline bool answers(const QString &display)
{
    QProcess probe;
    probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Starts Xvfb at dpi in xvfb; its display (":N") once it is up, empty when it did not start.
// Started beside other tests' servers, one now and then names a display that no client can open
// ("server already running" from its listeners): it is started again then. -noreset: the check
// is the server's first client, and a server that resets as its last client leaves refused the
// next one (openbox) for a moment now and then.
inline QString start(QProcess &xvfb, int dpi)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-dpi"),
                    QString::number(dpi), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    QStringLiteral("-noreset")});
        if (!xvfb.waitForStarted(30000))
            return {};
        // One that ends without naming a display lost a free number to another server starting.
        QByteArray number;
        const bool up = TestEnv::waitFor(
            [&] {
                number += xvfb.readAllStandardOutput();
                return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
            },
            60000) && number.contains('\n');
        const QString display = u':' + QString::fromLatin1(number.trimmed());
        if (up && answers(display))
            return display;
        end(xvfb);
    }
    return {};
}

// The lines of a child test's output that say what failed (and the kinds of line given besides,
// e.g. "QWARN"), one a line.
inline QString failures(const QString &out, const QStringList &alsoKinds = {})
{
    const QStringList kinds = QStringList{QStringLiteral("FAIL!"), QStringLiteral("   Loc:")} + alsoKinds;
    const QRegularExpression line(QStringLiteral("^(") + kinds.join(u'|') + QStringLiteral(").*$"),
                                  QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = line.globalMatch(out); it.hasNext();)
        found << it.next().captured(0);
    return found.join(u'\n');
}
} // namespace DpiServer
