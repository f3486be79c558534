#include "settings/networkfolder.h"
#include "shell/windowplace.h"
#include "shell/formfont.h"

#include "mainwindow/mainwindow.h"
#include "platform/textfile.h"
#include "settings/settingsform.h"
#include "shell/datafolders.h"
#include "shell/install.h"
#include "shell/module1.h"
#include "shell/preferencesfile.h"
#include "shell/startupconfig.h"
#include "shell/waitguard.h"
#include "platform/textfile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <QScopeGuard>

#include <filesystem>
#include <optional>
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

// Set only by closeShared(): the run is done with its window.
bool g_moveWindowMayClose = false;

bool g_runInProgress = false;

std::function<void(const QString &)> &beforeMoveHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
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
    // Without a parent Qt would centre it on the screen: it stands over the main window, whose
    // command it is.
    WindowPlace::centredOver(&dialog, WindowPlace::mainWindow());
    if (Fibers::execModal(&dialog) != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

void setStatus(const QString &text)
{
    NetMoveModal::shared()->StaticText1->setText(text);
}

// Ends the run with a beep and the message, modal over the main window whose command it is; the
// run's progress window goes first, as nothing is under way any more while the message waits.
void refuse(const QString &text)
{
    NetMoveModal::closeShared();
    SettingsUi::hooks().failure(text, MainWindow::shared());
}

// ---- The record of a run ----

enum class FolderState { Waiting, Moving, Moved };

struct RunFolder {
    QString name;
    QString source;
    QString destination;
    FolderState state = FolderState::Waiting;
};

struct RunRecord {
    QString networkFolder;
    QString previousLink;
    bool undoing = false;
    QList<RunFolder> folders;
};

const QString kSetupRecordName = QStringLiteral("Quorvel Network Setup");

QString stateWord(FolderState state)
{
    switch (state) {
    case FolderState::Waiting:
        return QStringLiteral("Waiting");
    case FolderState::Moving:
        return QStringLiteral("Moving");
    case FolderState::Moved:
        break;
    }
    return QStringLiteral("Moved");
}

bool writeRecord(const RunRecord &record)
{
    QStringList lines{QStringLiteral("Network\t") + record.networkFolder,
                      QStringLiteral("Link\t") + record.previousLink,
                      QStringLiteral("Action\t") + (record.undoing ? QStringLiteral("Undo") : QStringLiteral("Create"))};
    for (const RunFolder &folder : record.folders) {
        lines << folder.name + u'\t' + stateWord(folder.state) << folder.name + QStringLiteral(" from\t") + folder.source
              << folder.name + QStringLiteral(" to\t") + folder.destination;
    }
    return TextFile::writeLines(NetworkSetup::recordPath(), lines, QStringLiteral("\n"));
}

// False when the record is not whole: every key once, the three folders in order, absolute paths.
bool readRecord(RunRecord *record)
{
    bool ok = false;
    const QStringList lines = TextFile::readLines(NetworkSetup::recordPath(), &ok);
    if (!ok)
        return false;
    QHash<QString, QString> values;
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0 || values.contains(line.left(tab)))
            return false;
        values.insert(line.left(tab), line.mid(tab + 1));
    }
    auto absolute = [](const QString &path) { return path.startsWith(u'/') && !path.contains(u"/../"); };
    record->networkFolder = values.value(QStringLiteral("Network"));
    record->previousLink = values.value(QStringLiteral("Link"));
    const QString action = values.value(QStringLiteral("Action"));
    if (!absolute(record->networkFolder) || (action != u"Create" && action != u"Undo") ||
        !values.contains(QStringLiteral("Link")))
        return false;
    record->undoing = action == u"Undo";
    record->folders.clear();
    for (const QString &name : {DataFolders::kPupils, DataFolders::kTests, DataFolders::kAudio}) {
        RunFolder folder;
        folder.name = name;
        folder.source = values.value(name + QStringLiteral(" from"));
        folder.destination = values.value(name + QStringLiteral(" to"));
        const QString state = values.value(name);
        if (state == u"Waiting")
            folder.state = FolderState::Waiting;
        else if (state == u"Moving")
            folder.state = FolderState::Moving;
        else if (state == u"Moved")
            folder.state = FolderState::Moved;
        else
            return false;
        if (!absolute(folder.source) || folder.destination != record->networkFolder + u'/' + name)
            return false;
        record->folders << folder;
    }
    return values.size() == 3 + 3 * record->folders.size();
}

void removeRecord()
{
    QFile::remove(NetworkSetup::recordPath());
}

// Where the whole copy of a folder is. Neither: it cannot be reached now.
enum class WholeAt { Source, Destination, Neither };

