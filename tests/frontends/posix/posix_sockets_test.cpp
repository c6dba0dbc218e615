// The socket layer of POSIX on its own: which SocketEvents a watched socket posts, how often and
// to which watcher, as the versus link expects of the asynchronous-select model. This test stands
// in for the front end: it runs the poll loop itself and delivers what was posted.
#include "frontends/posix/posix_sockets.h"

#include "frontends/host_names.h"
#include "tests/net/loopback_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Delivery {
    const SocketWatcher* watcher;
    SocketEvent event;
    bool operator==(const Delivery&) const = default;
};
typedef std::vector<Delivery> Deliveries;

const char* nameOf(SocketEventKind kind) {
    switch (kind) {
    case SocketEventKind::Read:
        return "Read";
    case SocketEventKind::Write:
        return "Write";
    case SocketEventKind::Accept:
        return "Accept";
    case SocketEventKind::Connect:
        return "Connect";
    case SocketEventKind::Close:
        return "Close";
    case SocketEventKind::Resolved:
        return "Resolved";
    case SocketEventKind::Timer:
        return "Timer";
    case SocketEventKind::Other:
        break;
    }
    return "Other";
}

void PrintTo(const Delivery& delivery, std::ostream* out) {
    *out << "{watcher " << delivery.watcher << ", "
         << (delivery.event.side == SocketSide::Server ? "Server" : "Client") << ", socket 0x"
         << std::hex << delivery.event.socket << std::dec << ", " << nameOf(delivery.event.kind)
         << ", error " << delivery.event.error << "}";
}

// Writes every event it is handed into the log the test reads, then runs what the test wants the
// handler to do next.
class RecordingWatcher final : public SocketWatcher {
  public:
    explicit RecordingWatcher(Deliveries& log) : log_(log) {}
    void onSocketEvent(const SocketEvent& event) override {
        log_.push_back({this, event});
        if (then) {
            then(event);
        }
    }
    std::function<void(const SocketEvent&)> then;

  private:
    Deliveries& log_;
};

class CountingListener final : public PosixSocketsListener {
  public:
    void watchesChanged() override { ++changes; }
    void eventPosted() override { ++posts; }
    int changes = 0;
    int posts = 0;
};

SocketEvent event(SocketSide side, SocketHandle socket, SocketEventKind kind, int error = 0) {
    return SocketEvent{side, socket, kind, error};
}

std::vector<SocketEventKind> kinds(const Deliveries& deliveries) {
    std::vector<SocketEventKind> all;
    for (const Delivery& delivery : deliveries) {
        all.push_back(delivery.event.kind);
    }
    return all;
}

int descriptorOf(SocketHandle socket) {
    return static_cast<int>(socket & 0xFFFFFFFFu);
}

