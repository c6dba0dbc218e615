// The in-process loopback network: sockets in a table that never shrinks, connections as pairs
// of its entries, and the events their states make due, queued until the test delivers them.
#include "tests/fakes/fake_sockets.h"

#include "frontends/host_names.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace {

// A dotted IPv4 address; false for anything else.
bool parseDotted(const char* text, NetAddress* address) {
    // Filled part by part and copied out only after the whole text has passed, so a refused text
    // leaves *address untouched.
    unsigned char bytes[4] = {};
    const char* at = text;
    for (int part = 0; part < 4; ++part) {
        // The first part has no dot before it; for the other three the test itself steps over the
        // dot.
        if (part > 0 && *at++ != '.') {
            return false;
        }
        int value = 0;
        int digits = 0;
        // Four digits at most keep value within 9999, so it cannot overflow. "1234" is read whole
        // and refused as over 255, while a fifth digit is left standing where a dot or the end
        // must come, and is refused there.
        while (*at >= '0' && *at <= '9' && digits < 4) {
            value = value * 10 + (*at++ - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return false;
        }
        bytes[part] = static_cast<unsigned char>(value);
    }
    if (*at != '\0') {
        return false;
    }
    *address = ipv4Address(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

// An IPv6 address written as hex groups with at most one "::"; false for anything else.
bool parseIPv6(const char* text, NetAddress* address) {
    // Groups before the "::" gather in head and those after it in tail, because the width of the
    // gap is known only at the end. "fe80::1" gives head {fe80} and tail {1}, which land in groups
    // 0 and 7 with zeros between.
    std::uint16_t head[8] = {};
    std::uint16_t tail[8] = {};
    int heads = 0;
    int tails = 0;
    bool gap = false;
    const char* at = text;
    // A leading "::" is taken here since the loop expects a group first. "::" alone then skips the
    // loop and gives the all-zero address; a single leading colon reaches the loop and fails for
    // want of digits.
    if (at[0] == ':' && at[1] == ':') {
        gap = true;
        at += 2;
    }
    while (*at != '\0') {
        unsigned value = 0;
        int digits = 0;
        // A fifth digit is read only so that the check below can see the group is too long.
        for (; digits < 5; ++digits, ++at) {
            const char c = *at;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        // The count of eight is checked before the group is stored, which keeps both arrays within
        // bounds.
        if (digits == 0 || digits > 4 || heads + tails == 8) {
            return false;
        }
        (gap ? tail[tails++] : head[heads++]) = static_cast<std::uint16_t>(value);
        if (*at == '\0') {
            break;
        }
        if (*at++ != ':') {
            return false;
        }
        // A second colon opens the gap, which may happen once. The text may end right after it, as
        // in "fe80::", but not after a single colon, as in "fe80:".
        if (*at == ':') {
            if (gap) {
                return false;
            }
            gap = true;
            ++at;
        } else if (*at == '\0') {
            return false;
        }
    }
    // The gap must stand for at least one group, so seven may be written beside it; without a gap
    // all eight must be.
    if (gap ? heads + tails > 7 : heads != 8) {
        return false;
    }
    std::uint16_t groups[8] = {};
    for (int i = 0; i < heads; ++i) {
        groups[i] = head[i];
    }
    // The tail is set against the right end: two tail groups go to places 6 and 7.
    for (int i = 0; i < tails; ++i) {
        groups[8 - tails + i] = tail[i];
    }
    *address = ipv6Address(groups);
    return true;
}

// The whole 127.x.x.x block counts for IPv4 but only ::1 for IPv6. An IPv4 loopback address mapped
// into IPv6 has other bytes set and does not count.
bool isLoopback(const NetAddress& address) {
    if (address.family == AddressFamily::IPv4) {
        return address.bytes[0] == 127;
    }
    for (int i = 0; i < 15; ++i) {
        if (address.bytes[i] != 0) {
            return false;
        }
    }
    return address.bytes[15] == 1;
}

// Compares everything but the port, so a script for an address applies to a connect to whichever
// port.
bool sameHost(const NetAddress& a, const NetAddress& b) {
    NetAddress withoutPort = b;
    withoutPort.port = a.port;
    return a == withoutPort;
}

// The place of a family in a socket's reach array: bindTo() fills it and settleConnect() reads it
// by the same index.
int familyIndex(AddressFamily family) {
    return family == AddressFamily::IPv4 ? 0 : 1;
}

} // namespace

// Lets a failed test expectation print an event in words. The names are picked by the kind's
// numeric value, so their order must follow the enum's.
void PrintTo(const SocketEvent& event, std::ostream* out) {
    static const char* const kinds[] = {"Read",  "Write",    "Accept", "Connect",
                                        "Close", "Resolved", "Timer",  "Other"};
    const auto kind = static_cast<std::size_t>(event.kind);
    *out << "{" << (event.side == SocketSide::Server ? "server" : "client") << " " << event.socket
         << " " << (kind < std::size(kinds) ? kinds[kind] : "?") << " " << event.error << "}";
}

// Sets the error and returns SOCKET_ERROR in one step. Calls that return a handle use it for the
// error alone and return INVALID_SOCKET themselves.
int FakeSockets::fail(int code) {
    lastError_ = code;
    return SOCKET_ERROR;
}

// The opening step of the calls that need no open socket to begin with. It records the call under
// INVALID_SOCKET, then uses up a scripted failure if one waits for this operation; false means
// lastError_ is set and the caller must stop.
bool FakeSockets::beginUnnamed(Op op) {
    calls_.push_back({op, INVALID_SOCKET});
    auto scripted = failures_.find(op);
    if (scripted == failures_.end()) {
        return true;
    }
    lastError_ = scripted->second;
    failures_.erase(scripted);
    return false;
}

// The opening step of the calls on a socket: records the call, applies a scripted failure, and
// turns the handle into a table index. On -1 lastError_ is already set, so callers just return
// their own failure value. The call is recorded even when it fails.
int FakeSockets::begin(Op op, SocketHandle socket) {
    calls_.push_back({op, socket});
    auto known = byHandle_.find(socket);
    // Handles stay in the map after closing, so a call on a closed socket can be told from one on
    // a handle that was not given out. Only the first kind is counted.
    if (known != byHandle_.end() && !sockets_[known->second].open) {
        ++callsOnClosed_;
    }
    const int index = known != byHandle_.end() && sockets_[known->second].open ? known->second : -1;
    // A scripted failure comes before the check of the handle, so it is what the caller sees even
    // on a closed socket, and it is used up by that.
    auto scripted = failures_.find(op);
    if (scripted != failures_.end()) {
        lastError_ = scripted->second;
        failures_.erase(scripted);
        if (index >= 0 && (op == Op::Accept || op == Op::Receive)) {
            // The call re-enables its event even when it fails.
            sockets_[index].acceptPosted = sockets_[index].acceptPosted && op != Op::Accept;
            sockets_[index].readPosted = sockets_[index].readPosted && op != Op::Receive;
            // With the posted flag down, whatever still waits is announced again: an Accept that
            // failed by script leaves the connection in the backlog and queues another Accept
            // event.
            refresh(index);
        }
        return -1;
    }
    if (index < 0) {
        lastError_ = SocketError::NotASocket;
    }
    return index;
}

// Holds one failure for each operation, whichever socket the next call names. Setting a second
// before the first is used replaces it.
void FakeSockets::failNext(Op op, int code) {
    failures_[op] = code;
}

// Returns the error code itself, not SOCKET_ERROR as the calls on sockets do.
int FakeSockets::startup() {
    if (!beginUnnamed(Op::Startup)) {
        return lastError_;
    }
    return 0;
}

SocketHandle FakeSockets::open(AddressFamily family) {
    if (!beginUnnamed(Op::Open)) {
        return INVALID_SOCKET;
    }
    if (family == AddressFamily::IPv6 && withoutIPv6_) {
        lastError_ = SocketError::FamilyNotSupported;
        return INVALID_SOCKET;
    }
    Socket socket;
    socket.family = family;
    // Handles come from a counter that accept() shares, so a closed socket's handle is not given
    // to the next one.
    socket.handle = nextHandle_++;
    // Adding an entry can move the table, so a Socket reference held across it is no longer valid;
    // the indexes kept in peers, backlogs and queues remain good.
    sockets_.push_back(socket);
    byHandle_[socket.handle] = static_cast<int>(sockets_.size() - 1);
    return socket.handle;
}

// Registers, replaces or, with a null watcher, removes the socket's watch; a removal is recorded
// as Unwatch.
int FakeSockets::watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) {
    const int index = begin(watcher != nullptr ? Op::Watch : Op::Unwatch, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    Socket& s = sockets_[index];
    // Events queued for the earlier watcher must not reach the new one, and a null watcher must
    // have none queued, as deliver() calls it unchecked. Lookups under way for the socket are
    // dropped too.
    dropPosted(index);
    s.watcher = watcher;
    s.side = side;
    // A new registration reports again whatever holds now.
    s.readPosted = false;
    s.acceptPosted = false;
    s.closePosted = false;
    s.writeWanted = s.state == State::Connected;
    // Removing the watch cancels the wake-up; replacing one watcher by another keeps it.
    if (watcher == nullptr) {
        s.wakeUp = false;
    }
    refresh(index);
    return 0;
}

// Both binds come here. A port conflicts only with open sockets, so closing one frees its port at
// once.
int FakeSockets::bindTo(Op op, SocketHandle socket, std::uint16_t port, bool loopback) {
    const int index = begin(op, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    if (sockets_[index].bound || sockets_[index].state != State::Fresh) {
        return fail(SocketError::Invalid);
    }
    // The number is drawn before the conflict check, so it is used up even when the bind then
    // fails.
    if (port == 0) {
        port = nextEphemeralPort_++;
    }
    // An IPv6 socket bound to every address takes IPv4 too.
    Reach reach[2] = {Reach::None, Reach::None};
    if (loopback) {
        reach[familyIndex(sockets_[index].family)] = Reach::Loopback;
    } else {
        reach[0] = Reach::Every;
        reach[1] = sockets_[index].family == AddressFamily::IPv6 ? Reach::Every : Reach::None;
    }
    for (const Socket& other : sockets_) {
        if (!other.open || !other.bound || other.port != port) {
            continue;
        }
        // Two sockets clash on a port if in some family both reach it and either takes every
        // address or both take loopback. IPv4 loopback on 5000 clashes with an IPv6 socket bound
        // to every address on 5000, but not with IPv6 loopback on 5000, since those two share no
        // family.
        for (int f = 0; f < 2; ++f) {
            if (reach[f] != Reach::None && other.reach[f] != Reach::None &&
                (reach[f] == Reach::Every || other.reach[f] == Reach::Every ||
                 reach[f] == other.reach[f])) {
                return fail(SocketError::AddressInUse);
            }
        }
    }
    sockets_[index].bound = true;
    sockets_[index].port = port;
    sockets_[index].reach[0] = reach[0];
    sockets_[index].reach[1] = reach[1];
    return 0;
}

int FakeSockets::bindAnyAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(Op::BindAny, socket, port, false);
}

int FakeSockets::bindLoopbackAddress(SocketHandle socket, std::uint16_t port) {
    return bindTo(Op::BindLoopback, socket, port, true);
}

// The backlog length asked for is ignored: the queue has no limit here. Listening again on a
// listening socket succeeds, but an unbound socket is refused.
int FakeSockets::listen(SocketHandle socket, int) {
    const int index = begin(Op::Listen, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    Socket& s = sockets_[index];
    if (!s.bound || (s.state != State::Fresh && s.state != State::Listening)) {
        return fail(SocketError::Invalid);
    }
    s.state = State::Listening;
    refresh(index);
    return 0;
}

SocketHandle FakeSockets::accept(SocketHandle socket) {
    const int index = begin(Op::Accept, socket);
    if (index < 0) {
        return INVALID_SOCKET;
    }
    if (sockets_[index].state != State::Listening) {
        fail(SocketError::Invalid);
        return INVALID_SOCKET;
    }
    // Lowered before the backlog is looked at, so the refresh below can announce the next
    // connection. With two waiting, the first accept() queues a second Accept event.
    sockets_[index].acceptPosted = false;
    if (sockets_[index].backlog.empty()) {
        fail(SocketError::WouldBlock);
        refresh(index);
        return INVALID_SOCKET;
    }
    const int accepted = sockets_[index].backlog.front();
    sockets_[index].backlog.pop_front();
    // This end has been in the table since the connect settled, without a handle. Bytes the client
    // sent meanwhile are in its inbound already, and the refresh below reports them for the first
    // time.
    Socket& end = sockets_[accepted];
    end.handle = nextHandle_++;
    end.family = sockets_[index].family;
    byHandle_[end.handle] = accepted;
    // The accepted socket takes over the listener's watch.
    end.watcher = sockets_[index].watcher;
    end.side = sockets_[index].side;
    // The new end reports once that it can be written to, after a Read if bytes are waiting.
    end.writeWanted = true;
    refresh(index);
    refresh(accepted);
    return end.handle;
}

// Returns 1 with the addresses in found, 0 when the name is refused, or SOCKET_ERROR with
// WouldBlock when the answer will come as a Resolved event. The socket matters only in the last
// case, since the others are settled within the call.
int FakeSockets::resolve(SocketHandle socket, const char* hostText, HostAddresses* found) {
    if (!beginUnnamed(Op::Resolve)) {
        return 0;
    }
    if (hostText == nullptr || hostText[0] == '\0' || host_names::isInvalidName(hostText)) {
        lastError_ = SocketError::HostNotFound;
        return 0;
    }
    *found = HostAddresses{};
    NetAddress address;
    if (host_names::isLoopbackName(hostText)) {
        *found = host_names::loopbackAddresses();
        return 1;
    }
    // Each parser writes the address only when it accepts the text, so trying the second after the
    // first has failed is sound.
    if (parseDotted(hostText, &address) || parseIPv6(hostText, &address)) {
        found->add(address);
        return 1;
    }
    // Any other name is looked up in the background, until answerLookups().
    auto known = byHandle_.find(socket);
    if (known == byHandle_.end() || !sockets_[known->second].open) {
        lastError_ = SocketError::NotASocket;
        return SOCKET_ERROR;
    }
    lookups_.push_back(Lookup{known->second, hostText});
    lastError_ = SocketError::WouldBlock;
    return SOCKET_ERROR;
}

// Turns the waiting lookups into queued Resolved events and returns how many; the watchers hear of
// them at the next delivery.
int FakeSockets::answerLookups() {
    int answered = 0;
    std::vector<Lookup> due;
    due.swap(lookups_);
    for (const Lookup& lookup : due) {
        const Socket& s = sockets_[lookup.socket];
        // A lookup started on a socket that has no watcher ends here without an event and is not
        // counted.
        if (!s.open || s.watcher == nullptr) {
            continue;
        }
        // Names are looked up now and not when resolve() was called, so a host made known in
        // between is still found.
        auto known = hosts_.find(lookup.host);
        SocketEvent event{s.side, s.handle, SocketEventKind::Resolved,
                          known == hosts_.end() ? SocketError::HostNotFound : 0};
        if (known != hosts_.end()) {
            event.found = known->second;
        }
        posted_.push_back({lookup.socket, event});
        ++answered;
    }
    return answered;
}

// Gives 0 for a closed, unknown or unbound socket, without recording a call or setting an error.
// Connecting does not bind, so a client that was not bound has port 0 here.
std::uint16_t FakeSockets::localPort(SocketHandle socket) {
    auto found = byHandle_.find(socket);
    if (found == byHandle_.end() || !sockets_[found->second].open) {
        return 0;
    }
    return sockets_[found->second].bound ? sockets_[found->second].port : 0;
}

int FakeSockets::connect(SocketHandle socket, const NetAddress& address) {
    const int index = begin(Op::Connect, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    // Recorded with the fake clock's time before the state is checked, so attempts refused below
    // are in the list; one failed by script in begin() is not.
    connects_.push_back(ConnectCall{socket, address, now_});
    Socket& s = sockets_[index];
    switch (s.state) {
    case State::Fresh:
        break;
    case State::Connecting:
        return fail(SocketError::AlreadyUnderWay);
    case State::Connected:
        return fail(SocketError::AlreadyConnected);
    // A listening socket cannot connect, and neither can one whose connect failed: another try
    // needs a new socket.
    default:
        return fail(SocketError::Invalid);
    }
    // Only this direction is refused; an IPv6 socket may connect to an IPv4 address.
    if (s.family == AddressFamily::IPv4 && address.family == AddressFamily::IPv6) {
        return fail(SocketError::FamilyNotSupported);
    }
    s.state = State::Connecting;
    s.connectTo = address;
    // Matching scripts are taken in the order they were added. Of those without a delay the later
    // code replaces the earlier, and the first with a delay ends the search: code 5 after 0 ms
    // followed by code 0 after 300 ms settles with 0 at 300 ms.
    for (const Script& script : scripts_) {
        if (sameHost(script.address, address)) {
            s.settleCode = script.code;
            if (script.milliseconds > 0) {
                // Settled by advance(), held or not.
                s.settleScripted = true;
                s.settleAt = now_ + script.milliseconds;
                return fail(SocketError::WouldBlock);
            }
        }
    }
    if (connectAtOnce_) {
        // Settling makes the server's end: the table grows, and s is looked up again.
        settleScripted(index);
        Socket& settled = sockets_[index];
        if (settled.state != State::Connected) {
            // Refused at once: the call says so, and no event follows.
            dropPosted(index);
            const int code =
                settled.settleCode != 0 ? settled.settleCode : SocketError::ConnectionRefused;
            // Marks the result as told, so a later refresh() does not report the failure again.
            settled.connectError = -1;
            return fail(code);
        }
        return 0;
    }
    // Even a connect settled here returns WouldBlock; the watcher learns the outcome from the
    // Connect event. A held one stays Connecting until completeConnects().
    if (!holdConnects_) {
        settleScripted(index);
    }
    return fail(SocketError::WouldBlock);
}

// A socket has one wake-up: asking again moves it. It falls due once, and only when advance()
// moves the clock that far.
int FakeSockets::wakeAfter(SocketHandle socket, unsigned milliseconds) {
    const int index = begin(Op::WakeAfter, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    sockets_[index].wakeUp = true;
    sockets_[index].wakeAt = now_ + milliseconds;
    return 0;
}

// The time given back is a point on the fake clock, not the time left. A null due just asks
// whether a wake-up is set.
bool FakeSockets::wakeUpWaiting(SocketHandle socket, unsigned* due) const {
    auto known = byHandle_.find(socket);
    if (known == byHandle_.end() || !sockets_[known->second].open ||
        !sockets_[known->second].wakeUp) {
        return false;
    }
    if (due != nullptr) {
        *due = sockets_[known->second].wakeAt;
    }
    return true;
}

void FakeSockets::scriptAddress(const NetAddress& address, int code, unsigned milliseconds) {
    scripts_.push_back(Script{address, code, milliseconds});
}

// Moves the clock in steps, one for each thing falling due. From 0, advance(100) with wake-ups at
// 30 and 70 stops at 30, at 70 and ends at 100. Events are only queued, so handlers run at
// delivery with the clock already at the end, and a wake-up they ask for counts from there.
void FakeSockets::advance(unsigned milliseconds) {
    const unsigned until = now_ + milliseconds;
    for (;;) {
        // The earliest of what falls due by then: a wake-up, or a scripted connect settling.
        int next = -1;
        bool wakeUp = false;
        // The first candidate may fall due exactly at the end; later ones must be strictly
        // earlier. On a tie the lower index goes first, and within one socket the connect goes
        // before the wake-up.
        unsigned due = until;
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            const Socket& s = sockets_[i];
            if (!s.open) {
                continue;
            }
            if (s.state == State::Connecting && s.settleScripted && s.settleAt <= due &&
                (next < 0 || s.settleAt < due)) {
                next = static_cast<int>(i);
                wakeUp = false;
                due = s.settleAt;
            }
            if (s.wakeUp && s.wakeAt <= due && (next < 0 || s.wakeAt < due)) {
                next = static_cast<int>(i);
                wakeUp = true;
                due = s.wakeAt;
            }
        }
        if (next < 0) {
            break;
        }
        now_ = due;
        Socket& s = sockets_[next];
        if (wakeUp) {
            // Lowered even when no watcher is there to be told; left up, the same wake-up would be
            // found again on each pass and the loop would not end.
            s.wakeUp = false;
            if (s.watcher != nullptr) {
                post(next, SocketEventKind::Timer, 0);
            }
        } else {
            s.settleScripted = false;
            settleScripted(next);
        }
    }
    now_ = until;
}

// A connect settles with its address's scripted code: 0 against the listeners there are.
void FakeSockets::settleScripted(int index) {
    Socket& s = sockets_[index];
    if (s.settleCode == 0) {
        settleConnect(index);
        return;
    }
    s.state = State::Failed;
    s.connectError = s.settleCode;
    refresh(index);
}

void FakeSockets::settleConnect(int index) {
    const NetAddress target = sockets_[index].connectTo;
    const int family = familyIndex(target.family);
    int listener = -1;
    // At most one open listener can match, because bindTo() refuses a second socket that reaches
    // the same port in the same family. An IPv6 listener bound to every address matches an IPv4
    // target through its IPv4 reach.
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        const Socket& s = sockets_[i];
        if (s.open && s.state == State::Listening && s.port == target.port &&
            (s.reach[family] == Reach::Every ||
             (s.reach[family] == Reach::Loopback && isLoopback(target)))) {
            listener = static_cast<int>(i);
        }
    }
    if (listener < 0) {
        sockets_[index].state = State::Failed;
        sockets_[index].connectError = SocketError::ConnectionRefused;
        refresh(index);
        return;
    }
    // The server's end is connected from this moment, before it is accepted, so the client can
    // already send. It gets its handle, watcher and side in accept().
    Socket end;
    end.state = State::Connected;
    end.peer = index;
    // From here on entries are reached by index, as the table may just have moved.
    sockets_.push_back(end);
    const int serverEnd = static_cast<int>(sockets_.size() - 1);
    sockets_[listener].backlog.push_back(serverEnd);
    sockets_[index].state = State::Connected;
    sockets_[index].peer = serverEnd;
    // A connectError of 0 is a success still to be reported, above 0 a failure still to be
    // reported, and -1 means there is nothing more to report.
    sockets_[index].connectError = 0;
    sockets_[index].writeWanted = true;
    // The client goes first, so its Connect and Write events are queued ahead of the listener's
    // Accept.
    refresh(index);
    refresh(listener);
}

void FakeSockets::completeConnects() {
    // The size is read anew on each pass because settling adds server ends. Those are connected
    // already and are passed over, as are connects that wait for advance().
    for (std::size_t i = 0; i < sockets_.size(); ++i) {
        if (sockets_[i].open && sockets_[i].state == State::Connecting &&
            !sockets_[i].settleScripted) {
            settleScripted(static_cast<int>(i));
        }
    }
}

int FakeSockets::send(SocketHandle socket, const void* bytes, int count) {
    const int index = begin(Op::Send, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    Socket& s = sockets_[index];
    if (s.state != State::Connected || s.shutDown) {
        return fail(SocketError::NotConnected);
    }
    if (s.resetCode != 0) {
        return fail(s.resetCode);
    }
    Socket& peer = sockets_[s.peer];
    if (!peer.open || peer.shutDown) {
        // The other end reads no more: the connection is broken.
        return fail(SocketError::ConnectionReset);
    }
    // Checked before the cast below, which would turn a negative count into a huge one.
    if (count < 0) {
        return fail(SocketError::Invalid);
    }
    // Takes what fits: with room for 10, sending 25 takes 10 and returns 10. The next send takes
    // nothing, fails with WouldBlock and asks for a Write event, which comes once setSendRoom()
    // gives room; the peer's reading gives none back.
    std::size_t taken = std::min(static_cast<std::size_t>(count), s.sendRoom);
    if (taken == 0 && count > 0) {
        s.writeWanted = true;
        return fail(SocketError::WouldBlock);
    }
    if (s.sendRoom != Unlimited) {
        s.sendRoom -= taken;
    }
    const std::uint8_t* from = static_cast<const std::uint8_t*>(bytes);
    peer.inbound.insert(peer.inbound.end(), from, from + taken);
    refresh(s.peer);
    return static_cast<int>(taken);
}

int FakeSockets::receive(SocketHandle socket, void* bytes, int capacity) {
    const int index = begin(Op::Receive, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    Socket& s = sockets_[index];
    if (s.state != State::Connected) {
        return fail(SocketError::NotConnected);
    }
    if (capacity < 0) {
        return fail(SocketError::Invalid);
    }
    // Lowered so that the refresh at the end can announce what is left: reading 10 of 25 bytes
    // queues another Read for the other 15.
    s.readPosted = false;
    int result = 0;
    // The order matters: bytes that arrived are handed over before a reset is reported, and an
    // empty open connection would block. What remains is an orderly end, which leaves the result
    // at 0.
    if (!s.inbound.empty()) {
        std::size_t count = std::min(static_cast<std::size_t>(capacity), s.inbound.size());
        std::uint8_t* to = static_cast<std::uint8_t*>(bytes);
        std::copy_n(s.inbound.begin(), count, to);
        s.inbound.erase(s.inbound.begin(), s.inbound.begin() + static_cast<long>(count));
        result = static_cast<int>(count);
    } else if (s.resetCode != 0) {
        result = fail(s.resetCode);
    } else if (!s.peerGone && !s.shutDown) {
        result = fail(SocketError::WouldBlock);
    }
    // Reading the last byte after the peer has gone is what queues the Close event.
    refresh(index);
    return result;
}

// Ends this side's sending but leaves the socket open, with bytes already received still readable.
// The peer gets its Close after reading what was sent, and its own sends then fail with
// ConnectionReset. A second call succeeds and changes nothing.
int FakeSockets::shutdown(SocketHandle socket) {
    const int index = begin(Op::Shutdown, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    Socket& s = sockets_[index];
    if (s.state != State::Connected) {
        return fail(SocketError::NotConnected);
    }
    if (!s.shutDown) {
        s.shutDown = true;
        sockets_[s.peer].peerGone = true;
        refresh(s.peer);
    }
    return 0;
}

int FakeSockets::close(SocketHandle socket) {
    const int index = begin(Op::Close, socket);
    if (index < 0) {
        return SOCKET_ERROR;
    }
    closeIndex(index, 0);
    return 0;
}

// Breaks a connection on the test's behalf: it is not recorded as a call, and an unknown or closed
// handle is ignored.
void FakeSockets::reset(SocketHandle socket) {
    auto known = byHandle_.find(socket);
    if (known != byHandle_.end() && sockets_[known->second].open) {
        closeIndex(known->second, SocketError::ConnectionReset);
    }
}

// The entry stays in the table with its state, peer and unread bytes, so indexes held elsewhere
// stay good and unread() and peerOf() still answer. A resetCode of 0 is an orderly close for the
// peer.
void FakeSockets::closeIndex(int index, int resetCode) {
    Socket& s = sockets_[index];
    s.open = false;
    s.watcher = nullptr;
    s.wakeUp = false;
    // Needed because the watcher is now null and deliver() would call through it.
    dropPosted(index);
    if (s.state == State::Connected) {
        Socket& peer = sockets_[s.peer];
        peer.peerGone = true;
        if (resetCode != 0) {
            peer.resetCode = resetCode;
        }
        refresh(s.peer);
    }
    if (s.state == State::Listening) {
        // Connections nobody accepted are reset.
        std::deque<int> waiting;
        waiting.swap(s.backlog);
        // Each waiting end is connected and has no backlog of its own, so this goes one level
        // deep; its client gets a Close carrying the reset code.
        for (int end : waiting) {
            closeIndex(end, SocketError::ConnectionReset);
        }
    }
}

// Sets the room left and does not add to it. Setting 0 makes the next send of any bytes fail with
// WouldBlock, and setting 10 after that queues the Write event.
void FakeSockets::setSendRoom(SocketHandle socket, std::size_t bytes) {
    auto known = byHandle_.find(socket);
    if (known != byHandle_.end()) {
        sockets_[known->second].sendRoom = bytes;
        refresh(known->second);
    }
}

// Forgets the queued events and waiting lookups of one socket; those of the others keep their
// order.
void FakeSockets::dropPosted(int index) {
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                                 [index](const Posted& p) { return p.socket == index; }),
                  posted_.end());
    lookups_.erase(std::remove_if(lookups_.begin(), lookups_.end(),
                                  [index](const Lookup& l) { return l.socket == index; }),
                   lookups_.end());
}

void FakeSockets::post(int index, SocketEventKind kind, int error) {
    const Socket& s = sockets_[index];
    // The side and handle are copied as they are now, so the event tells of the socket at the time
    // of queuing.
    posted_.push_back({index, SocketEvent{s.side, s.handle, kind, error}});
}

// Turns what holds for a socket into events, and so must follow each change that could make one
// due. The posted flags let a condition be announced once until the call that answers it, such as
// receive() for Read, lowers its flag.
void FakeSockets::refresh(int index) {
    Socket& s = sockets_[index];
    // Nothing is lost by leaving early: no flag is raised, so the same conditions are reported
    // when watch() or accept() refreshes the socket later.
    if (!s.open || s.watcher == nullptr || s.handle == INVALID_SOCKET) {
        return;
    }
    switch (s.state) {
    case State::Listening:
        if (s.side == SocketSide::Server && !s.backlog.empty() && !s.acceptPosted) {
            s.acceptPosted = true;
            post(index, SocketEventKind::Accept, 0);
        }
        break;
    case State::Failed:
        if (s.side == SocketSide::Client && s.connectError > 0) {
            post(index, SocketEventKind::Connect, s.connectError);
            s.connectError = -1;
        }
        break;
    case State::Connected:
        if (s.side == SocketSide::Client && s.connectError == 0) {
            post(index, SocketEventKind::Connect, 0);
            s.connectError = -1;
        }
        // After a Close the socket queues no further Read or Write.
        if (s.closePosted) {
            break;
        }
        // The close is seen once the bytes before it have been read.
        if (!s.readPosted && !s.inbound.empty()) {
            s.readPosted = true;
            post(index, SocketEventKind::Read, 0);
        } else if (!s.readPosted && s.peerGone) {
            s.closePosted = true;
            post(index, SocketEventKind::Close, s.resetCode);
            break;
        }
        // A Write comes once for each time it is wanted: after connecting, after a new watch, or
        // after a send that found no room.
        if (s.writeWanted && s.sendRoom > 0) {
            s.writeWanted = false;
            post(index, SocketEventKind::Write, 0);
        }
        break;
    default:
        break;
    }
}

bool FakeSockets::deliver() {
    if (posted_.empty()) {
        return false;
    }
    // Copied and taken off the queue before the watcher runs, because the handler may close
    // sockets or cause new events and so change the queue.
    Posted next = posted_.front();
    posted_.pop_front();
    // Events of a socket closed or watched anew were dropped when that happened.
    sockets_[next.socket].watcher->onSocketEvent(next.event);
    return true;
}

// Events that handlers cause are delivered in the same run. The limit ends a run in which they
// keep causing more; the return value then equals it.
int FakeSockets::deliverAll(int limit) {
    int delivered = 0;
    while (delivered < limit && deliver()) {
        ++delivered;
    }
    return delivered;
}

std::vector<SocketEvent> FakeSockets::postedEvents() const {
    std::vector<SocketEvent> events;
    for (const Posted& p : posted_) {
        events.push_back(p.event);
    }
    return events;
}

// Counts failed calls as well. Calls recorded without a socket, such as Open or Resolve, are found
// under INVALID_SOCKET.
int FakeSockets::callsOf(Op op, SocketHandle socket) const {
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), Call{op, socket}));
}

bool FakeSockets::isOpen(SocketHandle socket) const {
    auto known = byHandle_.find(socket);
    return known != byHandle_.end() && sockets_[known->second].open;
}

// Bytes that reached the socket and were not received, counted even after it has closed; 0 for an
// unknown handle.
std::size_t FakeSockets::unread(SocketHandle socket) const {
    auto known = byHandle_.find(socket);
    return known != byHandle_.end() ? sockets_[known->second].inbound.size() : 0;
}

// Gives INVALID_SOCKET for a socket that has not connected. The server's end has a handle of its
// own only from accept() on.
SocketHandle FakeSockets::peerOf(SocketHandle socket) const {
    auto known = byHandle_.find(socket);
    if (known == byHandle_.end() || sockets_[known->second].peer < 0) {
        return INVALID_SOCKET;
    }
    return sockets_[sockets_[known->second].peer].handle;
}
