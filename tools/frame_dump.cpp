// Renders every screen of the game, in the states worth looking at, to PNG files in a folder, so
// that a person can check each picture without playing up to it.
//
// Usage: frame_dump <folder>
#include "platform/headless/headless.h"
#include "shell/event_log.h"
#include "shell/session.h"
#include "view/canvas.h"
#include "view/view.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The headless program's session.
Session& session() {
    return headlessSession();
}

bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "frame_dump: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        std::fclose(file);
        std::fprintf(stderr, "frame_dump: PNG writing failed for %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            row[3 * x] = static_cast<png_byte>(p >> 16);
            row[3 * x + 1] = static_cast<png_byte>(p >> 8);
            row[3 * x + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A state as a game in progress leaves it, the drawing resources kept.
void resetGame() {
    Canvas* surface = session().backBufferDC;
    Bitmap* bitmap = session().backBufferBitmap;
    const Font* font = session().textFont;
    session() = Session{};
    session().backBufferDC = surface;
    session().backBufferBitmap = bitmap;
    session().textFont = font;
    session().match.chain = 1;
    session().opponentLevel = -1;
}

void startPlaying(PlayMode mode) {
    resetGame();
    session().screen = Screen::Playing;
    session().mode = mode;
    session().match.level = 2;
    session().match.cursor = 3;
}

// Fills the bottom rows with blocks in every colour, and copies their heights to the outline.
void fillWell(int rows) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < rows; ++r) {
            session().match.cells[c][r] = 1 + (c + 2 * r) % 6;
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        session().opponentHeights[c] = rows - (c % 3);
    }
}

// A group of `size` blocks being cleared in a row, its anchor (10 x size) at the right end.
void markGroup(int firstColumn, int row, int size) {
    for (int i = 0; i < size; ++i) {
        session().match.cells[firstColumn + i][row] = 2;
        session().match.marks[firstColumn + i][row] = 1;
    }
    session().match.marks[firstColumn + size - 1][row] = 10 * size;
}

struct Dump {
    std::string folder;
    int written = 0;
    bool failed = false;

    void frame(const char* name) {
        renderFrame(session(), session().backBufferDC);
        const std::uint32_t* pixels = canvasPixels(session().backBufferDC);
        if (pixels == nullptr ||
            !writePng(folder + "/" + name + ".png", pixels, canvasWidth(session().backBufferDC),
                      canvasHeight(session().backBufferDC))) {
            failed = true;
            return;
        }
        ++written;
    }
};

void dumpAll(Dump& dump) {
    resetGame();
    dump.frame("title");

    for (int cursor = 0; cursor < 5; ++cursor) {
        resetGame();
        // Level selection in single play, as F1 opens it: every picture says "single mode".
        session().screen = Screen::LevelSelect;
        session().mode = PlayMode::Single;
        session().match.cursor = cursor;
        char name[32];
        std::snprintf(name, sizeof name, "level_select_%d", cursor);
        dump.frame(name);
    }

    resetGame();
    session().screen = Screen::WaitingForOpponent;
    session().mode = PlayMode::Server;
    dump.frame("waiting");
    session().mode = PlayMode::Single;
    dump.frame("waiting_connection_gone");

    startPlaying(PlayMode::Server);
    session().match.score = 1230;
    session().opponentScore = 870;
    session().opponentLevel = 4;
    fillWell(5);
    session().match.cells[0][5] = 7; // a value with no colour of its own shows white
    dump.frame("playing_versus");

    startPlaying(PlayMode::Single);
    fillWell(3);
    dump.frame("playing_single");

    // One group on the first clear of a chain (a one-line popup) in every phase; two groups on
    // a later link (two-line popups, the first value grey and the second green).
    const struct {
        PlayMode mode;
        std::int32_t chain;
        int firstTimer;
        int lastTimer;
        int step;
    } clears[] = {{PlayMode::Single, 2, 1, 8, 1}, {PlayMode::Server, 8, 2, 6, 2}};
    for (auto clear : clears) {
        for (int timer = clear.firstTimer; timer <= clear.lastTimer; timer += clear.step) {
            startPlaying(clear.mode);
            fillWell(2);
            markGroup(1, 2, 4);
            if (clear.chain > 2) {
                markGroup(2, 4, 6);
            }
            session().match.chain = clear.chain;
            session().match.clearTimer = timer;
            char name[40];
            std::snprintf(name, sizeof name, "clear_chain%d_timer%d", clear.chain, timer);
            dump.frame(name);
        }
    }
    // A group of ten and a long chain: the wider boxes.
    startPlaying(PlayMode::Single);
    markGroup(0, 0, 8);
    markGroup(6, 1, 2);
    session().match.marks[7][0] = 1;
    session().match.marks[7][1] = 100; // the anchor of all ten
    session().match.chain = 2;
    session().match.clearTimer = 3;
    dump.frame("clear_group_of_ten");
    session().match.chain = 256;
    dump.frame("clear_chain256");

    const struct {
        PlayMode mode;
        MatchResult result;
        const char* name;
    } endings[] = {{PlayMode::Single, MatchResult::GameOver, "finished_game_over"},
                   {PlayMode::Client, MatchResult::YouWin, "finished_you_win"},
                   {PlayMode::Server, MatchResult::YouLose, "finished_you_lose"}};
    for (auto ending : endings) {
        startPlaying(ending.mode);
        fillWell(WellRows - 1);
        session().match.cells[2][OverflowRow] = 3; // the block a rise pushed out of the top
        session().screen = Screen::Finished;
        session().match.result = ending.result;
        session().match.score = 4560;
        session().opponentScore = -20;
        session().opponentLevel = 0;
        dump.frame(ending.name);
    }

    startPlaying(PlayMode::Client);
    fillWell(4);
    const char* lines[] = {"server exit.",
                           "接続中...",
                           "start session.",
                           " socket4-1",
                           "start session - exit",
                           "message: socket connected",
                           "level receive",
                           "message : socket closed",
                           "socket closed.",
                           "server waiting...",
                           "start tcp server",
                           "socket OK",
                           "bind OK",
                           "listen OK",
                           "accept!"};
    for (const char* line : lines) {
        logEvent(session(), line);
    }
    dump.frame("event_log_full");
    session().screen = Screen::Title;
    dump.frame("event_log_on_title");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_dump <folder>\n");
        return 2;
    }
    Dump dump;
    dump.folder = argv[1];
    if (mkdir(dump.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "frame_dump: cannot make %s: %s\n", dump.folder.c_str(),
                     std::strerror(errno));
        return 1;
    }

    session().backBufferDC = createMemoryCanvas();
    session().backBufferBitmap = createBitmap(FrameWidth, FrameHeight);
    session().previousBitmap = selectBitmap(session().backBufferDC, session().backBufferBitmap);
    session().textFont = createTextFont();

    dumpAll(dump);

    selectBitmap(session().backBufferDC, session().previousBitmap);
    deleteBitmap(session().backBufferBitmap);
    deleteFont(session().textFont);
    deleteCanvas(session().backBufferDC);
    std::printf("%d frames written to %s\n", dump.written, dump.folder.c_str());
    return dump.failed ? 1 : 0;
}
