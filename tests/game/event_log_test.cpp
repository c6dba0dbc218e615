// The event log: the newest 14 lines, every byte of each text, and a buffer never overrun.
#include "game/session.h"
#include "view/canvas.h"
#include "view/view.h"

#include "../canvas/surface_fixture.h"
#include "../support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The log as at program start.
void resetGame() {
    // The tests here have no fixture, so each calls this before it logs anything, and the table
    // tests call it again for every row. Otherwise the lines of one row would still be in the log
    // for the next.
    headlessReset();
}

std::string logString() {
    // The length is bounded by the buffer size, so a log that lost its terminating zero shows up
    // as a wrong string instead of a read past the end.
    return std::string(state().logText, strnlen(state().logText, LogTextSize));
}

TEST(EventLog, KeepsTheNewestFourteenLines) {
    resetGame();
    std::string expected;
    for (int i = 1; i <= 14; ++i) {
        std::string text = "line " + std::to_string(i);
        SessionProbe::logEvent(session(), text.c_str());
        expected += text + "\n";
    }
    EXPECT_EQ(logString(), expected);
    SessionProbe::logEvent(session(), "line 15");
    EXPECT_EQ(logString(), expected.substr(std::strlen("line 1\n")) + "line 15\n");
    SessionProbe::logEvent(session(), "line 16");
    EXPECT_EQ(logString().substr(0, 7), "line 3\n") << "every further line drops one";
}

TEST(EventLog, KeepsEveryByteOfAText) {
    // The Japanese row spells its result as bytes, two for each of the three characters, so it
    // pins the encoding in the buffer and not just equality with the same literal. An empty text
    // still makes a line.
    const struct {
        const char* text;
        std::string stored;
    } cases[] = {
        {" socket4-1", " socket4-1\n"},
        {"message : socket closed", "message : socket closed\n"},
        {"接続中...", "\x90\xDA\x91\xB1\x92\x86...\n"},
        {"", "\n"},
    };
    for (const auto& c : cases) {
        resetGame();
        SessionProbe::logEvent(session(), c.text);
        EXPECT_EQ(logString(), c.stored);
    }
}

TEST(EventLog, ClearEmptiesTheWholeBuffer) {
    resetGame();
    SessionProbe::logEvent(session(), "server waiting...");
    std::memset(state().logText + 100, 'z', 50); // bytes past the string
    SessionProbe::clearLog(session());
    // logString() stops at the first zero and would miss the 'z' bytes from 100 to 149, so the
    // buffer is checked byte by byte.
    for (int i = 0; i < LogTextSize; ++i) {
        ASSERT_EQ(state().logText[i], '\0') << "byte " << i;
    }
}

// A text too long for the room left is cut to fit, whole double-byte characters only.
TEST(EventLog, CutsATextToTheBuffer) {
    // The text may take 1023 bytes less what is logged and less its own line feed. After 1000
    // bytes that leaves 22; after 1021 it leaves 1, too little for a two-byte character, so only
    // the line feed is added.
    const struct {
        const char* name;
        std::size_t alreadyLogged; // one earlier line of this many bytes, line feed included
        std::string text;
        std::string newLine;
    } cases[] = {
        {"a long text in an empty log", 0, std::string(2000, 'a'), std::string(1022, 'a')},
        {"exactly the room left", 1000, std::string(22, 'b'), std::string(22, 'b')},
        {"a double-byte character that fits", 1020, "中中", "中"},
        {"half a double-byte character", 1021, "中", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        std::string earlier;
        // With 0 the subtraction below would wrap round to a huge unsigned length.
        if (c.alreadyLogged > 0) {
            earlier = std::string(c.alreadyLogged - 1, 'e');
            SessionProbe::logEvent(session(), earlier.c_str());
            earlier += "\n";
        }
        SessionProbe::logEvent(session(), c.text.c_str());
        EXPECT_EQ(logString(), earlier + c.newLine + "\n");
    }
}

// Fourteen lines fill the buffer. Dropping "a" and its line feed frees 2 bytes, which hold one 'z'
// and a line feed. Cutting first would find no room for any 'z'.
TEST(EventLog, DropsTheOldestLineBeforeCuttingALongText) {
    resetGame();
    SessionProbe::logEvent(session(), "a");
    std::string kept;
    for (int i = 0; i < 13; ++i) {
        // 13 lines of 1021 bytes in all, line feeds included: with "a" the buffer is full.
        std::string line(i == 0 ? 84 : 77, static_cast<char>('b' + i));
        // The lengths add up to 85 + 12 * 78 = 1021, and each line has its own letter, so a wrong
        // line dropped would show.
        SessionProbe::logEvent(session(), line.c_str());
        kept += line + "\n";
    }
    ASSERT_EQ(logString().size(), 1023u);
    SessionProbe::logEvent(session(), std::string(100, 'z').c_str());
    EXPECT_EQ(logString(), kept + "z\n");
}

// 1022 bytes and a line feed leave only the terminating zero. With just two lines logged, none is
// dropped for the line count, so the second text vanishes together with its line feed.
TEST(EventLog, AFullBufferTakesNoMoreText) {
    resetGame();
    std::string full(1022, 'f');
    SessionProbe::logEvent(session(), full.c_str());
    SessionProbe::logEvent(session(), "accept!");
    EXPECT_EQ(logString(), full + "\n");
    EXPECT_EQ(state().logText[LogTextSize - 1], '\0');
}

// Each line is drawn as its own text, without its line feed, 20 pixels below the one before.
TEST(EventLog, DrawsEachLineAsOneText) {
    const char* lines[] = {"start tcp server", " socket4-1", "接続中..."};
    resetGame();
    for (const char* line : lines) {
        SessionProbe::logEvent(session(), line);
    }
    Surface drawn;
    drawLog(session().frameInputs(), drawn.canvas, 290, 50);
    EXPECT_EQ(textColour(drawn.canvas), 0x808080u);

    // The expected picture is built with plain drawText calls at y 50, 70 and 90, so comparing
    // pixels checks position, colour and the missing line feed together.
    Surface expected;
    setTextColour(expected.canvas, 0x808080);
    int y = 50;
    for (const char* line : lines) {
        drawText(expected.canvas, 290, y, line, static_cast<int>(std::strlen(line)));
        y += 20;
    }
    EXPECT_TRUE(drawn.pixels() == expected.pixels());
}

TEST(EventLog, AnEmptyLogOnlyTurnsTheTextGrey) {
    resetGame();
    // Logging before clearing makes sure that text left over from earlier use is not drawn.
    SessionProbe::logEvent(session(), "accept!");
    SessionProbe::clearLog(session());
    Surface drawn;
    std::vector<std::uint32_t> before = drawn.pixels();
    drawLog(session().frameInputs(), drawn.canvas, 290, 50);
    EXPECT_EQ(textColour(drawn.canvas), 0x808080u);
    EXPECT_TRUE(drawn.pixels() == before);
}

} // namespace
