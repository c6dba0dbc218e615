// The socket layer driven by GLib's main loop: a socket that is ready is handed over in the turn
// of the loop that saw it, a handler's nested loop goes on with the sockets, a read still owed
// never spins the loop, and after stop() nothing more is handed over.
#include "frontends/gtk/glib_socket_loop.h"
#include "loopback_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Seen {
    SocketEventKind kind;
    SocketHandle socket;
    int depth; // how many nested loops were running when it was handed over
};

class Watcher final : public SocketWatcher {
  public:
    void onSocketEvent(const SocketEvent& event) override {
        seen.push_back({event.kind, event.socket, depth});
        if (onEvent) {
            onEvent(event);
        }
    }
    std::vector<Seen> seen;
    std::function<void(const SocketEvent&)> onEvent;
    int depth = 0;
};

// Turns of the default context until the watcher has seen the count of events or a second has
// gone; returns how many turns it took.
int turnsUntilSeen(const Watcher& watcher, std::size_t count) {
    int turns = 0;
    const long long deadline = monotonicMs() + 1000;
    while (watcher.seen.size() < count && monotonicMs() < deadline) {
        g_main_context_iteration(nullptr, FALSE) ? ++turns : (g_usleep(1000), 0);
    }
    return turns;
}

// Turns that found something to do within the time, without waiting in between.
int busyTurnsWithin(int milliseconds) {
    int busy = 0;
    const long long deadline = monotonicMs() + milliseconds;
    while (monotonicMs() < deadline) {
        if (g_main_context_iteration(nullptr, FALSE)) {
            ++busy;
        } else {
            g_usleep(1000);
        }
    }
    return busy;
}

class GlibSocketLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listener = sockets.open(AddressFamily::IPv4);
        ASSERT_EQ(sockets.watch(listener, SocketSide::Server, &watcher), 0);
        ASSERT_EQ(sockets.bindLoopbackAddress(listener, 0), 0);
        ASSERT_EQ(sockets.listen(listener, 5), 0);
        peer = rawConnect(sockets.localPort(listener));
        ASSERT_EQ(turnsUntilSeen(watcher, 1), 1) << "the Accept in the turn that saw it";
        accepted = sockets.accept(listener);
        ASSERT_NE(accepted, INVALID_SOCKET);
        turnsUntilSeen(watcher, 2); // the accepted socket's Write
        watcher.seen.clear();
    }
    void TearDown() override {
        sockets.close(accepted);
        sockets.close(listener);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    PosixSockets sockets;
    GlibSocketLoop loop{sockets};
    Watcher watcher;
    SocketHandle listener = INVALID_SOCKET;
    SocketHandle accepted = INVALID_SOCKET;
    RawSocket peer;
};

TEST_F(GlibSocketLoopTest, DataIsHandedOverInTheTurnThatSawItAndAnOwedReadNeverSpins) {
    watcher.onEvent = [&](const SocketEvent& event) {
        if (event.kind == SocketEventKind::Read) {
            char bytes[16];
            sockets.receive(accepted, bytes, sizeof bytes);
        }
    };
    for (int message = 0; message < 3; ++message) {
        SCOPED_TRACE(message);
        rawSend(peer, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_TRUE(waitReadable(static_cast<int>(accepted & 0xFFFFFFFF), 1000));
        EXPECT_EQ(turnsUntilSeen(watcher, message + 1u), 1);
        EXPECT_EQ(watcher.seen.back().kind, SocketEventKind::Read);
    }
    EXPECT_EQ(busyTurnsWithin(50), 0) << "read data leaves nothing to do";

    // A Read the handler does not take is owed until the next receive, without waking the loop.
    watcher.onEvent = nullptr;
    rawSend(peer, Bytes{9});
    EXPECT_EQ(turnsUntilSeen(watcher, 4), 1);
    EXPECT_EQ(busyTurnsWithin(50), 0) << "unread data does not spin the loop";
    EXPECT_EQ(watcher.seen.size(), 4u);
    char byte = 0;
    EXPECT_EQ(sockets.receive(accepted, &byte, 1), 1);

    // The peer's close comes after the data before it, once.
    rawSend(peer, Bytes{7});
    peer.close();
    turnsUntilSeen(watcher, 5);
    ASSERT_EQ(watcher.seen.size(), 5u);
    EXPECT_EQ(watcher.seen[4].kind, SocketEventKind::Read);
    EXPECT_EQ(sockets.receive(accepted, &byte, 1), 1);
    turnsUntilSeen(watcher, 6);
    ASSERT_EQ(watcher.seen.size(), 6u);
    EXPECT_EQ(watcher.seen[5].kind, SocketEventKind::Close);
    EXPECT_EQ(busyTurnsWithin(50), 0);
    EXPECT_EQ(watcher.seen.size(), 6u);
}

// A handler that opens a box runs a nested loop until it closes: the events already posted and
// the sockets' new ones are handed over inside it, in order.
TEST_F(GlibSocketLoopTest, AHandlersNestedLoopGoesOnWithTheSockets) {
    struct Later {
        RawSocket* first;
        RawSocket second;
        std::uint16_t port;
    } later{&peer, RawSocket(), sockets.localPort(listener)};
    bool boxOpen = false;
    watcher.onEvent = [&](const SocketEvent& event) {
        if (event.kind != SocketEventKind::Read) {
            return;
        }
        char bytes[16];
        sockets.receive(event.socket, bytes, sizeof bytes);
        if (!boxOpen) {
            boxOpen = true;
            ++watcher.depth;
            const long long deadline = monotonicMs() + 1000;
            while (watcher.seen.size() < 3 && monotonicMs() < deadline) {
                if (!g_main_context_iteration(nullptr, FALSE)) {
                    g_usleep(1000);
                }
            }
            --watcher.depth;
        }
    };
    rawSend(peer, Bytes{1});
    // Inside the box: a second client comes, then more data from the first.
    g_timeout_add(
        50,
        [](gpointer data) {
            auto& later = *static_cast<Later*>(data);
            later.second = rawConnect(later.port);
            g_usleep(20000);
            rawSend(*later.first, Bytes{2});
            return G_SOURCE_REMOVE;
        },
        &later);
    turnsUntilSeen(watcher, 3);
    ASSERT_EQ(watcher.seen.size(), 3u);
    EXPECT_EQ(watcher.seen[0].kind, SocketEventKind::Read);
    EXPECT_EQ(watcher.seen[0].depth, 0);
    EXPECT_EQ(watcher.seen[1].kind, SocketEventKind::Accept);
    EXPECT_EQ(watcher.seen[1].depth, 1);
    EXPECT_EQ(watcher.seen[2].kind, SocketEventKind::Read);
    EXPECT_EQ(watcher.seen[2].depth, 1);
    EXPECT_EQ(watcher.seen[2].socket, accepted);
}

TEST_F(GlibSocketLoopTest, AfterStopNothingIsHandedOver) {
    rawSend(peer, Bytes{1});
    ASSERT_TRUE(waitReadable(static_cast<int>(accepted & 0xFFFFFFFF), 1000));
    loop.stop();
    EXPECT_EQ(busyTurnsWithin(50), 0);
    EXPECT_TRUE(watcher.seen.empty());
}

} // namespace
