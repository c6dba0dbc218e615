// The recorder of the game under way: how it started, then every key release that acted, every
// read's messages as they came, every report of the link and menu command, each with the game's
// tick count, until its end; the Session tells it what happens.
#pragma once

#include "game/replay_file.h"
#include "net/codec.h"
#include "net/link.h"

#include <cstdint>
#include <vector>

class ReplayRecorder {
  public:
    bool active() const { return active_; }
    // A new game: what the Session held as it began. Whatever was recorded before is dropped.
    void begin(const ReplayStart& start);
    void tick() { ++ticks_; }
    std::uint32_t ticks() const { return ticks_; }

    void key(Key key);
    // One read's messages: those between beginRead and endRead form one event. A read in which
    // the game began holds the messages handled after the start.
    void beginRead();
    void message(const Message& message);
    void endRead();
    // The link's reports of one socket notification, but for messages.
    void link(const std::vector<LinkEvent>& events);
    void command(Command command);
    // Numbers every message the game sends, from 0 at the start; the same game sends the same.
    std::uint32_t countSend() { return sends_++; }
    std::uint32_t sends() const { return sends_; }
    void peerLost(std::uint32_t sendIndex);
    void takeControl();

    // The recording so far, for a look or to go on from.
    const Replay& replay() const { return replay_; }
    // Ends the recording and gives it.
    Replay finish(ReplayEnding ending, std::int32_t finalScore);

  private:
    ReplayEvent& add(ReplayEventKind kind);

    Replay replay_;
    bool active_ = false;
    bool readOpen_ = false;
    bool readRecorded_ = false; // the open read has its event
    bool inStartRead_ = false;  // the open read started the game
    std::uint32_t ticks_ = 0;
    std::uint32_t sends_ = 0;
};

// The link's report as the file keeps it, and back; the reports a file has no code for give
// false.
bool replayLinkEventOf(const LinkEvent& event, ReplayLinkEvent& kept);
LinkEvent linkEventOf(const ReplayLinkEvent& kept, SocketHandle socket);
