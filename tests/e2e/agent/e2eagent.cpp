// A generic Qt plugin that the end-to-end test loads into the real program
// (QT_QPA_GENERIC_PLUGINS=qve2eagent). It listens on the local socket named by
// QV_E2E_SOCKET and answers one JSON request per line, so the test can work the windows
// through their object names as a person would: look, click, type, choose, take pictures.
//
// Actions that may open a modal dialog are queued and answered at once: the test then polls
// for what they brought about, and the agent never waits inside the program's own loops.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

namespace
{

// "Window" or "Window/Child": a visible window of that object name first, then any.
QWidget *findWidget(const QString &path)
{
    const QString top = path.section(u'/', 0, 0);
    const QString child = path.section(u'/', 1);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() != top)
            continue;
        if (!window || (w->isVisible() && !window->isVisible()))
            window = w;
    }
    if (!window || child.isEmpty())
        return window;
    return window->findChild<QWidget *>(child);
}

QAction *findAction(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        for (QAction *a : w->actions()) {
            if (a->objectName() == name)
                return a;
        }
    }
    for (QAction *a : qApp->findChildren<QAction *>(name))
        return a;
    return nullptr;
}

// Shows (as far as the program can tell) every menu that leads to the item, outermost first.
void openMenusOf(QAction *item)
{
    QList<QMenu *> chain;
    for (QAction *step = item; step;) {
        QMenu *menu = nullptr;
        for (QObject *o : step->associatedObjects()) {
            if ((menu = qobject_cast<QMenu *>(o)))
                break;
        }
        if (!menu || chain.contains(menu))
            break;
        chain.prepend(menu);
        step = menu->menuAction();
    }
    for (QMenu *menu : chain)
        Q_EMIT menu->aboutToShow();
}

QJsonObject describe(QWidget *w)
{
    QJsonObject o;
    o[QStringLiteral("name")] = w->objectName();
    o[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
    o[QStringLiteral("visible")] = w->isVisible();
    o[QStringLiteral("enabled")] = w->isEnabled();
    o[QStringLiteral("title")] = w->windowTitle();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        o[QStringLiteral("text")] = b->text();
        o[QStringLiteral("checked")] = b->isChecked();
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        o[QStringLiteral("text")] = l->text();
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        o[QStringLiteral("text")] = e->text();
        o[QStringLiteral("readOnly")] = e->isReadOnly();
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        o[QStringLiteral("text")] = c->currentText();
        o[QStringLiteral("index")] = c->currentIndex();
    } else if (auto *table = qobject_cast<QTableWidget *>(w)) {
        QJsonArray rows;
        for (int r = 0; r < table->rowCount(); ++r) {
            QJsonArray cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
            rows.append(cells);
        }
        o[QStringLiteral("rows")] = rows;
    } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
        o[QStringLiteral("index")] = bar->currentIndex();
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
        QJsonArray items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
        o[QStringLiteral("items")] = items;
        o[QStringLiteral("index")] = list->currentRow();
    }
    return o;
}

// Key events as the keyboard sends them, through every filter of the program.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, QString(c)));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, QString(c)));
    }
}

// The window system's id of a window, for the desktop's own tools (wmctrl, xdotool).
QJsonObject windowId(QWidget *w)
{
    if (!w->isWindow())
        throw QStringLiteral("not a window: ") + w->objectName();
    return {{QStringLiteral("id"), QStringLiteral("0x") + QString::number(w->winId(), 16)}};
}

// Where the keyboard goes: the active window and the widget with the focus.
QJsonObject keyboardFocus()
{
    QWidget *active = QApplication::activeWindow();
    QWidget *focus = QApplication::focusWidget();
    // An editor a view opens in place has no name of its own: its class and the names of
    // what holds it tell it apart.
    QJsonArray within;
    for (QWidget *w = focus ? focus->parentWidget() : nullptr; w; w = w->parentWidget())
        within.append(w->objectName());
    return {{QStringLiteral("active"), active ? active->objectName() : QString()},
            {QStringLiteral("focus"), focus ? focus->objectName() : QString()},
            {QStringLiteral("class"), focus ? QString::fromLatin1(focus->metaObject()->className()) : QString()},
            {QStringLiteral("within"), within},
            {QStringLiteral("popup"), QApplication::activePopupWidget()
                                          ? QString::fromLatin1(QApplication::activePopupWidget()->metaObject()->className())
                                          : QString()}};
}

class Agent : public QObject
{
public:
    explicit Agent(const QString &socketName) : QObject(nullptr)
    {
        // The socket is made once the event loop runs: the application is not yet built.
        QTimer::singleShot(0, this, [this, socketName] {
            m_server.setSocketOptions(QLocalServer::UserAccessOption);
            if (!m_server.listen(socketName))
                qWarning("e2e agent: cannot listen on %s", qPrintable(socketName));
        });
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QLocalSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_server.close(); });
    }

