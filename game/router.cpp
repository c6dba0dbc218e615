// The router's mapping of the server's port: when the Session asks for it and gives it back, and
// what its answer puts in the log and under the title, the address to give a friend.
#include "game/router.h"

#include "game/session.h"

#include <cstdio>
#include <cstring>

namespace {

struct ReservedRange {
    std::uint8_t first;
    std::uint8_t second;
    int prefix;
};

const ReservedRange ReservedRanges[] = {
    {0, 0, 8},     {10, 0, 8},     {100, 64, 10}, {127, 0, 8}, {169, 254, 16},
    {172, 16, 12}, {192, 168, 16}, {198, 18, 15}, {224, 0, 3},
};

// The /24 ranges, by their first three bytes.
const std::uint8_t Reserved24[][3] = {{192, 0, 0}, {192, 0, 2}, {198, 51, 100}, {203, 0, 113}};

// Appends text to the lines, as much as fits, with a line feed after it.
void appendLine(char* lines, std::size_t capacity, const char* text) {
    std::size_t length = std::strlen(lines);
    std::snprintf(lines + length, capacity - length, "%s\n", text);
}

} // namespace

bool isPublicAddress(const std::uint8_t (&address)[4]) {
    const std::uint32_t value = (std::uint32_t{address[0]} << 24) |
                                (std::uint32_t{address[1]} << 16) |
                                (std::uint32_t{address[2]} << 8) | address[3];
    for (const ReservedRange& range : ReservedRanges) {
        const std::uint32_t base =
            (std::uint32_t{range.first} << 24) | (std::uint32_t{range.second} << 16);
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
        if ((value & mask) == base) {
            return false;
        }
    }
    for (const auto& range : Reserved24) {
        if (address[0] == range[0] && address[1] == range[1] && address[2] == range[2]) {
            return false;
        }
    }
    return true;
}

bool hasAddress6(const std::uint8_t (&address)[16]) {
    for (std::uint8_t byte : address) {
        if (byte != 0) {
            return true;
        }
    }
    return false;
}

std::size_t formatAddress4(const std::uint8_t (&address)[4], char* text, std::size_t capacity) {
    int written = std::snprintf(text, capacity, "%u.%u.%u.%u", address[0], address[1], address[2],
                                address[3]);
    return written < 0 ? 0 : std::strlen(text);
}

std::size_t formatAddress6(const std::uint8_t (&address)[16], char* text, std::size_t capacity) {
    unsigned groups[8];
    for (int i = 0; i < 8; ++i) {
        groups[i] = (unsigned{address[2 * i]} << 8) | address[2 * i + 1];
    }
    // The first of the longest runs of two or more zero groups becomes "::".
    int runStart = -1;
    int runLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) {
            ++j;
        }
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    char built[48] = "";
    std::size_t length = 0;
    for (int i = 0; i < 8; ++i) {
        if (i == runStart) {
            length += static_cast<std::size_t>(
                std::snprintf(built + length, sizeof built - length, "::"));
            i += runLength - 1;
            continue;
        }
        const bool afterRun = runStart >= 0 && i == runStart + runLength;
        length += static_cast<std::size_t>(std::snprintf(
            built + length, sizeof built - length, i == 0 || afterRun ? "%x" : ":%x", groups[i]));
    }
    std::snprintf(text, capacity, "%s", built);
    return capacity == 0 ? 0 : std::strlen(text);
}

void Session::askRouter() {
    releaseRouterMapping();
    // The practice opponent's loopback server has no port to open, and --no-router or the
    // settings' router switch turned off asks nothing.
    if (router_ == nullptr || !routerAllowed_ || !settings_.router || serveOnLoopbackOnly_) {
        return;
    }
    logEvent("router search...");
    routerRequest_ = router_->requestMapping(link_.serverPort(), this);
}

void Session::releaseRouterMapping() {
    if (routerRequest_ != 0) {
        router_->removeMapping();
        routerRequest_ = 0;
    }
    state_.routerAnswered = false;
    state_.routerAnswer = RouterAnswer{};
    std::memset(state_.addressText, 0, sizeof state_.addressText);
}

void Session::onRouterAnswer(const RouterAnswer& answer) {
    if (routerRequest_ == 0 || answer.request != routerRequest_) {
        return;
    }
    state_.routerAnswered = true;
    state_.routerAnswer = answer;
    char* lines = state_.addressText;
    std::memset(lines, 0, sizeof state_.addressText);
    char address[48];
    char text[AddressTextSize];
    formatAddress4(answer.externalAddress, address, sizeof address);
    if (answer.outcome == RouterOutcome::Mapped) {
        logEvent(answer.way == RouterWay::NatPmp ? "router NAT-PMP OK" : "router UPnP OK");
        if (isPublicAddress(answer.externalAddress)) {
            std::snprintf(text, sizeof text, "public %s:%u", address, answer.externalPort);
            logEvent(text);
            std::snprintf(text, sizeof text, "接続先 %s:%u", address, answer.externalPort);
        } else {
            // An outer router (carrier-grade NAT, a second router at home) stands between this
            // one and the internet: the mapping is kept, for an outer one that forwards it.
            std::snprintf(text, sizeof text, "not public: %s", address);
            logEvent(text);
            std::snprintf(text, sizeof text, "外部アドレス %s は非公開: 外のルータでポート転送を",
                          address);
        }
    } else {
        logEvent("router not found");
        std::snprintf(text, sizeof text, "ルータ応答なし: 外から届くには手でポート転送を");
    }
    appendLine(lines, sizeof state_.addressText, text);
    if (hasAddress6(answer.globalAddress6)) {
        formatAddress6(answer.globalAddress6, address, sizeof address);
        std::snprintf(text, sizeof text, "IPv6 %s", address);
        logEvent(text);
        std::snprintf(text, sizeof text, "接続先 [%s]:%u", address, answer.port);
        appendLine(lines, sizeof state_.addressText, text);
    }
    host_.requestRepaint();
}
