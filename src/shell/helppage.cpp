#include "shell/helppage.h"

#include "shell/messagedialog.h"
#include "shell/resourcefolder.h"
#include "shell/savefailure.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Resources
{
namespace
{

bool sameContents(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.size() == data.size() && f.readAll() == data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

} // namespace

QString helpPagePath()
{
    initBuiltIn();
    const QString source = QStringLiteral(":/res/Help");
    const QString target = QFileInfo(helpPageTarget()).path();
    if (!QFileInfo::exists(source + QStringLiteral("/index.htm")))
        return {};

    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = target + from.mid(source.size());
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = in.readAll();
        if (sameContents(to, data))
            continue;
        if (!QDir().mkpath(QFileInfo(to).path()) || !writeFile(to, data))
            return {};
    }
    return target + QStringLiteral("/index.htm");
}

QString helpPageTarget()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel/Help/index.htm");
}

QString helpPageFailure(const QString &path, bool written)
{
    const QString page = QStringLiteral("The help page \"") + path + u'"';
    if (!written)
        return page + QStringLiteral(" couldn't be written. ") + SaveFailure::reason(path, QString());
    return page + QStringLiteral(" couldn't be opened: no web browser was found to open it.");
}

void openHelpPage()
{
    const QString page = helpPagePath();
    const bool written = !page.isEmpty() && QFileInfo::exists(page);
    // Qt only logs a page that no browser took; the user is told, as for any failed command.
    if (written && QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return;
    QApplication::beep();
    MessageDialog1 *box = MessageDialog1::toWaitOn();
    box->StaticText1->setText(helpPageFailure(written ? page : helpPageTarget(), written));
    box->showModal();
}

} // namespace Resources
