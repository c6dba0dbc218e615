// The socket interface on POSIX, in the asynchronous-select model the versus link expects: the
// front end's loop watches the descriptors listed by currentWatches() and reports what it saw
// (socketReady), which becomes SocketEvents posted for the watcher of each socket. The loop hands
// the posted events over one by one (deliverNext), from its own turn, never from inside a call
// of the interface.
//
// Read is posted once until the next receive, Accept once until the next accept, Connect when a
// connect completes (its Winsock error code when it failed), Close once when the peer has closed
// (told from data by peeking, after the data before it has been read; where poll() reports a
// peer's close apart, the peek is made only then), Write once a connected socket can send and
// again after a send that would have blocked. Interrupted calls are retried inside the layer,
// sends never raise SIGPIPE, and an event for a socket that was closed or unwatched since it was
// posted is never delivered.
#pragma once

#include "seam/sockets.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// What the layer tells its front end's loop.
class PosixSocketsListener {
  public:
    // The set of watched descriptors or their events changed.
    virtual void watchesChanged() = 0;
    // An event was posted and waits for deliverNext.
    virtual void eventPosted() = 0;

  protected:
    ~PosixSocketsListener() = default;
};

class PosixSockets final : public Sockets {
  public:
    enum : int { MaxWatches = 64 };
    struct Watch {
        int descriptor;
        // POLLIN (with POLLRDHUP where the system has it) and POLLOUT, as poll() takes them.
        short pollEvents;
    };

    PosixSockets();
    ~PosixSockets();
    PosixSockets(const PosixSockets&) = delete;
    PosixSockets& operator=(const PosixSockets&) = delete;

    // The listener may be null: a loop that reads the watches afresh before every wait and
    // delivers after it needs none.
    void setListener(PosixSocketsListener* listener) { listener_ = listener; }

    int startup() override;
    SocketHandle open(AddressFamily family) override;
    int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) override;
    int bindAnyAddress(SocketHandle socket, std::uint16_t port) override;
    int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) override;
    int listen(SocketHandle socket, int backlog) override;
    SocketHandle accept(SocketHandle socket) override;
    // Names not known at once are looked up by a thread of their own; the answer comes back
    // through a channel among the watches, as the socket's Resolved event.
    int resolve(SocketHandle socket, const char* hostText, HostAddresses* found) override;
    std::uint16_t localPort(SocketHandle socket) override;
    // An IPv6 socket reaches an IPv4 address through its IPv4-mapped address.
    int connect(SocketHandle socket, const NetAddress& address) override;
    // The wake-ups come from one timer descriptor among the watches.
    int wakeAfter(SocketHandle socket, unsigned milliseconds) override;
    int send(SocketHandle socket, const void* bytes, int count) override;
    int receive(SocketHandle socket, void* bytes, int capacity) override;
    int shutdown(SocketHandle socket) override;
    int close(SocketHandle socket) override;
    int lastError() override;

    // The descriptors to watch now and for what; returns how many were written (at most
    // capacity).
    int currentWatches(Watch* watches, int capacity) const;
    // Reports what poll() (or a GLib watch) saw on a descriptor; posts the events it means.
    void socketReady(int descriptor, short pollRevents);
    // Hands the oldest posted event to its watcher; false when none was waiting.
    bool deliverNext();
    bool hasPosted() const { return !posted_.empty(); }
    std::size_t postedCount() const { return posted_.size(); }
    // Posts an event for the watcher as the layer itself does (for tests of the loops).
    void post(SocketWatcher* watcher, const SocketEvent& event);

  private:
    struct Entry;
    struct LookupChannel;
    struct PendingLookup {
        unsigned long long request;
        SocketHandle socket;
    };
    struct Posted {
        SocketWatcher* watcher;
        SocketEvent event;
    };
    Entry* entryOf(int descriptor) const;
    Entry* entryOfHandle(SocketHandle socket) const;
    Entry* knownSocket(SocketHandle socket);
    Entry* adopt(int descriptor, int phase);
    void dropPosted(SocketHandle socket);
    void abandonLookups(SocketHandle socket);
    void takeLookupAnswers();
    void notifyWatchesChanged();
    // Tells the listener when the entry's watch differs from what it was before a change.
    void watchesFollow(const Entry& entry, short before);
    int bindTo(SocketHandle socket, bool loopback, std::uint16_t port);
    void setTimer();
    void cancelWakeUp(SocketHandle socket);
    void wakeDueSockets();
    // Records the Winsock code of errno and gives SOCKET_ERROR.
    int failWithErrno();

    Entry* entries_;
    int lastError_ = 0;
    unsigned openings_ = 0; // sockets opened so far: every handle's upper half differs
    std::deque<Posted> posted_;
    std::shared_ptr<LookupChannel> lookups_;
    std::vector<PendingLookup> pendingLookups_;
    unsigned long long lookupsStarted_ = 0;
    struct WakeUp {
        SocketHandle socket;
        long long due; // monotonic nanoseconds
    };
    std::vector<WakeUp> wakeUps_;
    int timer_ = -1;
    PosixSocketsListener* listener_ = nullptr;
};