std::uint16_t boundPort(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(descriptorOf(socket), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool isNonBlocking(SocketHandle socket) {
    return (fcntl(descriptorOf(socket), F_GETFL, 0) & O_NONBLOCK) != 0;
}

const std::uint32_t Loopback = htonl(INADDR_LOOPBACK);
const AddressFamily IPv4 = AddressFamily::IPv4;
const AddressFamily IPv6 = AddressFamily::IPv6;

NetAddress loopbackAt(std::uint16_t port) {
    return ipv4Address(127, 0, 0, 1, port);
}
const SocketSide Server = SocketSide::Server;
const SocketSide Client = SocketSide::Client;
using enum SocketEventKind;

// Far more than any case posts: a handler that kept posting would stop here.
const int MaxDeliveriesAtOnce = 100;

class PosixSocketsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sockets.setListener(&listener);
        ASSERT_EQ(sockets.startup(), 0);
    }
    void TearDown() override {
        for (SocketHandle s : opened) {
            sockets.close(s);
        }
    }
    SocketHandle track(SocketHandle s) {
        opened.push_back(s);
        return s;
    }
    // A listener watched by the watcher on a loopback port the system picks.
    SocketHandle watchedServer(std::uint16_t* port) {
        SocketHandle s = track(sockets.open(IPv4));
        EXPECT_EQ(sockets.watch(s, Server, &watcher), 0);
        EXPECT_EQ(sockets.bindAnyAddress(s, 0), 0);
        EXPECT_EQ(sockets.listen(s, 5), 0);
        *port = boundPort(s);
        return s;
    }
    // Accepts a connection the listener has or gets within a second, without the loop.
    SocketHandle acceptWaiting(SocketHandle server) {
        if (!waitReadable(descriptorOf(server), 1000)) {
            return INVALID_SOCKET;
        }
        return sockets.accept(server);
    }

    // One wait of the front end's loop, with what it saw handed to the layer; returns how many
    // events that posted. Nothing is delivered from inside the layer's calls.
    int pollOnce(int timeoutMs) {
        PosixSockets::Watch watches[PosixSockets::MaxWatches];
        int count = sockets.currentWatches(watches, PosixSockets::MaxWatches);
        pollfd descriptors[PosixSockets::MaxWatches];
        for (int i = 0; i < count; ++i) {
            descriptors[i] = {watches[i].descriptor, watches[i].pollEvents, 0};
        }
        const int postsBefore = listener.posts;
        const std::size_t deliveredBefore = log.size();
        if (poll(descriptors, static_cast<nfds_t>(count), timeoutMs) > 0) {
            for (int i = 0; i < count; ++i) {
                if (descriptors[i].revents != 0) {
                    sockets.socketReady(descriptors[i].fd, descriptors[i].revents);
                }
            }
        }
        EXPECT_EQ(log.size(), deliveredBefore) << "socketReady only posts; the loop delivers";
        return listener.posts - postsBefore;
    }
    // Polls until the count of events has been posted or the time is up, delivering none.
    int pollUntilPosted(int wanted, int timeoutMs) {
        long long deadline = monotonicMs() + timeoutMs;
        int posted = 0;
        while (posted < wanted && monotonicMs() < deadline) {
            posted += pollOnce(20);
        }
        return posted;
    }
    // Hands every posted event over, oldest first; returns what the watchers were given.
    Deliveries deliverAll() {
        log.clear();
        for (int i = 0; i < MaxDeliveriesAtOnce && sockets.deliverNext(); ++i) {
        }
        EXPECT_FALSE(sockets.hasPosted());
        return log;
    }
    // One round of the front end's loop: a wait, then every event it posted delivered.
    Deliveries pump(int timeoutMs = 50) {
        int posted = pollOnce(timeoutMs);
        Deliveries given = deliverAll();
        EXPECT_EQ(given.size(), static_cast<std::size_t>(posted))
            << "every posted event is delivered once";
        return given;
    }

    Deliveries log;
    RecordingWatcher watcher{log};
    RecordingWatcher other{log};
    CountingListener listener;
    PosixSockets sockets;
    std::vector<SocketHandle> opened;
};

TEST_F(PosixSocketsTest, AcceptAndReadArePostedOnceUntilTheCallThatReEnablesThem) {
    std::uint16_t port = 0;
    SocketHandle server = watchedServer(&port);
    RawSocket first = rawConnect(port);
    RawSocket second = rawConnect(port);

    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Server, server, Accept)}}));
    EXPECT_TRUE(pump().empty()) << "two waiting clients, still one Accept";
    SocketHandle accepted = track(sockets.accept(server));
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_GE(descriptorOf(accepted), 3);

    // The accepted socket takes the listener's watch; it can send at once.
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Server, server, Accept)},
                                  {&watcher, event(Server, accepted, Write)}}));
    EXPECT_TRUE(pump().empty());

    rawSend(first, Bytes{1, 2, 3});
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Server, accepted, Read)}}));
    EXPECT_TRUE(pump().empty()) << "unread data, still one Read";
    char byte = 0;
    EXPECT_EQ(sockets.receive(accepted, &byte, 1), 1);
    EXPECT_EQ(kinds(pump()), (std::vector{Read})) << "two bytes left after a receive";
    char rest[8];
    EXPECT_EQ(sockets.receive(accepted, rest, sizeof rest), 2);
    EXPECT_TRUE(pump().empty());

    // The peer's close is told from data by peeking, and posted once.
    rawSend(first, Bytes{9});
    first.close();
    EXPECT_EQ(kinds(pump()), (std::vector{Read})) << "data before the close comes first";
    EXPECT_EQ(sockets.receive(accepted, rest, sizeof rest), 1);
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Server, accepted, Close)}}));
    EXPECT_TRUE(pump().empty());
    EXPECT_EQ(sockets.receive(accepted, rest, sizeof rest), 0);
    EXPECT_TRUE(pump().empty()) << "a receive after the close does not report it again";
}

