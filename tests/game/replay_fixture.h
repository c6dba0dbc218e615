// What the replay tests share: a Host that hashes every frame shown while a game is recorded, a
// shelf that keeps replays in memory, and games played with random keys.
#pragma once

#include "game/replay_player.h"
#include "game/session.h"
#include "seam/host.h"
#include "seam/replay_shelf.h"
#include "tests/fakes/fake_sockets.h"
#include "view/frame_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

// Draws the Session's frame on every repaint and tick frame while its game is recorded, and keeps
// each picture's hash, a picture shown twice in a row once.
class FrameHashingHost final : public Host {
  public:
    struct Answer {
        std::string host;
        std::string port;
    };

    void watch(const Session& session) { session_ = &session; }
    void startTimer(unsigned) override {}
    void stopTimer() override {}
    void requestRepaint() override { hashFrame(); }
    void presentFrame() override { hashFrame(); }
    void showAboutBox() override {}
    bool runServerDialog(char* port, int capacity) override {
        return answer(nullptr, 0, port, capacity);
    }
    bool runClientDialog(char* host, int hostCapacity, char* port, int portCapacity) override {
        return answer(host, hostCapacity, port, portCapacity);
    }
    void showMessageBox(const char* text, const char*) override { boxes.push_back(text); }
    void quit() override {}
    std::uint32_t tickCount() override { return ticksAtStart; }

    // Hashes the frame the Session shows now, recorded or not.
    void hashFrame(bool always = false) {
        if (session_ == nullptr || (!always && !session_->recorder().active())) {
            return;
        }
        // A frame drawn from the same values as the last is the same picture.
        if (!painter_.drawIfChanged(session_->frameInputs())) {
            return;
        }
        std::uint64_t hash = 1469598103934665603ull;
        const std::uint32_t* pixels = painter_.pixels();
        for (int i = 0; i + 1 < FrameWidth * FrameHeight; i += 2) {
            std::uint64_t word = pixels[i] | static_cast<std::uint64_t>(pixels[i + 1]) << 32;
            hash = (hash ^ word) * 0x100000001B3ull;
            hash ^= hash >> 29;
        }
        if (frames.empty() || frames.back() != hash) {
            frames.push_back(hash);
        }
    }

    std::uint32_t ticksAtStart = 1;
    std::deque<Answer> answers;
    std::vector<std::uint64_t> frames;
    std::vector<std::string> boxes;

  private:
    bool answer(char* host, int hostCapacity, char* port, int portCapacity) {
        if (answers.empty()) {
            return false;
        }
        Answer next = answers.front();
        answers.pop_front();
        if (host != nullptr) {
            std::snprintf(host, static_cast<std::size_t>(hostCapacity), "%s", next.host.c_str());
        }
        std::snprintf(port, static_cast<std::size_t>(portCapacity), "%s", next.port.c_str());
        return true;
    }

    const Session* session_ = nullptr;
    FramePainter painter_;
};

// Keeps every replay handed to it, in order.
class MemoryShelf final : public ReplayShelf {
  public:
    struct Kept {
        std::string mode;
        std::string level;
        std::vector<std::uint8_t> bytes;
    };
    void keep(const char* modeName, const char* levelName, const std::uint8_t* bytes,
              std::size_t count) override {
        kept.push_back({modeName, levelName, std::vector<std::uint8_t>(bytes, bytes + count)});
    }
    std::vector<Kept> kept;
};

// The keys a player presses in play, weighted towards rotating; Space, Enter, Esc and F1 do
// nothing there and are not recorded.
inline Key randomPlayKey(std::mt19937& random) {
    static const Key keys[] = {Key::Left, Key::Left, Key::Right, Key::Right, Key::Up, Key::Up,
                               Key::Down, Key::Down, Key::Space, Key::Enter, Key::F1, Key::Escape};
    return keys[random() % (sizeof keys / sizeof keys[0])];
}

// Each field of two matches but the flood fill's scratch grid.
inline bool sameMatch(const Match& a, const Match& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 &&
           std::memcmp(a.marks, b.marks, sizeof a.marks) == 0 && a.cursor == b.cursor &&
           a.level == b.level && a.colourCount == b.colourCount &&
           a.riseInterval == b.riseInterval && a.minRiseInterval == b.minRiseInterval &&
           a.riseCountdown == b.riseCountdown && a.risesSinceSpeedUp == b.risesSinceSpeedUp &&
           a.pendingRises == b.pendingRises && a.chain == b.chain && a.score == b.score &&
           a.clearTimer == b.clearTimer && a.falling == b.falling && a.result == b.result &&
           a.randomState == b.randomState;
}

// A Session of its own for a replay to play on, with its frames hashed as a window shows them.
struct ReplayRun {
    explicit ReplayRun(Sockets& sockets) : session(host, sockets) { host.watch(session); }
    FrameHashingHost host;
    Session session;
};

// Plays the replay's bytes as a watch does and gives its frames' hashes.
inline std::vector<std::uint64_t> replayFrames(const std::vector<std::uint8_t>& bytes) {
    Replay replay;
    ReplayReadResult opened = openReplay(bytes.data(), bytes.size(), replay);
    EXPECT_EQ(opened.fault, ReplayFault::None) << replayFaultText(opened);
    FakeSockets none;
    ReplayRun run(none);
    ReplayPlayer player(run.session, replay);
    while (player.step()) {
    }
    EXPECT_FALSE(player.pastItsEnd());
    EXPECT_EQ(none.calls().size(), 0u);
    return run.host.frames;
}