private:
    void serve(QLocalSocket *s)
    {
        while (s->canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(s->readLine()).object();
            QJsonObject reply;
            try {
                reply = handle(request);
            } catch (const QString &error) {
                reply[QStringLiteral("error")] = error;
            }
            s->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            s->flush();
        }
    }

    static QWidget *need(const QString &path)
    {
        QWidget *w = findWidget(path);
        if (!w)
            throw QStringLiteral("no widget ") + path;
        return w;
    }

    QJsonObject handle(const QJsonObject &r)
    {
        const QString cmd = r.value(QStringLiteral("cmd")).toString();
        const QString path = r.value(QStringLiteral("path")).toString();
        const QString text = r.value(QStringLiteral("text")).toString();
        QJsonObject out;
        if (cmd == u"windows") {
            QJsonArray list;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible())
                    list.append(describe(w));
            }
            out[QStringLiteral("windows")] = list;
            QWidget *modal = QApplication::activeModalWidget();
            out[QStringLiteral("modal")] = modal ? modal->objectName() : QString();
        } else if (cmd == u"get") {
            QWidget *w = findWidget(path);
            out = w ? describe(w) : QJsonObject{{QStringLiteral("missing"), true}};
        } else if (cmd == u"click") {
            QPointer<QAbstractButton> b = qobject_cast<QAbstractButton *>(need(path));
            if (!b)
                throw QStringLiteral("not a button: ") + path;
            if (!b->isEnabled() || !b->isVisible())
                throw QStringLiteral("button not enabled and visible: ") + path;
            QTimer::singleShot(0, qApp, [b] {
                if (b)
                    b->click();
            });
        } else if (cmd == u"trigger") {
            // As a menu item is picked: its menus open first, which works out what is enabled,
            // and only an enabled item can be chosen.
            QPointer<QAction> a = findAction(path);
            if (!a)
                throw QStringLiteral("no action ") + path;
            openMenusOf(a);
            if (!a->isEnabled())
                throw QStringLiteral("menu item not enabled: ") + path;
            QTimer::singleShot(0, qApp, [a] {
                if (a)
                    a->trigger();
            });
        } else if (cmd == u"type") {
            QWidget *w = need(path);
            w->setFocus(Qt::OtherFocusReason);
            typeText(w, text);
        } else if (cmd == u"key") {
            // One named key: "Return" or "Backspace".
            QWidget *w = need(path);
            const int key = text == u"Return" ? Qt::Key_Return : Qt::Key_Backspace;
            const QString t = key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\b");
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, t));
            QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, t));
        } else if (cmd == u"select") {
            // A row of a list by its text, as a click on it selects it.
            auto *list = qobject_cast<QListWidget *>(need(path));
            if (!list)
                throw QStringLiteral("not a list: ") + path;
            const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
            if (found.isEmpty())
                throw QStringLiteral("no row ") + text + QStringLiteral(" in ") + path;
            QPointer<QListWidget> l = list;
            const int row = list->row(found.first());
            QTimer::singleShot(0, qApp, [l, row] {
                if (l)
                    l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            });
        } else if (cmd == u"choose") {
            auto *combo = qobject_cast<QComboBox *>(need(path));
            if (!combo || combo->findText(text) < 0)
                throw QStringLiteral("no choice ") + text + QStringLiteral(" in ") + path;
            combo->setCurrentIndex(combo->findText(text));
        } else if (cmd == u"tab") {
            auto *tabs = qobject_cast<QTabWidget *>(need(path));
            if (!tabs)
                throw QStringLiteral("not a tab panel: ") + path;
            tabs->setCurrentIndex(r.value(QStringLiteral("index")).toInt());
        } else if (cmd == u"close") {
            QPointer<QWidget> w = need(path);
            QTimer::singleShot(0, qApp, [w] {
                if (w)
                    w->close();
            });
        } else if (cmd == u"grab") {
            QWidget *w = need(path);
            if (!w->grab().save(text, "PNG"))
                throw QStringLiteral("cannot save ") + text;
        } else if (cmd == u"transcript") {
            // What the program has said so far: the speech engine's own record.
            QObject *engine =
                qApp->findChild<QObject *>(QStringLiteral("SpeechEngine"), Qt::FindDirectChildrenOnly);
            if (!engine)
                throw QStringLiteral("no speech engine");
            out[QStringLiteral("sentences")] =
                QJsonArray::fromStringList(engine->property("transcript").toStringList());
            // Busy also while sentences wait in the queue: between two of them the engine is idle.
            const QObject *queue =
                qApp->findChild<QObject *>(QStringLiteral("SpeechQueue"), Qt::FindDirectChildrenOnly);
            out[QStringLiteral("busy")] =
                engine->property("busy").toBool() || (queue && queue->property("pending").toBool());
        } else if (cmd == u"winid") {
            out = windowId(need(path));
        } else if (cmd == u"focus") {
            out = keyboardFocus();
        } else if (!handleDialogCommands(cmd, r, out)) {
            throw QStringLiteral("unknown command ") + cmd;
        }
        out[QStringLiteral("ok")] = true;
        return out;
    }

    // Commands for the standard dialogs (file, print) whose parts have no names of ours, for
    // lists that take several rows, bare tab bars and pop-up menus picked as a person does.
    static bool handleDialogCommands(const QString &cmd, const QJsonObject &r, QJsonObject &out)
    {
        const QString path = r.value(QStringLiteral("path")).toString();
        const QString text = r.value(QStringLiteral("text")).toString();
        if (cmd == u"adopt") {
            // Names the open dialog of a Qt class (the modal one first) so that the other
            // commands can reach it and its parts by name.
            const QByteArray cls = r.value(QStringLiteral("class")).toString().toLatin1();
            QWidget *found = nullptr;
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->inherits(cls.constData()))
                found = modal;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!found && w->isVisible() && w->inherits(cls.constData()))
                    found = w;
            }
            if (!found)
                throw QStringLiteral("no open ") + QString::fromLatin1(cls);
            found->setObjectName(text);
            out[QStringLiteral("title")] = found->windowTitle();
        } else if (cmd == u"selectRows") {
            // Rows of a list by their texts, as Shift- and Ctrl-clicks select them.
            auto *list = qobject_cast<QListWidget *>(need(path));
            if (!list)
                throw QStringLiteral("not a list: ") + path;
            QList<int> rows;
            for (const QJsonValue &v : r.value(QStringLiteral("rows")).toArray()) {
                const QList<QListWidgetItem *> found = list->findItems(v.toString(), Qt::MatchExactly);
                if (found.isEmpty())
                    throw QStringLiteral("no row ") + v.toString() + QStringLiteral(" in ") + path;
                rows << list->row(found.first());
            }
            QPointer<QListWidget> l = list;
            QTimer::singleShot(0, qApp, [l, rows] {
                if (!l)
                    return;
                bool first = true;
                for (int row : rows) {
                    l->setCurrentRow(row, first ? QItemSelectionModel::ClearAndSelect
                                                : QItemSelectionModel::Select);
                    first = false;
                }
            });
        } else if (cmd == u"retype" || cmd == u"focusKey") {
            // "retype": the field's text selected and typed over, as a person does; without a
            // path, the field that holds the keyboard focus (an editor the program opened).
            QWidget *w = path.isEmpty() ? QApplication::focusWidget() : need(path);
            if (!w)
                throw QStringLiteral("nothing has the focus");
            out[QStringLiteral("class")] = QString::fromLatin1(w->metaObject()->className());
            if (cmd == u"retype") {
                w->setFocus(Qt::OtherFocusReason);
                if (auto *line = qobject_cast<QLineEdit *>(w))
                    line->selectAll();
                typeText(w, text);
            } else {
                const int key = text == u"Return" ? Qt::Key_Return : Qt::Key_Escape;
                const QString t = key == Qt::Key_Return ? QStringLiteral("\r") : QString(QChar(27));
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, t));
                QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, t));
            }
        } else if (cmd == u"clickText") {
            // A button of the window by its caption (mnemonic marks ignored).
            QWidget *w = need(path);
            QPointer<QAbstractButton> button;
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if (b->isVisible() && QString(b->text()).remove(u'&') == text)
                    button = b;
            }
            if (!button)
                throw QStringLiteral("no button ") + text + QStringLiteral(" in ") + path;
            if (!button->isEnabled())
                throw QStringLiteral("button not enabled: ") + text;
            QTimer::singleShot(0, qApp, [button] {
                if (button)
                    button->click();
            });
        } else if (cmd == u"pick") {
            // A choice of a pop-up menu as a person makes it: the index changes and "activated"
            // comes, which the program may listen to alone.
            QPointer<QComboBox> combo = qobject_cast<QComboBox *>(need(path));
            if (!combo || combo->findText(text) < 0)
                throw QStringLiteral("no choice ") + text + QStringLiteral(" in ") + path;
            const int index = combo->findText(text);
            QTimer::singleShot(0, qApp, [combo, index] {
                if (!combo)
                    return;
                combo->setCurrentIndex(index);
                Q_EMIT combo->activated(index);
            });
        } else if (cmd == u"tabBar") {
            // A tab of a bare tab bar (a panel of the program's own), as a click on it.
            QPointer<QTabBar> bar = qobject_cast<QTabBar *>(need(path));
            if (!bar)
                throw QStringLiteral("not a tab bar: ") + path;
            const int index = r.value(QStringLiteral("index")).toInt();
            QTimer::singleShot(0, qApp, [bar, index] {
                if (bar)
                    bar->setCurrentIndex(index);
            });
        } else {
            return false;
        }
        return true;
    }

    QLocalServer m_server;
};

} // namespace

class E2EAgentPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "e2eagent.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("qve2eagent"), Qt::CaseInsensitive) != 0)
            return nullptr;
        const QString socket = qEnvironmentVariable("QV_E2E_SOCKET");
        if (socket.isEmpty())
            return nullptr;
        return new Agent(socket);
    }
};

#include "e2eagent.moc"