TEST_F(PosixSocketsTest, AConnectCompletesWithAConnectEventCarryingItsError) {
    std::uint16_t port = 0;
    RawSocket server = rawListen(&port);
    SocketHandle client = track(sockets.open(IPv4));
    ASSERT_EQ(sockets.watch(client, Client, &watcher), 0);
    EXPECT_TRUE(pump(20).empty()) << "an unconnected socket posts nothing";
    EXPECT_EQ(sockets.connect(client, loopbackAt(port)), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::WouldBlock);
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Client, client, Connect)}}));
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Client, client, Write)}}));

    std::uint16_t refusing = 0;
    RawSocket notListening = rawRefusingPort(&refusing);
    SocketHandle refused = track(sockets.open(IPv4));
    ASSERT_EQ(sockets.watch(refused, Client, &watcher), 0);
    int result = sockets.connect(refused, loopbackAt(refusing));
    ASSERT_EQ(result, SOCKET_ERROR);
    if (sockets.lastError() == SocketError::WouldBlock) {
        EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Client, refused, Connect,
                                                       SocketError::ConnectionRefused)}}));
    } else {
        EXPECT_EQ(sockets.lastError(), SocketError::ConnectionRefused);
    }
    EXPECT_TRUE(pump(20).empty()) << "a failed socket is not watched any more";
}

TEST_F(PosixSocketsTest, AnUnwatchCancelsAndANewWatchReportsAgain) {
    std::uint16_t port = 0;
    SocketHandle server = watchedServer(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = track(sockets.accept(server));
    pump();
    rawSend(client, Bytes{7});
    const int changes = listener.changes;
    ASSERT_EQ(sockets.watch(accepted, Server, nullptr), 0);
    EXPECT_GT(listener.changes, changes) << "the front end is told to drop the watch";
    PosixSockets::Watch watches[PosixSockets::MaxWatches];
    int count = sockets.currentWatches(watches, PosixSockets::MaxWatches);
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(watches[i].descriptor, descriptorOf(accepted));
    }
    EXPECT_TRUE(pump().empty());

    // The new watch names its own watcher and side, and reports the data and the room to send
    // that held all along.
    ASSERT_EQ(sockets.watch(accepted, Client, &other), 0);
    EXPECT_EQ(pump(), (Deliveries{{&other, event(Client, accepted, Read)},
                                  {&other, event(Client, accepted, Write)}}));
    EXPECT_TRUE(pump().empty());

    // Reported already and still unread, the data is reported again to a watch made anew.
    ASSERT_EQ(sockets.watch(accepted, Server, &watcher), 0);
    EXPECT_EQ(pump(), (Deliveries{{&watcher, event(Server, accepted, Read)},
                                  {&watcher, event(Server, accepted, Write)}}));
}

TEST_F(PosixSocketsTest, FailuresGiveTheirWinsockCodes) {
    std::uint16_t taken = 0;
    RawSocket holder = rawListen(&taken);
    SocketHandle s = track(sockets.open(IPv4));
    EXPECT_EQ(sockets.bindAnyAddress(s, taken), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::AddressInUse);

    std::uint16_t port = 0;
    SocketHandle server = watchedServer(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = track(sockets.accept(server));
    char byte;
    EXPECT_EQ(sockets.receive(accepted, &byte, 1), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::WouldBlock);

    // A send to a closed peer fails with a code and never raises SIGPIPE.
    client.close();
    int result = 0;
    for (int i = 0; i < 10 && result != SOCKET_ERROR; ++i) {
        result = sockets.send(accepted, "xxxx", 4);
        usleep(10000);
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::ConnectionReset);

    EXPECT_EQ(sockets.close(0), SOCKET_ERROR) << "never a descriptor this layer did not open";
    EXPECT_EQ(sockets.lastError(), SocketError::NotASocket);

    HostAddresses found;
    EXPECT_EQ(sockets.resolve(INVALID_SOCKET, "localhost", &found), 1);
    EXPECT_EQ(found, host_names::loopbackAddresses());
    EXPECT_EQ(sockets.resolve(INVALID_SOCKET, "nowhere.INVALID.", &found), 0);
    EXPECT_EQ(sockets.lastError(), SocketError::HostNotFound);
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
    PosixSockets sockets;
    for (const Case& c : cases) {
        EXPECT_EQ(host_names::isLoopbackName(c.name), c.loopback) << '"' << c.name << '"';
        EXPECT_EQ(host_names::isInvalidName(c.name), c.invalid) << '"' << c.name << '"';
        if (c.loopback) {
            HostAddresses found;
            EXPECT_EQ(sockets.resolve(INVALID_SOCKET, c.name, &found), 1) << '"' << c.name << '"';
            EXPECT_EQ(found, host_names::loopbackAddresses()) << '"' << c.name << '"';
        }
        if (c.invalid) {
            HostAddresses found;
            EXPECT_EQ(sockets.resolve(INVALID_SOCKET, c.name, &found), 0) << '"' << c.name << '"';
            EXPECT_EQ(sockets.lastError(), SocketError::HostNotFound) << '"' << c.name << '"';
        }
    }
}

TEST_F(PosixSocketsTest, ARestartedServerBindsItsPortAgainAtOnce) {
    std::uint16_t port = 0;
    SocketHandle server = watchedServer(&port);
    RawSocket client = rawConnect(port);
    pump();
    SocketHandle accepted = sockets.accept(server);
    // The server closes first, which leaves its side of the connection waiting on the port.
    sockets.shutdown(accepted);
    sockets.close(accepted);
    sockets.close(server);
    opened.clear();
    EXPECT_TRUE(rawSeesClose(client, 1000));

    SocketHandle again = track(sockets.open(IPv4));
    EXPECT_EQ(sockets.bindAnyAddress(again, port), 0);
    EXPECT_EQ(sockets.listen(again, 5), 0);
}

// A server bound to every address or to the loopback address alone listens where it was asked,
// which is what keeps a loopback-only server out of other machines' reach.
TEST_F(PosixSocketsTest, EachBindListensOnTheAddressItNames) {
    struct BindCase {
        const char* name;
        int (PosixSockets::*bindOn)(SocketHandle, std::uint16_t);
        std::uint32_t address;
    };
    const BindCase cases[] = {{"any address", &PosixSockets::bindAnyAddress, htonl(INADDR_ANY)},
                              {"loopback alone", &PosixSockets::bindLoopbackAddress, Loopback}};
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SocketHandle s = track(sockets.open(IPv4));
        ASSERT_EQ((sockets.*c.bindOn)(s, 0), 0);
        ASSERT_EQ(sockets.listen(s, 5), 0);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(descriptorOf(s), reinterpret_cast<sockaddr*>(&address), &length);
        EXPECT_EQ(address.sin_addr.s_addr, c.address);
        EXPECT_NE(address.sin_port, 0);
    }
}

