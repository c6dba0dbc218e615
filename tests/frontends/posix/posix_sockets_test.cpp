// The asynchronous sockets of POSIX on their own: which notifications a registered socket posts,
// and how often, as the versus link expects of the asynchronous-select model. This test stands
// in for the front end: it records the notifications and runs the poll loop itself.
#include "loopback_peer.h"

#include "platform/frontend.h"
#include "platform/host_names.h"
#include "platform/posix/async_sockets.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

struct Notification {
    WindowHandle window;
    unsigned message;
    std::uintptr_t socket;
    long event;
    int error;
    bool operator==(const Notification&) const = default;
};

std::vector<Notification> posted;
int watchChanges = 0;
int windowObject;
WindowHandle const window = &windowObject;
const unsigned Message = 0x4321;

} // namespace

void postSocketNotification(WindowHandle target, unsigned message, std::uintptr_t socket,
                            std::intptr_t lParam) {
    posted.push_back({target, message, socket, static_cast<long>(lParam & 0xFFFF),
                      static_cast<int>((lParam >> 16) & 0xFFFF)});
}

void socketWatchesChanged() {
    ++watchChanges;
}

namespace {

// One round of the front end's loop; returns what it posted.
std::vector<Notification> pump(int timeoutMs = 50) {
    posted.clear();
    SocketWatch watches[MaxSocketWatches];
    int count = currentSocketWatches(watches, MaxSocketWatches);
    pollfd descriptors[MaxSocketWatches];
    for (int i = 0; i < count; ++i) {
        descriptors[i] = {watches[i].descriptor, watches[i].pollEvents, 0};
    }
    if (poll(descriptors, static_cast<nfds_t>(count), timeoutMs) > 0) {
        for (int i = 0; i < count; ++i) {
            if (descriptors[i].revents != 0) {
                socketReady(descriptors[i].fd, descriptors[i].revents);
            }
        }
    }
    return posted;
}

std::vector<long> events(const std::vector<Notification>& notifications) {
    std::vector<long> kinds;
    for (const Notification& n : notifications) {
        kinds.push_back(n.event);
    }
    return kinds;
}

std::uint16_t boundPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

const long ServerEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
const long ClientEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
const std::uint32_t Loopback = htonl(INADDR_LOOPBACK);

class PosixSocketsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(socketStartup(), 0); }
    void TearDown() override {
        for (SocketHandle s : opened) {
            closeSocket(s);
        }
    }
    SocketHandle track(SocketHandle s) {
        opened.push_back(s);
        return s;
    }
    // A registered listener on a loopback port the system picks.
    SocketHandle listener(std::uint16_t* port) {
        SocketHandle s = track(openTcpSocket());
        EXPECT_EQ(selectSocketEvents(s, window, Message, ServerEvents), 0);
        EXPECT_EQ(bindAnyAddress(s, 0), 0);
        EXPECT_EQ(startListening(s, 5), 0);
        *port = boundPort(s);
        return s;
    }
    std::vector<SocketHandle> opened;
};

TEST_F(PosixSocketsTest, AcceptAndReadArePostedOnceUntilTheCallThatReEnablesThem) {
    std::uint16_t port = 0;
    SocketHandle server = listener(&port);
    RawSocket first = rawConnect(port);
    RawSocket second = rawConnect(port);

    EXPECT_EQ(pump(), (std::vector<Notification>{{window, Message, server, FD_ACCEPT, 0}}));
    EXPECT_TRUE(pump().empty()) << "two waiting clients, still one FD_ACCEPT";
    SocketHandle accepted = track(acceptConnection(server));
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_GE(accepted, 3u);

    // The accepted socket takes the listener's registration; it can send at once.
    std::vector<Notification> next = pump();
    EXPECT_EQ(events(next), (std::vector<long>{FD_ACCEPT, FD_WRITE}));
    EXPECT_EQ(next[1].socket, accepted);
    EXPECT_TRUE(pump().empty());

    rawSend(first, Bytes{1, 2, 3});
    EXPECT_EQ(pump(), (std::vector<Notification>{{window, Message, accepted, FD_READ, 0}}));
    EXPECT_TRUE(pump().empty()) << "unread data, still one FD_READ";
    char byte = 0;
    EXPECT_EQ(receiveBytes(accepted, &byte, 1), 1);
    EXPECT_EQ(events(pump()), (std::vector<long>{FD_READ})) << "two bytes left after a receive";
    char rest[8];
    EXPECT_EQ(receiveBytes(accepted, rest, sizeof rest), 2);
    EXPECT_TRUE(pump().empty());

    // The peer's close is told from data by peeking, and posted once.
    rawSend(first, Bytes{9});
    first.close();
    EXPECT_EQ(events(pump()), (std::vector<long>{FD_READ})) << "data before the close comes first";
    EXPECT_EQ(receiveBytes(accepted, rest, sizeof rest), 1);
    EXPECT_EQ(events(pump()), (std::vector<long>{FD_CLOSE}));
    EXPECT_TRUE(pump().empty());
    EXPECT_EQ(receiveBytes(accepted, rest, sizeof rest), 0);
    EXPECT_TRUE(pump().empty()) << "a receive after the close does not report it again";
}

