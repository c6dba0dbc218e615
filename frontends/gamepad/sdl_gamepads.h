// The gamepads through SDL2's game-controller layer: its joystick and game-controller parts alone,
// with no display connection and no signal handlers of its own (on Windows its DirectInput driver
// keeps one hidden helper window). SDL's queue has no
// descriptor to watch, so the front end pumps it from its own loop: often while a pad is plugged
// in, for a short while after the system saw a device come or go, and never otherwise.
#pragma once

#include "game/pad_actions.h"
#include "seam/input.h"

#include <cstdint>
#include <vector>

class SdlGamepads {
  public:
    // How often the front end pumps while a pad is plugged in, and after a device change.
    static constexpr unsigned PlayingMilliseconds = 16;
    static constexpr unsigned SettlingMilliseconds = 100;
    // Pumps after a device change, for the system to finish making the device SDL opens.
    static constexpr int SettlingPumps = 30;

    // Starts SDL's game-controller layer and takes the pads plugged in already; without it
    // (ready() false) there are no pads and nothing to pump.
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    bool ready() const { return ready_; }
    // Reads SDL's queue: opens each pad plugged in, closes each unplugged, and appends the actions
    // of the playing pad to *actions in the order they were made.
    void pump(std::vector<Action>& actions);
    // The system saw a device come or go: the next pumps follow at SettlingMilliseconds for a
    // while, until SDL has seen the change.
    void devicesChanged();
    // How long to the next pump: PlayingMilliseconds while a pad is open, SettlingMilliseconds
    // while settling, 0 when nothing is to be pumped until the next device change.
    unsigned pumpInterval() const;
    int openPads() const { return static_cast<int>(open_.size()); }
    std::int32_t playingPad() const { return actions_.playingPad(); }

  private:
    struct OpenPad {
        std::int32_t instance;
        void* controller;
    };
    void open(int deviceIndex);
    void close(std::int32_t instance);
    bool attached(std::int32_t instance) const;

    bool ready_ = false;
    int settlingPumps_ = 0;
    std::vector<OpenPad> open_;
    PadActions actions_;
};