TEST_F(PosixSocketsTest, DescriptorsOfTheStandardStreamsAreNeverHandedOut) {
    int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    close(0);
    SocketHandle s = sockets.open(IPv4);
    dup2(savedInput, 0);
    close(savedInput);
    track(s);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_GE(descriptorOf(s), 3);
    EXPECT_EQ(sockets.bindLoopbackAddress(s, 0), 0) << "the socket moved above works";
}

// The system gives a closed descriptor's number to the next socket; a handle kept from the old
// socket names nothing then, so a late call on it never reaches the new one.
TEST_F(PosixSocketsTest, AHandleOfAClosedSocketNeverNamesTheNextOneOnItsDescriptor) {
    SocketHandle old = sockets.open(IPv4);
    ASSERT_NE(old, INVALID_SOCKET);
    ASSERT_EQ(sockets.close(old), 0);
    SocketHandle next = track(sockets.open(IPv4));
    ASSERT_EQ(descriptorOf(next), descriptorOf(old)) << "the number is given again";
    EXPECT_NE(next, old);

    struct Call {
        const char* name;
        std::function<int()> run;
    };
    char byte = 0;
    const Call calls[] = {
        {"watch", [&] { return sockets.watch(old, Server, &watcher); }},
        {"bind", [&] { return sockets.bindLoopbackAddress(old, 0); }},
        {"listen", [&] { return sockets.listen(old, 5); }},
        {"connect", [&] { return sockets.connect(old, loopbackAt(1)); }},
        {"send", [&] { return sockets.send(old, "x", 1); }},
        {"receive", [&] { return sockets.receive(old, &byte, 1); }},
        {"shutdown", [&] { return sockets.shutdown(old); }},
        {"close", [&] { return sockets.close(old); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(call.run(), SOCKET_ERROR);
        EXPECT_EQ(sockets.lastError(), SocketError::NotASocket);
    }
    EXPECT_EQ(sockets.accept(old), INVALID_SOCKET);
    EXPECT_EQ(sockets.lastError(), SocketError::NotASocket);

    // The new socket was left alone: still open, unbound, unwatched.
    EXPECT_FALSE(isNonBlocking(next));
    EXPECT_EQ(boundPort(next), 0);
    EXPECT_EQ(sockets.bindLoopbackAddress(next, 0), 0);
}

// The Session closes and unwatches sockets from its handlers, with events of them still waiting;
// none of those may reach a watcher, which may be gone with its socket.
TEST_F(PosixSocketsTest, AnEventPostedBeforeItsSocketIsClosedOrUnwatchedIsNeverDelivered) {
    enum class Ending { Close, Unwatch };
    struct Case {
        const char* name;
        Ending ending;
        bool fromHandler; // from the handler of the event posted before it, else before delivery
    };
    const Case cases[] = {
        {"closed before delivery", Ending::Close, false},
        {"unwatched before delivery", Ending::Unwatch, false},
        {"closed by an earlier event's handler", Ending::Close, true},
        {"unwatched by an earlier event's handler", Ending::Unwatch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t port = 0;
        SocketHandle server = watchedServer(&port);
        RawSocket firstPeer = rawConnect(port);
        RawSocket secondPeer = rawConnect(port);
        SocketHandle first = track(acceptWaiting(server));
        SocketHandle second = track(acceptWaiting(server));
        ASSERT_NE(first, INVALID_SOCKET);
        ASSERT_NE(second, INVALID_SOCKET);
        sockets.watch(server, Server, nullptr);
        ASSERT_EQ(pollUntilPosted(2, 1000), 2) << "a Write for each";
        deliverAll();

        // A Read waits for each; one of the two sockets ends before its Read is handed over.
        rawSend(firstPeer, Bytes{1});
        rawSend(secondPeer, Bytes{2});
        ASSERT_EQ(pollUntilPosted(2, 1000), 2);
        auto end = [&](SocketHandle s) {
            if (c.ending == Ending::Close) {
                EXPECT_EQ(sockets.close(s), 0);
            } else {
                EXPECT_EQ(sockets.watch(s, Server, nullptr), 0);
            }
        };
        SocketHandle kept = second;
        if (c.fromHandler) {
            watcher.then = [&, ended = false](const SocketEvent& e) mutable {
                if (!ended) {
                    ended = true;
                    kept = e.socket;
                    end(e.socket == first ? second : first);
                }
            };
        } else {
            end(first);
        }
        Deliveries given = deliverAll();
        watcher.then = nullptr;
        EXPECT_EQ(given, (Deliveries{{&watcher, event(Server, kept, Read)}}));
        EXPECT_TRUE(pump(20).empty()) << "nor is it posted again";

        for (SocketHandle s : opened) {
            sockets.close(s);
        }
        opened.clear();
    }
}

// Winsock hands the listener's watch on to each socket it accepts, and its mode with it.
TEST_F(PosixSocketsTest, AnAcceptedSocketTakesOverTheListenersWatch) {
    enum class Watch { Watched, Unwatched, Never };
    struct Case {
        const char* name;
        Watch watch;
        SocketSide side;
        RecordingWatcher* by;
    };
    const Case cases[] = {
        {"a server's listener", Watch::Watched, Server, &watcher},
        {"a listener watched as the client's", Watch::Watched, Client, &other},
        {"a listener no longer watched", Watch::Unwatched, Server, nullptr},
        {"a listener never watched", Watch::Never, Server, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketHandle server = track(sockets.open(IPv4));
        if (c.watch != Watch::Never) {
            ASSERT_EQ(sockets.watch(server, c.side, c.by != nullptr ? c.by : &watcher), 0);
        }
        if (c.watch == Watch::Unwatched) {
            ASSERT_EQ(sockets.watch(server, c.side, nullptr), 0);
        }
        ASSERT_EQ(sockets.bindLoopbackAddress(server, 0), 0);
        ASSERT_EQ(sockets.listen(server, 5), 0);
        RawSocket peer = rawConnect(boundPort(server));
        ASSERT_TRUE(waitReadable(descriptorOf(server), 1000));
        Deliveries accepts = pump(20);
        if (c.by != nullptr && c.side == Server) {
            EXPECT_EQ(accepts, (Deliveries{{c.by, event(Server, server, Accept)}}));
        } else {
            EXPECT_TRUE(accepts.empty()) << "only a watched server's socket is told of accepts";
        }
        SocketHandle accepted = track(sockets.accept(server));
        ASSERT_NE(accepted, INVALID_SOCKET);
        EXPECT_EQ(isNonBlocking(accepted), c.watch != Watch::Never);

        Deliveries writes = pump();
        rawSend(peer, Bytes{5});
        Deliveries reads = pump();
        if (c.by != nullptr) {
            EXPECT_EQ(writes, (Deliveries{{c.by, event(c.side, accepted, Write)}}));
            EXPECT_EQ(reads, (Deliveries{{c.by, event(c.side, accepted, Read)}}));
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_TRUE(reads.empty());
        }

        for (SocketHandle s : opened) {
            sockets.close(s);
        }
        opened.clear();
    }
}

// The loop hands events over in the order they were posted, one per call, and an event a
// handler posts waits behind those already waiting; the listener hears of each post.
TEST_F(PosixSocketsTest, DeliveryHandsTheOldestEventOverFirst) {
    const SocketEvent first = event(Server, 0x100000007u, Accept);
    const SocketEvent second = event(Client, 0x200000008u, Connect, SocketError::TimedOut);
    const SocketEvent third = event(Client, 0x200000008u, Close, SocketError::ConnectionReset);
    const SocketEvent fourth = event(Server, 0x300000009u, Read);
    EXPECT_FALSE(sockets.hasPosted());
    EXPECT_FALSE(sockets.deliverNext());

    sockets.post(&watcher, first);
    sockets.post(&other, second);
    sockets.post(&other, third);
    EXPECT_EQ(listener.posts, 3);
    EXPECT_TRUE(sockets.hasPosted());
    EXPECT_TRUE(log.empty()) << "posting delivers nothing";
    watcher.then = [&](const SocketEvent&) { sockets.post(&watcher, fourth); };

    ASSERT_TRUE(sockets.deliverNext());
    EXPECT_EQ(log, (Deliveries{{&watcher, first}})) << "one event per call";
    EXPECT_EQ(listener.posts, 4);
    watcher.then = nullptr;
    EXPECT_EQ(deliverAll(), (Deliveries{{&other, second}, {&other, third}, {&watcher, fourth}}));
    EXPECT_FALSE(sockets.deliverNext());
    EXPECT_EQ(listener.posts, 4) << "delivery posts nothing itself";
}

} // namespace

namespace {

// A name the system's resolver answers from the machine's own hosts file when it has one besides
// "localhost" (which the layer answers itself); otherwise a name no resolver knows.
std::string nameForTheResolver() {
    std::FILE* hosts = std::fopen("/etc/hosts", "r");
    char line[512];
    std::string found;
    while (hosts != nullptr && found.empty() && std::fgets(line, sizeof line, hosts) != nullptr) {
        char address[64] = "";
        char name[256] = "";
        if (std::sscanf(line, "%63s %255s", address, name) == 2 && address[0] != '#' &&
            std::strncmp(address, "127.", 4) == 0 && !host_names::isLoopbackName(name)) {
            found = name;
        }
    }
    if (hosts != nullptr) {
        std::fclose(hosts);
    }
    return found.empty() ? "nowhere.test" : found;
}

} // namespace

// A name the layer cannot answer at once is looked up off the loop: the call returns at once, and
// the answer comes back through the loop as the socket's Resolved event; a lookup of a socket
// closed meanwhile never reaches its watcher.
TEST_F(PosixSocketsTest, ALookupRunsOffTheLoopAndComesBackAsAnEvent) {
    SocketHandle client = track(sockets.open(IPv4));
    ASSERT_EQ(sockets.watch(client, Client, &watcher), 0);
    HostAddresses found;
    EXPECT_EQ(sockets.resolve(client, "127.0.0.9", &found), 1) << "a dotted address at once";
    EXPECT_EQ(found.count, 1);
    EXPECT_EQ(found.address[0], ipv4Address(127, 0, 0, 9));

    const std::string name = nameForTheResolver();
    SCOPED_TRACE(name);
    ASSERT_EQ(sockets.resolve(client, name.c_str(), &found), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::WouldBlock);
    EXPECT_FALSE(sockets.hasPosted()) << "nothing before the loop has looked";
    ASSERT_EQ(pollUntilPosted(1, 20000), 1) << "the resolver answered within 20 s";
    Deliveries given = deliverAll();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].watcher, &watcher);
    EXPECT_EQ(given[0].event.socket, client);
    EXPECT_EQ(given[0].event.kind, Resolved);
    EXPECT_TRUE(given[0].event.error == 0 || given[0].event.error == SocketError::HostNotFound)
        << given[0].event.error;
    if (given[0].event.error == 0) {
        ASSERT_GE(given[0].event.found.count, 1);
        const NetAddress& first = given[0].event.found.address[0];
        EXPECT_TRUE(first.family == IPv6 || first.bytes[0] == 127) << "the hosts file's address";
    }

    // Asked again, then closed at once: the answer that comes later is nobody's.
    SocketHandle gone = sockets.open(IPv4);
    ASSERT_EQ(sockets.watch(gone, Client, &other), 0);
    ASSERT_EQ(sockets.resolve(gone, name.c_str(), &found), SOCKET_ERROR);
    sockets.close(gone);
    PosixSockets::Watch watches[PosixSockets::MaxWatches];
    EXPECT_EQ(sockets.currentWatches(watches, PosixSockets::MaxWatches), 0)
        << "an abandoned lookup is not waited for";
    pump(200);
    EXPECT_FALSE(sockets.hasPosted());
}

// A connection whose two ends are one address and port (a connect to a port of the system's local
// range where nothing listens can meet itself) is refused as if nothing listened.
TEST_F(PosixSocketsTest, AConnectionToItselfIsRefused) {
    SocketHandle client = track(sockets.open(IPv4));
    ASSERT_EQ(sockets.watch(client, Client, &watcher), 0);
    // Bound first to the very port it then connects to: the system joins the socket to itself.
    const int descriptor = descriptorOf(client);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = Loopback;
    ASSERT_EQ(bind(descriptor, reinterpret_cast<const sockaddr*>(&self), sizeof self), 0);
    socklen_t length = sizeof self;
    ASSERT_EQ(getsockname(descriptor, reinterpret_cast<sockaddr*>(&self), &length), 0);
    const int result = sockets.connect(client, loopbackAt(ntohs(self.sin_port)));
    ASSERT_TRUE(result == 0 || sockets.lastError() == SocketError::WouldBlock);
    ASSERT_EQ(pollUntilPosted(1, 2000), 1);
    EXPECT_EQ(deliverAll(), (Deliveries{{&watcher, SocketEvent{Client, client, Connect,
                                                               SocketError::ConnectionRefused}}}));
}

// A server on port 0 listens on the port the system chose for it, and many started at once never
// share one.
TEST_F(PosixSocketsTest, ServersOnPortZeroEachGetAPortOfTheirOwn) {
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < 40; ++i) {
        SocketHandle s = track(sockets.open(IPv4));
        ASSERT_EQ(sockets.bindLoopbackAddress(s, 0), 0);
        ASSERT_EQ(sockets.listen(s, 5), 0);
        ports.push_back(sockets.localPort(s));
        EXPECT_EQ(ports.back(), boundPort(s));
        EXPECT_NE(ports.back(), 0);
    }
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
}