TEST_F(PosixSocketsTest, AConnectCompletesWithFdConnectCarryingItsError) {
    std::uint16_t port = 0;
    RawSocket server = rawListen(&port);
    SocketHandle client = track(openTcpSocket());
    ASSERT_EQ(selectSocketEvents(client, window, Message, ClientEvents), 0);
    EXPECT_TRUE(pump(20).empty()) << "an unconnected socket posts nothing";
    EXPECT_EQ(connectSocket(client, Loopback, port), SOCKET_ERROR);
    EXPECT_EQ(lastSocketError(), SocketError::WouldBlock);
    EXPECT_EQ(pump(), (std::vector<Notification>{{window, Message, client, FD_CONNECT, 0}}));
    EXPECT_EQ(events(pump()), (std::vector<long>{FD_WRITE}));

    std::uint16_t refusing = 0;
    RawSocket notListening = rawRefusingPort(&refusing);
    SocketHandle refused = track(openTcpSocket());
    ASSERT_EQ(selectSocketEvents(refused, window, Message, ClientEvents), 0);
    int result = connectSocket(refused, Loopback, refusing);
    ASSERT_EQ(result, SOCKET_ERROR);
    if (lastSocketError() == SocketError::WouldBlock) {
        EXPECT_EQ(pump(), (std::vector<Notification>{{window, Message, refused, FD_CONNECT,
                                                      SocketError::ConnectionRefused}}));
    } else {
        EXPECT_EQ(lastSocketError(), SocketError::ConnectionRefused);
    }
    EXPECT_TRUE(pump(20).empty()) << "a failed socket is not watched any more";
}

TEST_F(PosixSocketsTest, NoEventsCancelsAndANewRegistrationReportsAgain) {
    std::uint16_t port = 0;
    SocketHandle server = listener(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = track(acceptConnection(server));
    pump();
    rawSend(client, Bytes{7});
    const int changes = watchChanges;
    ASSERT_EQ(selectSocketEvents(accepted, window, Message, 0), 0);
    EXPECT_GT(watchChanges, changes) << "the front end is told to drop the watch";
    SocketWatch watches[MaxSocketWatches];
    int count = currentSocketWatches(watches, MaxSocketWatches);
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(static_cast<SocketHandle>(watches[i].descriptor), accepted);
    }
    EXPECT_TRUE(pump().empty());
    ASSERT_EQ(selectSocketEvents(accepted, window, Message + 1, FD_READ), 0);
    EXPECT_EQ(pump(), (std::vector<Notification>{{window, Message + 1, accepted, FD_READ, 0}}));
}

