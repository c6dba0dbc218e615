// Running the copy under the headless front end until something holds, and reading its log.
#include "loopback_peer.h"

#include "../support.h"

#include "frontends/headless/headless.h"
#include "game/session.h"

#include <algorithm>

// Pumps the front end in short slices with the condition tested between them, and cuts the
// session's log into lines for exact, whole-line lookups.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    long long deadline = monotonicMs() + timeoutMs;
    while (!done()) {
        long long left = deadline - monotonicMs();
        if (left <= 0) {
            // A timeout of 0 or less ends here without pumping, yet the condition still decides
            // the result.
            return done();
        }
        // At most 10 ms per slice, so the condition is tested often; the cap also keeps the cast
        // within int.
        headlessPump(static_cast<int>(std::min(left, 10LL)));
    }
    return true;
}

std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::string text(state().logText);
    std::size_t start = 0;
    // "a\n\nb" gives "a", "" and "b"; a final newline adds no empty line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool logHas(const std::string& line) {
    std::vector<std::string> lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
