// The Windows program's socket messages in the game's terms: a notification's decoding, what each
// side is watched for, and the delivery to the watcher of each socket, with the drain that keeps
// a closed or unwatched socket's queued notifications from the socket that takes its handle.
#include "frontends/win32/select_events.h"
#include "frontends/win32/socket_watchers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Windows' WM_TIMER, a message of the main window that is none of the sockets'.
const unsigned TimerMessage = 0x0113;

std::intptr_t notification(int event, int error = 0) {
    return static_cast<std::intptr_t>(error) << 16 | event;
}

struct RecordingWatcher final : SocketWatcher {
    std::vector<SocketEvent> heard;
    std::function<void(const SocketEvent&)> then;

    void onSocketEvent(const SocketEvent& event) override {
        heard.push_back(event);
        if (then) {
            then(event);
        }
    }
};

TEST(Win32SocketMessages, ANotificationIsItsSidesEventWithItsErrorCode) {
    const struct {
        unsigned message;
        std::intptr_t lParam;
        SocketEvent event;
    } cases[] = {
        {ServerSocketMessage,
         notification(FD_READ),
         {SocketSide::Server, 7, SocketEventKind::Read, 0}},
        {ServerSocketMessage,
         notification(FD_WRITE),
         {SocketSide::Server, 7, SocketEventKind::Write, 0}},
        {ServerSocketMessage,
         notification(FD_ACCEPT),
         {SocketSide::Server, 7, SocketEventKind::Accept, 0}},
        {ServerSocketMessage,
         notification(FD_CLOSE, 10054),
         {SocketSide::Server, 7, SocketEventKind::Close, 10054}},
        {ClientSocketMessage,
         notification(FD_CONNECT),
         {SocketSide::Client, 7, SocketEventKind::Connect, 0}},
        {ClientSocketMessage,
         notification(FD_CONNECT, 10061),
         {SocketSide::Client, 7, SocketEventKind::Connect, 10061}},
        {ClientSocketMessage,
         notification(FD_CLOSE),
         {SocketSide::Client, 7, SocketEventKind::Close, 0}},
        {ClientSocketMessage,
         notification(FD_READ),
         {SocketSide::Client, 7, SocketEventKind::Read, 0}},
        // Out-of-band data (0x04), which no side is watched for, and two events in one word.
        {ClientSocketMessage,
         notification(0x04),
         {SocketSide::Client, 7, SocketEventKind::Other, 0}},
        {ServerSocketMessage,
         notification(FD_READ | FD_WRITE),
         {SocketSide::Server, 7, SocketEventKind::Other, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(socketEventOf(c.message, 7, c.lParam), c.event)
            << std::hex << c.message << " " << c.lParam;
    }
}

TEST(Win32SocketMessages, EachSideIsWatchedForItsOwnEventsOnItsOwnMessage) {
    SideWatch server = sideWatchOf(SocketSide::Server);
    EXPECT_EQ(server.message, 0x0401u); // WM_USER + 1
    EXPECT_EQ(server.events, FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE);
    SideWatch client = sideWatchOf(SocketSide::Client);
    EXPECT_EQ(client.message, 0x0402u); // WM_USER + 2
    EXPECT_EQ(client.events, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    EXPECT_EQ(ForgottenSocketMessage, 0x0403u); // WM_USER + 3
}

class Win32SocketWatchers : public ::testing::Test {
  protected:
    bool read(SocketHandle socket) {
        return watchers.deliver(ServerSocketMessage, socket, notification(FD_READ));
    }
    bool mark(SocketHandle socket) { return watchers.deliver(ForgottenSocketMessage, socket, 0); }

    SocketWatchers watchers;
    RecordingWatcher first;
    RecordingWatcher second;
};

TEST_F(Win32SocketWatchers, ANotificationGoesToItsSocketsWatcherAndNoOther) {
    watchers.record(10, &first);
    watchers.record(20, &second);
    EXPECT_TRUE(watchers.deliver(ClientSocketMessage, 20, notification(FD_CONNECT, 10061)));
    EXPECT_TRUE(read(10));
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0], (SocketEvent{SocketSide::Server, 10, SocketEventKind::Read, 0}));
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0],
              (SocketEvent{SocketSide::Client, 20, SocketEventKind::Connect, 10061}));
    // A socket never watched, and a message that is no socket's, reach nobody.
    EXPECT_FALSE(read(30));
    EXPECT_FALSE(watchers.deliver(TimerMessage, 10, notification(FD_READ)));
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 1u);
}

