// Settings files of every kind a player's folder may hold, and what the game takes from each: the
// table both readers of the file (the program's own and the desktop's key-file reader) are tested
// on.
#pragma once

#include "seam/settings.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct SettingsFileCase {
    const char* name;
    std::string text;
    // Whether the text is a settings file at all; one that is not gives the first start's settings.
    bool readable;
    // The settings taken, as a change of the first start's.
    std::function<void(Settings&)> expected;
    // How many values are said to be ignored.
    std::size_t notes;
};

inline std::string binaryJunk() {
    std::string junk;
    for (int i = 0; i < 512; ++i) {
        junk += static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return junk;
}

inline std::vector<SettingsFileCase> settingsFileCases() {
    auto none = [](Settings&) {};
    return {
        {"empty", "", true, none, 0},
        {"binary junk", binaryJunk(), false, none, 0},
        {"cut short in a group's name", "[versus]\nhost=example.org\n[ke", false, none, 0},
        {"cut short in a value", "[versus]\nhost=example.org\nserver_port=12", true,
         [](Settings& s) {
             std::strcpy(s.host, "example.org");
             std::strcpy(s.serverPort, "12");
         },
         0},
        {"a key before any group", "host=example.org\n[versus]\n", false, none, 0},
        {"a line that is no key", "[versus]\nhost example.org\n", false, none, 0},
        {"every value out of range or of no sense, but one",
         "[versus]\nhost=two words\nserver_port=70000\nclient_port=0\n"
         "[practice]\nstrength=6\n[keys]\nrotate_left=Banana\n"
         "[view]\nblock_marks=maybe\n[features]\nrouter=no\nreplays=false\n",
         true, [](Settings& s) { s.replays = false; }, 7},
        {"a host of bytes beyond ASCII", "[versus]\nhost=\xe6\x9d\xb1\xe4\xba\xac\n", true, none,
         1},
        {"unknown keys and groups",
         "[versus]\ncolour=red\nhost=example.org\n[sound]\nvolume=11\n[keys]\njump=Space\n", true,
         [](Settings& s) { std::strcpy(s.host, "example.org"); }, 0},
        {"every setting, with carriage returns and spaces",
         "# a player's own comment\r\n[versus]\r\nhost = 192.0.2.7\r\nserver_port=4000\r\n"
         "client_port=4001\r\n\r\n[practice]\r\nstrength=3\r\n[keys]\r\nrotate_left=A\r\n"
         "rotate_right=D\r\nrow_up=W\r\nrow_down=S\r\nchoose_level=Enter\r\n"
         "back_to_levels=Space\r\nleave=Backspace\r\nsingle_play=1\r\nwait=2\r\nconnect=3\r\n"
         "[view]\r\nblock_marks=true\r\n[features]\r\nrouter=false\r\nreplays=0\r\n",
         true,
         [](Settings& s) {
             std::strcpy(s.host, "192.0.2.7");
             std::strcpy(s.serverPort, "4000");
             std::strcpy(s.clientPort, "4001");
             s.practiceStrength = 3;
             s.keys = {{Key::W, Key::S, Key::A, Key::D, Key::Enter, Key::Space, Key::Backspace,
                        Key::Digit1, Key::Digit2, Key::Digit3}};
             s.blockMarks = true;
             s.router = false;
             s.replays = false;
         },
         0},
        {"a later value over an earlier one", "[view]\nblock_marks=true\nblock_marks=false\n", true,
         none, 0},
        {"rotations swapped", "[keys]\nrotate_left=Right\nrotate_right=Left\n", true,
         [](Settings& s) {
             s.keys.keys[static_cast<int>(Action::RotateLeft)] = Key::Right;
             s.keys.keys[static_cast<int>(Action::RotateRight)] = Key::Left;
         },
         0},
        {"a key another action keeps", "[keys]\nrotate_left=Right\n", true, none, 1},
        {"one key for two actions", "[keys]\nrow_up=Q\nrow_down=Q\n", true,
         [](Settings& s) { s.keys.keys[static_cast<int>(Action::RowDown)] = Key::Q; }, 1},
    };
}
