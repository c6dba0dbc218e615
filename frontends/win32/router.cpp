// The Router on Windows: the router thread, its command queue and the message of its answers.
// Windows Sockets 2 comes before the IP helper, which needs its types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include "frontends/win32/router.h"

#include <cstring>
#include <vector>

// Two threads meet here through two queues under one lock. The window's thread queues commands
// with send, and the router thread, running work_, takes them with waitForCommand and queues what
// it finds with answer, which posts RouterMessage. deliverNext then takes the answers off, oldest
// first, and passes them to requests_. The thread starts with the first requestMapping and runs
// until the destructor's Stop.
Win32Router::Win32Router(RouterWork work, const RouterTimes& times) : work_(work), times_(times) {
    InitializeCriticalSection(&lock_);
    InitializeConditionVariable(&commandsWaiting_);
}

Win32Router::~Win32Router() {
    if (thread_ != nullptr) {
        // Stop queues behind any earlier commands, so those are taken first. The wait has no limit
        // and relies on work_ returning; the lock can go only after that, as the thread still uses
        // it.
        send(RouterCommand{RouterCommand::Kind::Stop, 0, 0});
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    DeleteCriticalSection(&lock_);
}

void Win32Router::setWindow(HWND window) {
    EnterCriticalSection(&lock_);
    window_ = window;
    LeaveCriticalSection(&lock_);
}

DWORD WINAPI Win32Router::threadMain(void* router) {
    auto* self = static_cast<Win32Router*>(router);
    // The libraries speak Windows Sockets 2, started here for this thread's use.
    WSADATA data;
    // The work runs even if the startup fails; only a successful startup is paired with a cleanup.
    const bool started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    self->work_(*self, self->times_);
    if (started) {
        WSACleanup();
    }
    return 0;
}

void Win32Router::send(const RouterCommand& command) {
    EnterCriticalSection(&lock_);
    commands_.push_back(command);
    LeaveCriticalSection(&lock_);
    // A wake that comes before the thread sleeps loses nothing, since waitForCommand looks at the
    // queue first.
    WakeConditionVariable(&commandsWaiting_);
}

std::uint32_t Win32Router::requestMapping(std::uint16_t port, RouterWatcher* watcher) {
    const RouterCommand map = requests_.request(port, watcher);
    if (thread_ == nullptr) {
        // Asking takes seconds and blocks: it runs off the window's thread.
        thread_ = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    }
    send(map);
    return map.request;
}

void Win32Router::removeMapping() {
    if (requests_.remove()) {
        send(RouterCommand{RouterCommand::Kind::Unmap, 0, 0});
    }
}

bool Win32Router::deliverNext() {
    for (;;) {
        EnterCriticalSection(&lock_);
        if (answers_.empty()) {
            LeaveCriticalSection(&lock_);
            return false;
        }
        RouterAnswer next = answers_.front();
        answers_.pop_front();
        LeaveCriticalSection(&lock_);
        // Called outside the lock, so the router thread can queue answers meanwhile. An answer
        // that is turned down is dropped and the next one tried.
        if (requests_.deliver(next)) {
            return true;
        }
    }
}

RouterCommand Win32Router::waitForCommand(unsigned timeoutMs) {
    EnterCriticalSection(&lock_);
    // The deadline is fixed once, so early wakes don't lengthen the wait: with 500 ms, a wake at
    // 200 that finds no command sleeps for 300 more. A timeout of 0 only polls.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (commands_.empty()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || !SleepConditionVariableCS(&commandsWaiting_, &lock_,
                                                         static_cast<DWORD>(deadline - now))) {
            // A command may have arrived just as the time ran out; it is still taken. Otherwise a
            // default RouterCommand reports the timeout.
            if (commands_.empty()) {
                LeaveCriticalSection(&lock_);
                return RouterCommand{};
            }
        }
    }
    RouterCommand command = commands_.front();
    commands_.pop_front();
    LeaveCriticalSection(&lock_);
    return command;
}

void Win32Router::answer(const RouterAnswer& answer) {
    EnterCriticalSection(&lock_);
    answers_.push_back(answer);
    HWND window = window_;
    LeaveCriticalSection(&lock_);
    // Without a window the answer stays queued until a later deliverNext.
    if (window != nullptr) {
        PostMessageA(window, RouterMessage, 0, 0);
    }
}

long long Win32Router::nowMs() {
    return static_cast<long long>(GetTickCount64());
}

bool Win32Router::globalAddress6(std::uint8_t (&address)[16]) {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // A call that finds the buffer too small puts the needed size in size, and the next try grows
    // to it. The adapters can change in between, hence up to three tries.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET6, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return false;
    }
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        for (IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            // The mask keeps the top three bits: first bytes 0x20 to 0x3F pass, while a link-local
            // 0xFE gives 0xE0 and fails.
            const auto* inet6 = reinterpret_cast<const sockaddr_in6*>(unicast->Address.lpSockaddr);
            // Global unicast addresses are those of 2000::/3, once the system uses them.
            if (inet6->sin6_family == AF_INET6 && unicast->DadState == IpDadStatePreferred &&
                (inet6->sin6_addr.s6_addr[0] & 0xE0) == 0x20) {
                std::memcpy(address, inet6->sin6_addr.s6_addr, sizeof address);
                return true;
            }
        }
    }
    return false;
}
