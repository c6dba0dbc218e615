// A person's pace: log-normal reaction and movement times, each above the strength's floor.
#include "cpu/pace.h"

#include <algorithm>
#include <cmath>

namespace {

// A prepared key comes at about 1.15 times the least gap, spread a little.
constexpr int PreparedPercent = 110;
constexpr double PreparedSpread = 0.10;

} // namespace

long long KeyClock::draw(int medianMs, double spread, int floorMs) {
    // Box and Muller's normal draw from two uniform ones, the same on every system.
    const double u1 = (static_cast<double>(random_()) + 1.0) / 4294967296.0;
    const double u2 = static_cast<double>(random_()) / 4294967296.0;
    const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    const double ms = static_cast<double>(medianMs) * std::exp(spread * normal);
    return std::max<long long>(floorMs, std::llround(ms));
}

void KeyClock::keyReleased(long long nowMs, bool repeat) {
    lastKeyAt_ = nowMs;
    const int median = repeat ? pace_.gapMs * pace_.repeatPercent / 100 : pace_.gapMs;
    readyAt_ = nowMs + draw(median, pace_.gapSpread, pace_.minGapMs);
    preparedAt_ =
        nowMs + draw(pace_.minGapMs * PreparedPercent / 100, PreparedSpread, pace_.minGapMs);
}

void KeyClock::wellChanged(long long nowMs, bool surprise) {
    long long look = draw(pace_.reactionMs, pace_.reactionSpread, 0);
    if (surprise) {
        look += draw(pace_.surpriseMs, pace_.reactionSpread, 0);
    }
    readyAt_ = std::max({readyAt_, nowMs + look, lastKeyAt_ + pace_.minGapMs});
}