TEST_F(Win32SocketWatchers, AWatchGivenAgainMovesTheSocketToTheNewWatcher) {
    watchers.record(10, &first);
    watchers.record(10, &second);
    EXPECT_TRUE(read(10));
    EXPECT_TRUE(first.heard.empty());
    EXPECT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(watchers.watcherOf(10), &second);
}

TEST_F(Win32SocketWatchers, AForgottenSocketsQueuedNotificationsAreDroppedUntilItsMark) {
    watchers.record(10, &first);
    EXPECT_TRUE(watchers.forget(10));
    EXPECT_FALSE(read(10));
    EXPECT_FALSE(mark(10));
    // Drained: from here on the handle is as one never watched.
    EXPECT_FALSE(read(10));
    EXPECT_EQ(watchers.watcherOf(10), nullptr);
    EXPECT_TRUE(first.heard.empty());
}

TEST_F(Win32SocketWatchers, ASocketTakingAClosedOnesHandleHearsOnlyWhatCameAfterTheMark) {
    // The closed socket's read and close are queued before its mark; the new socket of the same
    // handle is watched before they come out of the queue.
    watchers.record(10, &first);
    EXPECT_TRUE(watchers.forget(10));
    watchers.record(10, &second);
    EXPECT_EQ(watchers.watcherOf(10), nullptr);
    EXPECT_FALSE(read(10));
    EXPECT_FALSE(watchers.deliver(ServerSocketMessage, 10, notification(FD_CLOSE)));
    mark(10);
    EXPECT_TRUE(watchers.deliver(ClientSocketMessage, 10, notification(FD_CONNECT)));
    EXPECT_TRUE(first.heard.empty());
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0].kind, SocketEventKind::Connect);
}

TEST_F(Win32SocketWatchers, EachForgetOfAWatchedSocketOwesAMarkAndTheDrainWaitsForAll) {
    watchers.record(10, &first);
    EXPECT_TRUE(watchers.forget(10));
    watchers.record(10, &second);
    EXPECT_TRUE(watchers.forget(10));
    watchers.record(10, &first);
    mark(10);
    EXPECT_FALSE(read(10));
    mark(10);
    EXPECT_TRUE(read(10));
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(second.heard.empty());
}

TEST_F(Win32SocketWatchers, ForgettingASocketWithNoWatcherOwesNoMark) {
    EXPECT_FALSE(watchers.forget(10));
    // A cancelled watch then the close: the cancel's mark drains both.
    watchers.record(20, &first);
    EXPECT_TRUE(watchers.forget(20));
    EXPECT_FALSE(watchers.forget(20));
    mark(20);
    watchers.record(20, &second);
    EXPECT_TRUE(read(20));
    EXPECT_EQ(second.heard.size(), 1u);
}

TEST_F(Win32SocketWatchers, AMarkThatCouldNotBePostedEndsTheDrainAtOnce) {
    watchers.record(10, &first);
    EXPECT_TRUE(watchers.forget(10));
    watchers.markNotPosted(10);
    watchers.record(10, &second);
    EXPECT_TRUE(read(10));
    EXPECT_EQ(second.heard.size(), 1u);
}

TEST_F(Win32SocketWatchers, AnAcceptedSocketHearsWhereItsListenerDoes) {
    watchers.record(10, &first);
    watchers.handOn(10, 11);
    EXPECT_EQ(watchers.watcherOf(11), &first);
    EXPECT_TRUE(read(11));
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0].socket, 11u);
    // The accepted socket is its own: forgetting it leaves the listener watched.
    EXPECT_TRUE(watchers.forget(11));
    EXPECT_TRUE(read(10));
    // A listener with no watcher hands on none.
    watchers.handOn(30, 31);
    EXPECT_EQ(watchers.watcherOf(31), nullptr);
    EXPECT_FALSE(read(31));
}

TEST_F(Win32SocketWatchers, AWatcherMayCloseItsSocketAndWatchOthersWhileItHearsOne) {
    // Closing the socket and watching many others inside the call changes the table under the
    // delivery; the next notification of the closed socket goes nowhere.
    first.then = [this](const SocketEvent& event) {
        watchers.forget(event.socket);
        for (SocketHandle other = 100; other < 200; ++other) {
            watchers.record(other, &second);
        }
    };
    watchers.record(10, &first);
    EXPECT_TRUE(read(10));
    EXPECT_FALSE(read(10));
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(read(150));
    EXPECT_EQ(second.heard.size(), 1u);
}

} // namespace