WholeAt wholeAt(const RunFolder &folder)
{
    if (folder.state == FolderState::Waiting)
        return WholeAt::Source;
    const bool atSource = itemExists(QFileInfo(folder.source));
    const bool atDestination = itemExists(QFileInfo(folder.destination));
    if (folder.state == FolderState::Moved)
        return atDestination ? WholeAt::Destination : WholeAt::Neither;
    // Under way. The source is deleted only once the copy holds all of it, and a copy only ever
    // adds what the source has: while the source holds anything the destination lacks, the
    // source is the whole one.
    if (!atDestination)
        return atSource ? WholeAt::Source : WholeAt::Neither;
    if (!atSource || NetworkSetup::sameTree(folder.source, folder.destination))
        return WholeAt::Destination;
    return WholeAt::Source;
}

// A copy cut off in the middle of a file leaves the file's temporary twin, never the file.
bool isUnfinishedCopy(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.fileName().startsWith(QLatin1String("qt_temp."));
}

// True when everything in part (unfinished copies aside) is also, the same, in whole.
bool heldBy(const QString &part, const QString &whole)
{
    const QFileInfo info(part);
    if (info.isDir() && !info.isSymLink()) {
        if (!QFileInfo(whole).isDir() || QFileInfo(whole).isSymLink())
            return false;
        const QStringList entries =
            QDir(part).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &name : entries) {
            const QString item = part + u'/' + name;
            if (!isUnfinishedCopy(item) && !heldBy(item, whole + u'/' + name))
                return false;
        }
        return true;
    }
    return NetworkSetup::sameTree(part, whole);
}

// The link leads to the network folder, checked by following it.
bool makeAndCheckLink(const QString &networkFolder)
{
    const QString problem = MakeAliasX({networkFolder, Module1::QVPrefsFolder()});
    const QString reached = DataFolders::followNetworkLink();
    return problem.isEmpty() && !reached.isEmpty() && reached == QFileInfo(networkFolder).canonicalFilePath();
}

// Takes the run back: every folder goes back where it was, each checked whole before its moved
// copy goes, then the run's link (the one before it comes back) and the network folder. True when
// everything is back; the record then goes too. leftover: the network folder when it stays.
bool undoRun(RunRecord &record, QString *leftover)
{
    record.undoing = true;
    writeRecord(record); // a later start goes on undoing
    bool whole = true;
    for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) {
        RunFolder &folder = *it;
        if (folder.state == FolderState::Waiting)
            continue;
        switch (wholeAt(folder)) {
        case WholeAt::Source:
            // What the cut-off copy made goes, once the source is seen to hold all of it.
            if (itemExists(QFileInfo(folder.destination))) {
                if (!heldBy(folder.destination, folder.source)) {
                    whole = false;
                    continue;
                }
                Module1::DeleteAnything(folder.destination);
            }
            break;
        case WholeAt::Destination:
            if (!NetworkSetup::moveItem(folder.destination, folder.source)) {
                whole = false;
                continue;
            }
            break;
        case WholeAt::Neither:
            whole = false;
            continue;
        }
        folder.state = FolderState::Waiting;
        writeRecord(record);
    }
    const QString link = DataFolders::networkLinkPath();
    const QString networkPath = QFileInfo(record.networkFolder).canonicalFilePath();
    if (QFileInfo(link).isSymLink() &&
        (linkText(link) == record.networkFolder ||
         (!networkPath.isEmpty() && QFileInfo(link).canonicalFilePath() == networkPath))) {
        QFile::remove(link);
        if (!record.previousLink.isEmpty()) {
            std::error_code ec;
            std::filesystem::create_directory_symlink(record.previousLink.toStdString(), link.toStdString(), ec);
        }
    }
    if (whole) {
        QDir().rmdir(record.networkFolder); // only when nothing else is in it
        removeRecord();
    }
    if (itemExists(QFileInfo(record.networkFolder)))
        *leftover = record.networkFolder;
    return whole;
}

// Finishes the run when every folder arrived whole: what is left of the sources goes, the link is
// made and checked, the record goes. False (nothing deleted) when a folder had not arrived whole
// or the link cannot be made.
bool finishRun(RunRecord &record)
{
    if (record.undoing)
        return false;
    for (const RunFolder &folder : record.folders) {
        if (wholeAt(folder) != WholeAt::Destination)
            return false;
    }
    if (!makeAndCheckLink(record.networkFolder))
        return false;
    for (RunFolder &folder : record.folders) {
        if (folder.state == FolderState::Moving && itemExists(QFileInfo(folder.source)))
            Module1::DeleteAnything(folder.source); // the destination was just found whole
        folder.state = FolderState::Moved;
        // The run may have been cut off before it opened the copies up to the other accounts.
        TextFile::settleTreeModes(folder.destination);
    }
    removeRecord();
    return true;
}