TEST_F(PosixSocketsTest, FailuresGiveTheirWinsockCodes) {
    std::uint16_t taken = 0;
    RawSocket holder = rawListen(&taken);
    SocketHandle s = track(openTcpSocket());
    EXPECT_EQ(bindAnyAddress(s, taken), SOCKET_ERROR);
    EXPECT_EQ(lastSocketError(), SocketError::AddressInUse);

    std::uint16_t port = 0;
    SocketHandle server = listener(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = track(acceptConnection(server));
    char byte;
    EXPECT_EQ(receiveBytes(accepted, &byte, 1), SOCKET_ERROR);
    EXPECT_EQ(lastSocketError(), SocketError::WouldBlock);

    // A send to a closed peer fails with a code and never raises SIGPIPE.
    client.close();
    int result = 0;
    for (int i = 0; i < 10 && result != SOCKET_ERROR; ++i) {
        result = sendBytes(accepted, "xxxx", 4);
        usleep(10000);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(lastSocketError(), SocketError::ConnectionReset);

    EXPECT_EQ(closeSocket(0), SOCKET_ERROR) << "never a descriptor this layer did not open";
    EXPECT_EQ(lastSocketError(), SocketError::NotASocket);

    std::uint32_t address = 0;
    EXPECT_EQ(resolveHost("localhost", &address), 1);
    EXPECT_EQ(address, Loopback);
    EXPECT_EQ(resolveHost("nowhere.INVALID.", &address), 0);
    EXPECT_EQ(lastSocketError(), SocketError::HostNotFound);
}

// "localhost" and the names under it are the loopback address without a hosts file; names that
// only look like it are left to the resolver, and "invalid" names never resolve.
TEST(HostNames, ReservedNamesAreAnsweredWithoutTheResolver) {
    struct Case {
        const char* name;
        bool loopback;
        bool invalid;
    };
    const Case cases[] = {
        {"localhost", true, false},
        {"LocalHost", true, false},
        {"localhost.", true, false},
        {"player2.localhost", true, false},
        {"A.B.LOCALHOST.", true, false},
        {"localhost..", false, false},
        {".localhost", false, false},
        {"notlocalhost", false, false},
        {"localhost.com", false, false},
        {"localhos", false, false},
        {"", false, false},
        {"invalid", false, true},
        {"nowhere.INVALID.", false, true},
        {"localhost.invalid", false, true},
        {"invalid.localhost", true, false},
        {"xinvalid", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_names::isLoopbackName(c.name), c.loopback) << '"' << c.name << '"';
        EXPECT_EQ(host_names::isInvalidName(c.name), c.invalid) << '"' << c.name << '"';
        if (c.loopback) {
            std::uint32_t address = 0;
            EXPECT_EQ(resolveHost(c.name, &address), 1) << '"' << c.name << '"';
            EXPECT_EQ(address, Loopback) << '"' << c.name << '"';
        }
    }
}

TEST_F(PosixSocketsTest, ARestartedServerBindsItsPortAgainAtOnce) {
    std::uint16_t port = 0;
    SocketHandle server = listener(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = acceptConnection(server);
    // The server closes first, which leaves its side of the connection waiting on the port.
    shutdownSocket(accepted);
    closeSocket(accepted);
    closeSocket(server);
    opened.clear();
    EXPECT_TRUE(rawSeesClose(client, 1000));

    SocketHandle again = track(openTcpSocket());
    EXPECT_EQ(bindAnyAddress(again, port), 0);
    EXPECT_EQ(startListening(again, 5), 0);
}

// A server bound to every address or to the loopback address alone listens where it was asked,
// which is what keeps a loopback-only server out of other machines' reach.
TEST_F(PosixSocketsTest, EachBindListensOnTheAddressItNames) {
    struct BindCase {
        const char* name;
        int (*bindOn)(SocketHandle, std::uint16_t);
        std::uint32_t address;
    };
    const BindCase cases[] = {{"any address", bindAnyAddress, htonl(INADDR_ANY)},
                              {"loopback alone", bindLoopbackAddress, Loopback}};
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SocketHandle s = track(openTcpSocket());
        ASSERT_EQ(c.bindOn(s, 0), 0);
        ASSERT_EQ(startListening(s, 5), 0);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&address), &length);
        EXPECT_EQ(address.sin_addr.s_addr, c.address);
        EXPECT_NE(address.sin_port, 0);
    }
}

TEST_F(PosixSocketsTest, DescriptorsOfTheStandardStreamsAreNeverHandedOut) {
    int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    close(0);
    SocketHandle s = openTcpSocket();
    dup2(savedInput, 0);
    close(savedInput);
    track(s);
    EXPECT_NE(s, INVALID_SOCKET);
    EXPECT_GE(s, 3u);
}

} // namespace
