// Where finished games' replays go: the front end or program keeps them (a folder of the player's
// data on the desktop, one given on the command line to the computer's program), so the core never
// touches a file system.
#pragma once

#include <cstddef>
#include <cstdint>

class ReplayShelf {
  public:
    // Keeps one finished game's replay file, named by the moment it is kept, the mode ("single",
    // "server" or "client") and the level ("normal", "super-hard", "level-7"). A failure to keep
    // it costs the replay alone, never the game, and is the shelf's to tell.
    virtual void keep(const char* modeName, const char* levelName, const std::uint8_t* bytes,
                      std::size_t count) = 0;

  protected:
    ~ReplayShelf() = default;
};
