// What a failed save says, from what the writer reported and what the file system shows: the file
// by its name, the cause in the user's words, never the writer's own text nor a whole path.
#include "platform/textfile.h"
#include "shell/module1.h"
#include "shell/savefailure.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace
{
// Gives the system's own wording for an error number, so the rows match what a writer would report
// on the machine and in the language the tests run in.
QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

class TestSaveFailure : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        // The network settings are static and outlive a row; left set, they would change the
        // "access refused" message of the rows that follow.
        Module1::NetworkActive = false;
        Module1::NetworkFolder.clear();
        // Clears away the folder or link the last row put in the file's place. The folder is then
        // made anew, since mkpath creates the parents as well.
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path() + "/Blue"));
        // "Gone" is not made, because the "folder gone" row needs it to be missing.
        QVERIFY(QDir().mkpath(dir.path() + "/Server/Pupils"));
    }

    // Rows: where the file is, what stands there, what the writer said, and the message.
    void message_data()
    {
        QTest::addColumn<QString>("file");      // below the temporary folder
        QTest::addColumn<QString>("situation"); // "", "folder", "link", "network"
        // May hold "<path>", which message() replaces by the full path of the row's file.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        // Shared by the rows for EACCES and EROFS: a refused write and a read-only disk give the
        // user the same advice.
        const QString locked = "The file \"Ann.qvp\" couldn't be saved. Make sure the folder \"Blue\" is not locked.";
        QTest::newRow("disk full") << "Blue/Ann.qvp" << "" << systemText(ENOSPC)
                                   << "The file \"Ann.qvp\" couldn't be saved: the disk is full.";
        // A used-up quota is told as a full disk, the same sentence as for ENOSPC.
        QTest::newRow("quota used up") << "Blue/Ann.qvp" << "" << systemText(EDQUOT)
                                       << "The file \"Ann.qvp\" couldn't be saved: the disk is full.";
        QTest::newRow("file size limit") << "Blue/Ann.qvp" << "" << systemText(EFBIG)
                                         << "The file \"Ann.qvp\" couldn't be saved: the file is too large for the disk.";
        QTest::newRow("name too long") << "Blue/Ann.qvp" << "" << systemText(ENAMETOOLONG)
                                       << "The file \"Ann.qvp\" couldn't be saved: its name is too long.";
        QTest::newRow("access refused") << "Blue/Ann.qvp" << "" << systemText(EACCES) << locked;
        QTest::newRow("read-only disk") << "Blue/Ann.qvp" << "" << systemText(EROFS) << locked;
        QTest::newRow("disk error") << "Blue/Ann.qvp" << "" << systemText(EIO)
                                    << "The file \"Ann.qvp\" couldn't be saved: the disk could not be written.";
        // The writer's own wording, with the whole path in it, is never shown.
        QTest::newRow("writer's own text") << "Blue/Ann.qvp" << "" << "Existing file <path> is not writable"
                                           << "The file \"Ann.qvp\" couldn't be saved: it could not be written.";
        QTest::newRow("nothing said") << "Blue/Ann.qvp" << "" << ""
                                      << "The file \"Ann.qvp\" couldn't be saved: it could not be written.";
        QTest::newRow("folder gone") << "Gone/Ann.qvp" << "" << systemText(ENOENT)
                                     << "The file \"Ann.qvp\" couldn't be saved: the folder \"Gone\" is gone.";
        // The writer says nothing here, so the cause can only be found by looking at what stands
        // at the path. The link row below works the same way.
        QTest::newRow("folder in its place") << "Blue/Ann.qvp" << "folder" << ""
                                             << "The file \"Ann.qvp\" couldn't be saved: a folder stands in its place.";
        QTest::newRow("link to nothing")
            << "Blue/Ann.qvp" << "link" << ""
            << "The file \"Ann.qvp\" couldn't be saved: a link to nothing stands in its place.";
        // The same error as in "access refused", but inside the network folder the advice is about
        // Access Privileges. The next row shows that a full disk reads the same in both places.
        QTest::newRow("network folder, access refused")
            << "Server/Pupils/Ann.qvp" << "network" << systemText(EACCES)
            << "The file \"Ann.qvp\" couldn't be saved. Make sure Access Privileges are set correctly for the "
               "folder \"Pupils\".";
        QTest::newRow("network folder, disk full") << "Server/Pupils/Ann.qvp" << "network" << systemText(ENOSPC)
                                                   << "The file \"Ann.qvp\" couldn't be saved: the disk is full.";
    }
    void message()
    {
        QFETCH(QString, file);
        QFETCH(QString, situation);
        QFETCH(QString, error);
        QFETCH(QString, message);
        const QString path = dir.path() + "/" + file;
        // The situation is set up at the very path that is to be saved, before SaveFailure is
        // asked. An empty situation leaves the path free.
        if (situation == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (situation == "link")
            QVERIFY(QFile::link(dir.path() + "/nowhere/x", path));
        else if (situation == "network") {
            // The file counts as being on the network because NetworkFolder is a parent of its
            // path, so both settings are needed.
            Module1::NetworkActive = true;
            Module1::NetworkFolder = dir.path() + "/Server";
        }
        error.replace("<path>", path);
        const QString said = SaveFailure::message(path, error);
        QCOMPARE(said, message);
        // Matters most for the row whose error text carries the whole path: nothing of it may
        // reach the user.
        QVERIFY2(!said.contains(dir.path()), qPrintable(said));
        // The sentence after "… couldn't be saved." is the same cause, capitalised.
        const QString reason = SaveFailure::reason(path, error);
        // The first letter is skipped because only its case differs: "The disk is full." and "the
        // disk is full." share "he disk is full.", and the message must end with that.
        QVERIFY2(said.endsWith(reason.mid(1)), qPrintable(reason));
        QVERIFY(reason.at(0).isUpper());
    }
};

QV_TEST_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