namespace {

// Whether this machine has an IPv6 loopback address to bind; tests of IPv6 skip without one.
bool hasIPv6Loopback() {
    const int probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound =
        bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return bound;
}

const NetAddress LoopbackIPv6 = ipv6Address({0, 0, 0, 0, 0, 0, 0, 1});

} // namespace

// One IPv6 socket bound to every address takes both families: clients of either family reach it
// over ::1 and 127.0.0.1, an IPv6 client over the IPv4-mapped address too. An IPv6 socket bound to
// the loopback address listens on ::1 alone, and an IPv4 socket cannot reach an IPv6 address.
TEST_F(PosixSocketsTest, AnIPv6ServerTakesBothFamilies) {
    if (!hasIPv6Loopback()) {
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    }
    SocketHandle server = track(sockets.open(IPv6));
    ASSERT_NE(server, INVALID_SOCKET);
    ASSERT_EQ(sockets.watch(server, Server, &watcher), 0);
    ASSERT_EQ(sockets.bindAnyAddress(server, 0), 0);
    ASSERT_EQ(sockets.listen(server, 5), 0);
    const std::uint16_t port = sockets.localPort(server);
    ASSERT_NE(port, 0);
    const struct {
        const char* name;
        AddressFamily family;
        NetAddress address;
    } clients[] = {
        {"IPv6 to ::1", IPv6, LoopbackIPv6},
        {"IPv6 to 127.0.0.1, mapped", IPv6, ipv4Address(127, 0, 0, 1)},
        {"IPv4 to 127.0.0.1", IPv4, ipv4Address(127, 0, 0, 1)},
    };
    for (const auto& c : clients) {
        SCOPED_TRACE(c.name);
        SocketHandle client = track(sockets.open(c.family));
        ASSERT_EQ(sockets.watch(client, Client, &other), 0);
        NetAddress target = c.address;
        target.port = port;
        const int result = sockets.connect(client, target);
        ASSERT_TRUE(result == 0 || sockets.lastError() == SocketError::WouldBlock);
        ASSERT_EQ(pollUntilPosted(2, 2000), 2) << "the connect and the accept";
        Deliveries given = deliverAll();
        EXPECT_NE(
            std::find(given.begin(), given.end(), Delivery{&other, event(Client, client, Connect)}),
            given.end());
        EXPECT_NE(std::find(given.begin(), given.end(),
                            Delivery{&watcher, event(Server, server, Accept)}),
                  given.end());
        SocketHandle accepted = track(sockets.accept(server));
        ASSERT_NE(accepted, INVALID_SOCKET);
        ASSERT_EQ(sockets.send(client, "v", 1), 1);
        ASSERT_TRUE(waitReadable(descriptorOf(accepted), 2000));
        char byte = 0;
        EXPECT_EQ(sockets.receive(accepted, &byte, 1), 1);
        EXPECT_EQ(byte, 'v');
        pump(0);
    }

    SocketHandle loopbackOnly = track(sockets.open(IPv6));
    ASSERT_EQ(sockets.bindLoopbackAddress(loopbackOnly, 0), 0);
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(descriptorOf(loopbackOnly), reinterpret_cast<sockaddr*>(&bound), &length);
    EXPECT_EQ(std::memcmp(&bound.sin6_addr, &in6addr_loopback, sizeof bound.sin6_addr), 0);

    SocketHandle ipv4 = track(sockets.open(IPv4));
    NetAddress target = LoopbackIPv6;
    target.port = port;
    EXPECT_EQ(sockets.connect(ipv4, target), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::FamilyNotSupported);
}

