#include "settings/networkfolder.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "mainwindow/mainwindow.h"
#include "settings/settingsform.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace
{
QPointer<CreateNetInfo> &infoInstance()
{
    static QPointer<CreateNetInfo> window;
    return window;
}

QPointer<NetMoveModal> &moveInstance()
{
    static QPointer<NetMoveModal> window;
    return window;
}

// Both windows stand 40 points below the main window's top edge, centred over it.
void placeBelowMainWindowTop(QWidget *window)
{
    WindowPlace::belowOwnerTop(window, WindowPlace::mainWindow(), 40);
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Anything that stops the run half-way: the error notice, and what was moved stays moved.
struct SetupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool itemExists(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

bool sameFileBytes(const QString &a, const QString &b)
{
    QFile left(a);
    QFile right(b);
    if (left.size() != right.size() || !left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    while (!left.atEnd()) {
        const QByteArray chunk = left.read(1 << 16);
        if (chunk.isEmpty() || right.read(chunk.size()) != chunk)
            return false;
    }
    return right.atEnd();
}

QString linkText(const QString &path)
{
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(path.toStdString(), ec);
    return ec ? QString() : QString::fromStdString(target.string());
}

// The folder chosen in the standard folder dialog; empty when it was cancelled.
QString chooseFolder()
{
    QFileDialog dialog;
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Fibers::execModal(&dialog) != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

void setStatus(const QString &text)
{
    NetMoveModal::shared()->StaticText1->setText(text);
}

// Ends the run with a beep and the message; the message box stays up on its own.
void refuse(const QString &text)
{
    SettingsUi::hooks().notice(text);
    NetMoveModal::closeShared();
}

// What the last run moved, in order: where each folder was and where it went.
QList<QPair<QString, QString>> &movedFolders()
{
    static QList<QPair<QString, QString>> moved;
    return moved;
}

void moveFolder(const QString &source, const QString &destination, const QString &status)
{
    setStatus(status);
    if (!NetworkSetup::moveItem(source, destination))
        throw SetupFailure("copy incomplete");
    movedFolders().append({source, destination});
}

// Puts every moved folder back where it was, each copy checked whole before the moved one goes.
// False when any of them could not go back; what could not stays where it was moved to.
bool moveBack()
{
    bool whole = true;
    auto &moved = movedFolders();
    while (!moved.isEmpty()) {
        const auto [source, destination] = moved.takeLast();
        if (!NetworkSetup::moveItem(destination, source))
            whole = false;
    }
    return whole;
}
} // namespace

// ---- The information window ----

CreateNetInfo *CreateNetInfo::shared()
{
    if (!infoInstance()) {
        infoInstance() = new CreateNetInfo();
        infoInstance()->show();
        infoInstance()->Event_Open();
    }
    return infoInstance();
}

bool CreateNetInfo::exists()
{
    return !infoInstance().isNull();
}

CreateNetInfo::CreateNetInfo()
{
    setObjectName(QStringLiteral("CreateNetInfo"));
    setWindowTitle(QStringLiteral("Create Network Folder"));
    setFixedSize(370, 175);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
}

CreateNetInfo::~CreateNetInfo() = default;

void CreateNetInfo::CreateControls()
{
    FormFont::setFormFont(this);
    StaticText1 = new FitLabel(introductionText(), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(15, 13, 341, 120);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = StaticText1->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    StaticText1->setPalette(pal);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(288, 142, 69, 20);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &CreateNetInfo::PushButton1_Action);
}

void CreateNetInfo::Event_Open()
{
    placeBelowMainWindowTop(this);
}

QString CreateNetInfo::introductionText()
{
    return QStringLiteral(
               "This creates a folder called \"Quorvel Network\" and moves all the data to it. Before "
               "creating a network folder, make sure you have the file server volume mounted using the same "
               "sharepoint as your users will see and that the folder you will be using has full read and "
               "write access for this user and all users that will be using Quorvel.") +
           QStringLiteral("\n\n") +
           QStringLiteral("In the next dialog, choose the location on the file server in which you want to "
                          "place \"Quorvel Network\".");
}

QString CreateNetInfo::resultText()
{
    // The support folder by its real place, as the file manager and the help page show it.
    QString support = QDir::cleanPath(DataFolders::supportFolderPath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (support.startsWith(home + u'/'))
        support = QStringLiteral("~") + support.mid(home.size());
    return QStringLiteral("The \"Quorvel Network\" folder was successfully created. For other computers to use "
                          "this, copy the \"Quorvel\" folder (") +
           support +
           QStringLiteral(") to your other computers. A network link will now be created.") +
           QStringLiteral("\n\n") +
           QStringLiteral("To work with the local data again, remove the \"Quorvel Network\" link "
                          "from the \"Quorvel\" folder and move the \"Tests\", \"Pupils\" and \"Audio\" folders "
                          "back into it.");
}

void CreateNetInfo::PushButton1_Action()
{
    using namespace Module1;
    if (StaticText1->text().left(3).compare(QLatin1String("The"), Qt::CaseInsensitive) == 0) {
        const QString problem = MakeAliasX({nf, QVPrefsFolder()});
        const QString reached = DataFolders::followNetworkLink();
        if (!problem.isEmpty() || reached.isEmpty() || reached != QFileInfo(nf).canonicalFilePath()) {
            // Without the link the next launch would not find the data: it goes back where it was.
            const bool back = moveBack();
            if (back)
                QDir().rmdir(nf); // only when nothing is left in it
            SettingsUi::hooks().notice(
                QStringLiteral("The \"Quorvel Network\" link could not be made in the folder ") +
                quoted(QVPrefsFolder()) + QStringLiteral(", so network mode stays off. ") +
                (back ? QStringLiteral("The data was moved back to where it was.")
                      : QStringLiteral("Not all of the data could be moved back; what is left is in ") +
                            quoted(nf) + u'.'));
        } else {
            movedFolders().clear();
            NetworkActive = true;
            NetworkFolder = nf;
            if (!SavePreferences())
                SettingsForm::reportSaveFailure();
            // The whole configuration again, the shared preferences included.
            PrefsRead = false;
            CheckRegistration();
        }
    }
    accept();
}

// ---- The progress window ----

ChasingArrows::ChasingArrows(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ChasingArrows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.drawArc(r, -m_angle * 16, 120 * 16);
    p.drawArc(r, (180 - m_angle) * 16, 120 * 16);
}

void ChasingArrows::showEvent(QShowEvent *)
{
    m_timer->start();
}

void ChasingArrows::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

NetMoveModal *NetMoveModal::shared()
{
    if (!moveInstance()) {
        moveInstance() = new NetMoveModal();
        moveInstance()->show();
        moveInstance()->Event_Open();
    }
    return moveInstance();
}

bool NetMoveModal::exists()
{
    return !moveInstance().isNull();
}

void NetMoveModal::closeShared()
{
    if (moveInstance())
        moveInstance()->close();
}

NetMoveModal::NetMoveModal()
{
    setObjectName(QStringLiteral("NetMoveModal"));
    setWindowTitle(QStringLiteral("Creating Network Folder"));
    setFixedSize(307, 64);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    CreateControls();
}

NetMoveModal::~NetMoveModal() = default;

void NetMoveModal::CreateControls()
{
    FormFont::setFormFont(this);
    ChasingArrows1 = new ChasingArrows(this);
    ChasingArrows1->setObjectName(QStringLiteral("ChasingArrows1"));
    ChasingArrows1->setGeometry(19, 18, 16, 16);
    StaticText1 = new FitLabel(this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(60, 18, 230, 21);
}

void NetMoveModal::Event_Open()
{
    placeBelowMainWindowTop(this);
}

// ---- The thread ----

NetworkFolderThread::NetworkFolderThread(QObject *parent) : CoopThread(parent) {}

NetworkFolderThread::~NetworkFolderThread() = default;

void NetworkFolderThread::Event_Run()
{
    using namespace Module1;
    movedFolders().clear();
    try {
        MainWindow::shared()->UnloadMethod();
        const QString chosen = chooseFolder();
        const QString program = DataFolders::supportFolderPath();
        if (chosen.isEmpty()) {
            nf.clear();
            return;
        }
        nf = chosen;
        setStatus(QStringLiteral("Creating folder."));

        const QString chosenPath = QFileInfo(chosen).canonicalFilePath();
        if (chosenPath.isEmpty())
            throw SetupFailure("chosen folder gone");
        nf = chosenPath + u'/' + DataFolders::kNetworkName;
        if (itemExists(QFileInfo(nf))) {
            refuse(
                QStringLiteral("The \"Quorvel Network\" folder already exists in this location. Remove this "
                               "folder or choose a different location."));
            return;
        }
        const QString programPath = QFileInfo(program).canonicalFilePath();
        if (NetworkSetup::isInsideSupportFolder(nf, programPath.isEmpty() ? program : programPath)) {
            refuse(
                QStringLiteral("The \"Quorvel Network\" folder cannot be created in the Quorvel folder. Try "
                               "again using a different location."));
            return;
        }
        // The link is made in the support folder at the end; when something else holds its place,
        // nothing is moved, so the data never ends up where this computer cannot reach it.
        const QFileInfo linkPlace(DataFolders::networkLinkPath());
        if ((itemExists(linkPlace) && !linkPlace.isSymLink()) || !QFileInfo(QVPrefsFolder()).isWritable()) {
            refuse(QStringLiteral("The \"Quorvel Network\" link cannot be made in the folder ") +
                   quoted(QVPrefsFolder()) +
                   QStringLiteral(". Make sure that folder can be written and holds no other item named "
                                  "\"Quorvel Network\"."));
            return;
        }

        if (!QDir().mkdir(nf))
            throw SetupFailure("cannot create the network folder");

        moveFolder(NetActiveFol(true), nf + u'/' + DataFolders::kPupils, QStringLiteral("Moving Pupils."));
        moveFolder(NetActiveFol(false), nf + u'/' + DataFolders::kTests, QStringLiteral("Moving Tests."));
        const QString audio = program + u'/' + DataFolders::kAudio;
        QDir().mkpath(audio);
        moveFolder(audio, nf + u'/' + DataFolders::kAudio, QStringLiteral("Moving Audio."));

        const QString oldLink = DataFolders::networkLinkPath();
        if (QFileInfo(oldLink).isSymLink() && !QFile::remove(oldLink))
            throw SetupFailure("old link stays");

        NetMoveModal::closeShared();
        CreateNetInfo *info = CreateNetInfo::shared();
        info->StaticText1->setText(CreateNetInfo::resultText());
        info->show();
    } catch (const std::exception &) {
        SettingsUi::hooks().notice(QStringLiteral("There was an error creating the network folder."));
        NetMoveModal::closeShared();
    }
}

// ---- Folder helpers ----

bool NetworkSetup::isInsideSupportFolder(const QString &folder, const QString &supportFolder)
{
    // With a separator after both, "Quorvel2" is not taken for "Quorvel".
    return (folder + u'/').contains(supportFolder + u'/', Qt::CaseInsensitive);
}

bool NetworkSetup::sameTree(const QString &source, const QString &destination)
{
    const QFileInfo from(source);
    const QFileInfo to(destination);
    if (from.isSymLink())
        return to.isSymLink() && linkText(source) == linkText(destination);
    if (to.isSymLink())
        return false;
    if (from.isDir()) {
        if (!to.isDir())
            return false;
        const QStringList entries = QDir(source).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &name : entries) {
            const QString item = source + u'/' + name;
            const QFileInfo info(item);
            if (!info.isDir() && !info.isSymLink() &&
                name.compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
                continue; // never copied
            if (!sameTree(item, destination + u'/' + name))
                return false;
        }
        return true;
    }
    if (!from.exists())
        return false;
    return to.isFile() && sameFileBytes(source, destination);
}

bool NetworkSetup::moveItem(const QString &source, const QString &destination)
{
    Module1::CopyAnything(source, destination);
    if (!sameTree(source, destination))
        return false;
    Module1::DeleteAnything(source);
    return true;
}
