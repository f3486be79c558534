// A decision put off until the program has handled what the X server sent it before: the events
// another client had the server send it are all handled when the call comes, also when none of
// them had been read yet; a call whose context is gone is dropped, and the calls after it still
// come, in order.
#include "platform/windowstack.h"
#include "testenv.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace
{
// Counts the client messages of one type that reach the program.
class Messages : public QAbstractNativeEventFilter
{
public:
    explicit Messages(xcb_atom_t type) : m_type(type) { qApp->installNativeEventFilter(this); }
    ~Messages() override { qApp->removeNativeEventFilter(this); }
    int seen = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_CLIENT_MESSAGE
            && reinterpret_cast<const xcb_client_message_event_t *>(event)->type == m_type)
            ++seen;
        return false;
    }

private:
    xcb_atom_t m_type;
};

// Another client of the same display, as a window manager or another program is.
struct OtherClient {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~OtherClient() { xcb_disconnect(c); }

    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // Has the server send count messages to window, and waits until it has.
    void send(xcb_window_t window, xcb_atom_t type, int count)
    {
        for (int i = 0; i < count; ++i) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = type;
            message.data.data32[0] = uint32_t(i);
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    }
};
} // namespace

class TestWmPendingInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_window.resize(200, 100);
        m_window.show();
        QVERIFY(TestEnv::waitExposed(&m_window));
        QVERIFY(!xcb_connection_has_error(m_other.c));
        m_type = m_other.atom("_QUORVEL_TEST_MESSAGE");
        QVERIFY(m_type != XCB_ATOM_NONE);
    }

    // The program stands still (no event handled) from the sending to the call.
    void handledBeforeTheCall_data()
    {
        QTest::addColumn<int>("messages");
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 200;
    }
    void handledBeforeTheCall()
    {
        QFETCH(int, messages);
        Messages counted(m_type);
        m_other.send(xcb_window_t(m_window.winId()), m_type, messages);
        QCOMPARE(counted.seen, 0);
        int seenAtCall = -1;
        QObject context;
        Platform::afterPendingInput(&context, [&] { seenAtCall = counted.seen; });
        QVERIFY(TestEnv::waitFor([&] { return seenAtCall >= 0; }, TestEnv::WindowWaitMs));
        QCOMPARE(seenAtCall, messages);
    }

    void goneContextDropped()
    {
        QStringList called;
        auto gone = std::make_unique<QObject>();
        QObject kept;
        Platform::afterPendingInput(gone.get(), [&] { called << QStringLiteral("gone"); });
        Platform::afterPendingInput(&kept, [&] { called << QStringLiteral("first"); });
        Platform::afterPendingInput(&kept, [&] { called << QStringLiteral("second"); });
        gone.reset();
        QVERIFY(TestEnv::waitFor([&] { return called.size() >= 2; }, TestEnv::WindowWaitMs));
        QTest::qWait(200);
        QCOMPARE(called, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    }

private:
    QWidget m_window;
    OtherClient m_other;
    xcb_atom_t m_type = XCB_ATOM_NONE;
};

QV_TEST_MAIN_WM(TestWmPendingInput)
#include "tst_wm_pendinginput.moc"