// Addresses of either family are known at once, "localhost" as ::1 then 127.0.0.1; a name in
// brackets is no address (the game takes the brackets off before it asks).
TEST_F(PosixSocketsTest, AddressesOfBothFamiliesAreKnownAtOnce) {
    const struct {
        const char* text;
        std::vector<NetAddress> found;
    } cases[] = {
        {"::1", {LoopbackIPv6}},
        {"2001:db8::7", {ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 7})}},
        {"192.0.2.7", {ipv4Address(192, 0, 2, 7)}},
        {"localhost", {LoopbackIPv6, ipv4Address(127, 0, 0, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        HostAddresses found;
        ASSERT_EQ(sockets.resolve(INVALID_SOCKET, c.text, &found), 1);
        ASSERT_EQ(found.count, static_cast<int>(c.found.size()));
        for (int i = 0; i < found.count; ++i) {
            EXPECT_EQ(found.address[i], c.found[static_cast<std::size_t>(i)]) << i;
        }
    }
    SocketHandle client = track(sockets.open(IPv4));
    ASSERT_EQ(sockets.watch(client, Client, &watcher), 0);
    HostAddresses found;
    EXPECT_EQ(sockets.resolve(client, "[::1]", &found), SOCKET_ERROR);
    EXPECT_EQ(sockets.lastError(), SocketError::WouldBlock);
}

// A wake-up is a socket's Timer event, from the loop, once its time has passed: never before, the
// earlier of two first, a later call replacing the socket's wake-up, and none for a socket closed
// or unwatched since.
TEST_F(PosixSocketsTest, AWakeUpComesOnceItsTimeHasPassed) {
    SocketHandle late = track(sockets.open(IPv4));
    SocketHandle soon = track(sockets.open(IPv4));
    SocketHandle replaced = track(sockets.open(IPv4));
    SocketHandle closed = sockets.open(IPv4);
    SocketHandle unwatched = track(sockets.open(IPv4));
    for (SocketHandle s : {late, soon, replaced, closed, unwatched}) {
        ASSERT_EQ(sockets.watch(s, Client, &watcher), 0);
    }
    const long long start = monotonicMs();
    ASSERT_EQ(sockets.wakeAfter(late, 300), 0);
    ASSERT_EQ(sockets.wakeAfter(soon, 100), 0);
    ASSERT_EQ(sockets.wakeAfter(replaced, 50), 0);
    ASSERT_EQ(sockets.wakeAfter(replaced, 200), 0);
    ASSERT_EQ(sockets.wakeAfter(closed, 10), 0);
    ASSERT_EQ(sockets.wakeAfter(unwatched, 10), 0);
    sockets.close(closed);
    sockets.watch(unwatched, Client, nullptr);

    Deliveries given;
    std::vector<long long> when;
    while (given.size() < 3 && monotonicMs() - start < 10000) {
        for (const Delivery& d : pump(20)) {
            given.push_back(d);
            when.push_back(monotonicMs() - start);
        }
    }
    EXPECT_EQ(given, (Deliveries{{&watcher, event(Client, soon, Timer)},
                                 {&watcher, event(Client, replaced, Timer)},
                                 {&watcher, event(Client, late, Timer)}}));
    ASSERT_EQ(when.size(), 3u);
    EXPECT_GE(when[0], 100);
    EXPECT_GE(when[1], 200);
    EXPECT_GE(when[2], 300);
    PosixSockets::Watch watches[PosixSockets::MaxWatches];
    EXPECT_EQ(sockets.currentWatches(watches, PosixSockets::MaxWatches), 0)
        << "no timer is watched once no wake-up waits";
    EXPECT_TRUE(pump(100).empty());
}