QString undoneText(const RunRecord &record, bool whole, const QString &leftover)
{
    if (!whole)
        return QStringLiteral("Not all of the data could be moved back; what is left is in ") +
               quoted(record.networkFolder) + u'.';
    // Where the folders were: usually all in one folder, named once.
    QStringList places;
    for (const RunFolder &folder : record.folders) {
        const QString place = quoted(QFileInfo(folder.source).absolutePath());
        if (!places.contains(place))
            places << place;
    }
    QString text = QStringLiteral("The data was moved back to where it was, in ") + places.join(QStringLiteral(", ")) +
                   u'.';
    if (!leftover.isEmpty())
        text += QStringLiteral(" The folder ") + quoted(leftover) +
                QStringLiteral(" holds other items and was left where it is.");
    return text;
}

// run: the record of this run alone, never one another run could touch.
void moveFolder(RunRecord &run, RunFolder &folder, const QString &status)
{
    setStatus(status);
    if (beforeMoveHook())
        beforeMoveHook()(folder.name);
    folder.state = FolderState::Moving;
    if (!writeRecord(run))
        throw SetupFailure("record not written");
    if (!NetworkSetup::moveItem(folder.source, folder.destination))
        throw SetupFailure("copy incomplete");
    folder.state = FolderState::Moved;
    writeRecord(run); // when it stays "Moving", the missing source tells the same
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
    // The run's result comes while it still holds its wait: the user's to read and close.
    WaitGuard::ownQuestion(this);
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

// The link was made by the run; the result only reports.
void CreateNetInfo::PushButton1_Action()
{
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
    if (!moveInstance())
        return;
    g_moveWindowMayClose = true;
    moveInstance()->close();
    g_moveWindowMayClose = false;
}

void NetMoveModal::done(int result)
{
    if (g_moveWindowMayClose)
        QDialog::done(result); // Escape does nothing
}

void NetMoveModal::closeEvent(QCloseEvent *event)
{
    if (!g_moveWindowMayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

NetMoveModal::NetMoveModal()
{
    setObjectName(QStringLiteral("NetMoveModal"));
    // The run's progress, shown while it holds its wait: the pointer stays busy over it.
    WaitGuard::ownWindow(this);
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

bool NetworkFolderThread::runInProgress()
{
    return g_runInProgress;
}

void NetworkFolderThread::Event_Run()
{
    using namespace Module1;
    if (g_runInProgress)
        return;
    g_runInProgress = true;
    // However the run ends (a kill at quit included), its window goes with it.
    const auto over = qScopeGuard([] {
        NetMoveModal::closeShared();
        g_runInProgress = false;
    });
    RunRecord run;
    bool started = false; // the record is written: from here a failure takes the run back
    // Held from the chosen folder on, also while a failed run is taken back.
    std::optional<WaitGuard> busy;
    try {
        MainWindow::shared()->UnloadMethod();
        const QString chosen = chooseFolder();
        const QString program = DataFolders::supportFolderPath();
        if (chosen.isEmpty()) {
            nf.clear();
            return;
        }
        nf = chosen;
        // From here on the run moves data: busy, and nothing that loads or changes a pupil or class.
        busy.emplace(QStringLiteral("Moving the data to the network folder…"));
        setStatus(QStringLiteral("Creating folder."));

        // A run cut off earlier that the last start could not finish or undo keeps its record:
        // its data must not be forgotten.
        RunRecord earlier;
        if (QFileInfo::exists(NetworkSetup::recordPath()) || QFileInfo(NetworkSetup::recordPath()).isSymLink()) {
            const bool readable = readRecord(&earlier);
            refuse(QStringLiteral("An earlier network setup was cut off and is not finished yet") +
                   (readable ? QStringLiteral("; its data is in ") + quoted(earlier.networkFolder) : QString()) +
                   QStringLiteral(". Make sure that folder can be reached and start Quorvel again, which "
                                  "finishes or undoes it."));
            return;
        }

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
        // The link is made in the support folder right after the moves; when something else holds
        // its place, nothing is moved, so the data never ends up where this computer cannot reach it.
        const QString linkRefusal =
            QStringLiteral("The \"Quorvel Network\" link cannot be made in the folder ") + quoted(QVPrefsFolder()) +
            QStringLiteral(". Make sure that folder can be written and holds no other item named "
                           "\"Quorvel Network\".");
        const QFileInfo linkPlace(DataFolders::networkLinkPath());
        if ((itemExists(linkPlace) && !linkPlace.isSymLink()) || !QFileInfo(QVPrefsFolder()).isWritable()) {
            refuse(linkRefusal);
            return;
        }

        // What goes where, written down before anything is made or moved.
        run.networkFolder = nf;
        run.previousLink = linkText(DataFolders::networkLinkPath());
        const QString audio = program + u'/' + DataFolders::kAudio;
        QDir().mkpath(audio);
        for (const auto &[name, source] : {std::pair{DataFolders::kPupils, NetActiveFol(true)},
                                           std::pair{DataFolders::kTests, NetActiveFol(false)},
                                           std::pair{DataFolders::kAudio, audio}})
            run.folders << RunFolder{name, source, nf + u'/' + name};
        if (!writeRecord(run)) {
            refuse(linkRefusal);
            return;
        }
        started = true;
        if (!QDir().mkdir(nf))
            throw SetupFailure("cannot create the network folder");

        moveFolder(run, run.folders[0], QStringLiteral("Moving Pupils."));
        moveFolder(run, run.folders[1], QStringLiteral("Moving Tests."));
        moveFolder(run, run.folders[2], QStringLiteral("Moving Audio."));

        // Without the link the next launch would not find the data: it goes back where it was.
        if (!makeAndCheckLink(nf)) {
            QString leftover;
            const bool back = undoRun(run, &leftover);
            refuse(QStringLiteral("The \"Quorvel Network\" link could not be made in the folder ") +
                   quoted(QVPrefsFolder()) + QStringLiteral(", so network mode stays off. ") +
                   undoneText(run, back, leftover));
            return;
        }
        removeRecord();
        NetworkActive = true;
        NetworkFolder = nf;
        // The data has moved: the progress window goes before anything more is said.
        NetMoveModal::closeShared();
        QString error;
        if (!SavePreferences(&error))
            SettingsForm::reportSaveFailure(QStringLiteral("Unable to save preferences."),
                                            PreferencesFile::savePath(), error, MainWindow::shared());
        // The whole configuration again, the shared preferences included.
        PrefsRead = false;
        CheckRegistration();

        CreateNetInfo *info = CreateNetInfo::shared();
        info->StaticText1->setText(CreateNetInfo::resultText());
        info->show();
    } catch (const std::exception &) {
        QString text = QStringLiteral("There was an error creating the network folder.");
        if (started) {
            QString leftover;
            if (!undoRun(run, &leftover))
                text += u' ' + undoneText(run, false, leftover);
        }
        refuse(text);
    }
}

// ---- Start-up: a run that was cut off ----

void NetworkSetup::setBeforeMoveForTests(std::function<void(const QString &folder)> hold)
{
    beforeMoveHook() = std::move(hold);
}

QString NetworkSetup::recordPath()
{
    return DataFolders::supportFolderPath() + u'/' + kSetupRecordName;
}

NetworkSetup::Recovery NetworkSetup::finishCutOffRun()
{
    const QString path = recordPath();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Recovery::None;
    auto &ui = SettingsUi::hooks();
    const QString lead = QStringLiteral("The network setup was cut off the last time Quorvel ran. ");
    RunRecord record;
    if (!readRecord(&record)) {
        ui.notice(lead + QStringLiteral("Its record ") + quoted(path) +
                  QStringLiteral(" cannot be read, so nothing was changed. Look for the data in the \"Quorvel\" "
                                 "folder and in the \"Quorvel Network\" folder on the server."));
        return Recovery::Unreadable;
    }
    bool anyMoved = false;
    for (RunFolder &folder : record.folders) {
        anyMoved = anyMoved || folder.state != FolderState::Waiting;
        // Gone from its source: only the destination is left, whatever appears at the source later.
        if (folder.state == FolderState::Moving && !itemExists(QFileInfo(folder.source)) &&
            itemExists(QFileInfo(folder.destination)))
            folder.state = FolderState::Moved;
    }
    if (anyMoved && !QFileInfo(record.networkFolder).isDir()) {
        ui.notice(lead + QStringLiteral("The data that was moved is in ") + quoted(record.networkFolder) +
                  QStringLiteral(", which cannot be reached now, so nothing was changed. Make sure the server "
                                 "volume is mounted and start Quorvel again."));
        return Recovery::Unreachable;
    }
    writeRecord(record);
    if (finishRun(record)) {
        ui.notice(lead + QStringLiteral("Every folder had been moved whole, so the setup was finished: the data "
                                        "is in ") +
                  quoted(record.networkFolder) + QStringLiteral(", the \"Quorvel Network\" link in ") +
                  quoted(QFileInfo(path).absolutePath()) + QStringLiteral(" leads to it, and network mode is on."));
        return Recovery::Finished;
    }
    QString leftover;
    const bool back = undoRun(record, &leftover);
    ui.notice(lead + QStringLiteral("It was undone and network mode is off. ") + undoneText(record, back, leftover) +
              (back ? QString() : QStringLiteral(" Quorvel tries again at the next start.")));
    return back ? Recovery::Undone : Recovery::Incomplete;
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
    // The copies kept the modes of where they came from: owner-only data must become shareable on
    // the server (and private again when it comes back).
    TextFile::settleTreeModes(destination);
    return true;
}
