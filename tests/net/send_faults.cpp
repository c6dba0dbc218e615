// A fault injector for vorlix_peer_faults, linked in with --wrap=send and --wrap=recv: the socket
// layer's sends are cut short or would block now and then, and its reads are interrupted, as a
// busy system does. VORLIX_FAULT_SEED seeds the choices (default 1), so a run can be repeated.
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" ssize_t __real_send(int descriptor, const void* bytes, size_t count, int flags);
extern "C" ssize_t __real_recv(int descriptor, void* bytes, size_t count, int flags);

namespace {

// One in 'every' times, from a generator of its own.
bool oneIn(unsigned every) {
    static std::uint64_t state = [] {
        const char* text = std::getenv("VORLIX_FAULT_SEED");
        std::uint64_t seed = text != nullptr ? std::strtoull(text, nullptr, 10) : 1;
        return seed * 2654435761u + 1;
    }();
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % every == 0;
}

} // namespace

extern "C" ssize_t __wrap_send(int descriptor, const void* bytes, size_t count, int flags) {
    if (count > 1 && oneIn(5)) {
        return __real_send(descriptor, bytes, count / 2, flags);
    }
    if (oneIn(10)) {
        errno = EAGAIN;
        return -1;
    }
    return __real_send(descriptor, bytes, count, flags);
}

extern "C" ssize_t __wrap_recv(int descriptor, void* bytes, size_t count, int flags) {
    if (oneIn(8)) {
        errno = EINTR;
        return -1;
    }
    return __real_recv(descriptor, bytes, count, flags);
}
