// The settings file in the game's terms: each kind of file and what the game takes from it, the
// file the game writes read back as it was, and the key bindings with their refusals and names.
#include "game/key_bindings.h"
#include "game/settings.h"

#include <gtest/gtest.h>

#include "settings_files.h"

#include <set>
#include <string>

namespace {

// Checks the way between a settings file's text and the Settings the game uses, in both
// directions, and the bindings that tie keys to actions. Reading has two stages: readSettingsText
// turns text into entries or gives a problem, then settingsFromEntries turns the entries into
// Settings and leaves notes on values it ignores. Writing goes back through entriesOfSettings and
// settingsText. The key tests work on a KeyBindings alone, through assignKey and actionOfKey, and
// end with the names that stand for keys.
TEST(SettingsFile, EachKindOfFileGivesWhatItHoldsThatMakesSense) {
    for (const SettingsFileCase& c : settingsFileCases()) {
        SCOPED_TRACE(c.name);
        std::vector<SettingEntry> entries;
        std::string problem;
        ASSERT_EQ(readSettingsText(c.text, entries, problem), c.readable) << problem;
        Settings expected;
        // The case starts from default Settings, so it has to state only what its file changes.
        c.expected(expected);
        std::vector<std::string> notes;
        // A text that cannot be read must leave the defaults, so its entries are not used at all.
        Settings taken = c.readable ? settingsFromEntries(entries, notes) : Settings{};
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(notes.size(), c.notes);
        EXPECT_EQ(problem.empty(), c.readable);
    }
}

TEST(SettingsFile, ANoteNamesTheValueAndShowsNoJunk) {
    std::vector<std::string> notes;
    // 99999 lies above 65535, and the host holds two unprintable bytes after the a; each becomes
    // one question mark in the note.
    settingsFromEntries({{"versus", "server_port", "99999"}, {"versus", "host", "a\x01\xff"}},
                        notes);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "[versus] server_port = '99999' is no port from 1 to 65535: ignored");
    EXPECT_EQ(notes[1], "[versus] host = 'a?"
                        "?' is no host name or address: ignored");
}

TEST(SettingsFile, TheWrittenFileReadsBackAsTheSettingsItWasWrittenFrom) {
    Settings settings;
    // The colons and brackets of an IPv6 address must survive the trip; the two ports are the ends
    // of the allowed range.
    std::strcpy(settings.host, "[2001:db8::1]");
    std::strcpy(settings.serverPort, "1");
    std::strcpy(settings.clientPort, "65535");
    settings.practiceStrength = 1;
    Action holder;
    ASSERT_TRUE(assignKey(settings.keys, Action::RotateLeft, Key::Slash, &holder));
    ASSERT_TRUE(assignKey(settings.keys, Action::SinglePlay, Key::F12, &holder));
    settings.blockMarks = true;
    settings.router = false;
    // The defaults take the same trip, and a note on either would mean the game rejects a value it
    // wrote itself.
    for (const Settings& written : {Settings{}, settings}) {
        std::string text = settingsText(entriesOfSettings(written));
        std::vector<SettingEntry> entries;
        std::string problem;
        ASSERT_TRUE(readSettingsText(text, entries, problem)) << problem;
        std::vector<std::string> notes;
        EXPECT_EQ(settingsFromEntries(entries, notes), written);
        EXPECT_TRUE(notes.empty());
    }
    // What a player who opens the file reads: the comment first, then each group of its keys.
    std::string text = settingsText(entriesOfSettings(settings));
    // With a start position of 0, rfind can match only at the very beginning, so this proves the
    // comment comes first.
    EXPECT_EQ(text.rfind("# VORLIX K/8 settings, written by the game when a setting changes.\n", 0),
              0u);
    EXPECT_NE(text.find("\n[versus]\nhost=[2001:db8::1]\nserver_port=1\nclient_port=65535\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n[keys]\nrow_up=Up\nrow_down=Down\nrotate_left=Slash\n"),
              std::string::npos);
    EXPECT_NE(text.find("\n[view]\nblock_marks=true\n\n[features]\nrouter=false\nreplays=true\n"),
              std::string::npos);
}

