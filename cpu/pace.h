// A person's pace at the keys: how long a player looks before it acts and how far apart its keys
// come, drawn anew for every key from spreads that look like a person's.
#pragma once

#include <cstdint>
#include <random>

// The pace of one strength. Times are in milliseconds; the spreads are of the time's logarithm,
// as a person's reaction and movement times are skewed towards the slow side.
struct Pace {
    int minGapMs;        // no two keys come closer than this
    int gapMs;           // the median time from one key of a move to the next
    double gapSpread;    // 0.0 a metronome; 0.3 a person's tapping
    int repeatPercent;   // the time of a key that repeats the last one, in percent of a fresh one
    int reactionMs;      // the median look at a well that changed as the player expected
    double reactionSpread;
    int surpriseMs;      // the median extra look at a well that changed as it did not expect
};

// The times at which a player may release its next key, drawn from its pace.
class KeyClock {
  public:
    KeyClock(const Pace& pace, std::uint32_t seed) : pace_(pace), random_(seed) {}

    // A key was released at nowMs; repeat when it is the same key as the one before.
    void keyReleased(long long nowMs, bool repeat);
    // The well changed at nowMs: the next key waits for a look at it, a longer one after a
    // surprise. A look that would end before the next key's gap has passed changes nothing.
    void wellChanged(long long nowMs, bool surprise);
    // The earliest time of the next key.
    long long readyAt() const { return readyAt_; }
    bool ready(long long nowMs) const { return nowMs >= readyAt_; }
    // The earliest time of a key the player has ready while its chain runs, with no look waited
    // for: a little above the least gap after the last key, as a prepared key comes.
    long long preparedAt() const { return preparedAt_; }

  private:
    // A time around the median with the spread, never below the floor.
    long long draw(int medianMs, double spread, int floorMs);

    const Pace& pace_;
    std::mt19937 random_;
    long long lastKeyAt_ = -1000000;
    long long readyAt_ = 0;
    long long preparedAt_ = 0;
};