TEST(KeyBindings, TheGamesOwnKeysDoTheirActionsAndNoOtherKeyDoesAny) {
    const struct {
        Key key;
        Action action;
    } own[] = {{Key::Up, Action::RowUp},          {Key::Down, Action::RowDown},
               {Key::Left, Action::RotateLeft},   {Key::Right, Action::RotateRight},
               {Key::Space, Action::ChooseLevel}, {Key::Enter, Action::BackToLevels},
               {Key::Escape, Action::Leave},      {Key::F1, Action::SinglePlay},
               {Key::F2, Action::WaitForPlayer},  {Key::F3, Action::ConnectToPlayer}};
    const KeyBindings bindings;
    for (int k = 0; k < KeyCount; ++k) {
        // The cast relies on the keys being numbered from 0 to KeyCount - 1 without gaps.
        Key key = static_cast<Key>(k);
        SCOPED_TRACE(keyName(key));
        Action action = Action::RowUp;
        const auto* found = std::find_if(std::begin(own), std::end(own),
                                         [key](const auto& entry) { return entry.key == key; });
        ASSERT_EQ(actionOfKey(bindings, key, &action), found != std::end(own));
        if (found != std::end(own)) {
            EXPECT_EQ(action, found->action);
        }
    }
}

TEST(KeyBindings, AKeyAnotherActionHasIsRefusedAndNamesThatAction) {
    KeyBindings bindings;
    Action holder = Action::RowUp;
    EXPECT_FALSE(assignKey(bindings, Action::RotateLeft, Key::Right, &holder));
    EXPECT_EQ(holder, Action::RotateRight);
    // A refusal must change nothing, so RotateLeft still has Left.
    EXPECT_EQ(bindings, KeyBindings{});
    // Its own key again, and a free key, are taken; the freed key is then free for another.
    EXPECT_TRUE(assignKey(bindings, Action::RotateLeft, Key::Left, &holder));
    EXPECT_TRUE(assignKey(bindings, Action::RotateLeft, Key::A, &holder));
    // This works only because the line before moved RotateLeft to A and so freed Left.
    EXPECT_TRUE(assignKey(bindings, Action::SinglePlay, Key::Left, &holder));
    Action action;
    ASSERT_TRUE(actionOfKey(bindings, Key::A, &action));
    EXPECT_EQ(action, Action::RotateLeft);
    ASSERT_TRUE(actionOfKey(bindings, Key::Left, &action));
    EXPECT_EQ(action, Action::SinglePlay);
    // An action has one key at a time: SinglePlay moved to Left, so F1 does nothing now.
    EXPECT_FALSE(actionOfKey(bindings, Key::F1, &action));
}

TEST(KeyBindings, EveryKeyHasANameOfItsOwnThatGivesItBack) {
    std::set<std::string> names;
    for (int k = 0; k < KeyCount; ++k) {
        Key key = static_cast<Key>(k);
        std::string name = keyName(key);
        // insert reports false for a name already in the set, which catches two keys sharing one.
        EXPECT_TRUE(names.insert(name).second) << name;
        Key back = Key::Enter;
        ASSERT_TRUE(keyOfName(name, &back)) << name;
        EXPECT_EQ(back, key);
    }
    Key key;
    // Names must match exactly: a small first letter or a trailing space is enough to fail.
    for (const char* other : {"left", "F10", "", "Left ", "?"}) {
        EXPECT_FALSE(keyOfName(other, &key)) << other;
    }
    EXPECT_STREQ(keyName(Key::Digit7), "7");
    EXPECT_STREQ(keyName(Key::PageUp), "PageUp");
}

} // namespace
