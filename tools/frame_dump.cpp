// Renders every screen of the game, in the states worth looking at, to PNG files in a folder, so
// that a person can check each picture without playing up to it.
//
// Usage: frame_dump [--block-marks] <folder>
// With --block-marks it writes the busiest frames with the block marks on instead, each at the
// frame's own size and doubled (every pixel a 2 x 2 square, as a window at scale 2 shows it).
#include "rules/match.h"
#include "seam/types.h"
#include "view/canvas.h"
#include "view/frame_inputs.h"
#include "view/frame_painter.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// What the next picture is drawn from.
FrameInputs inputs;

// The event log holds the newest 14 lines, as the game keeps it.
constexpr std::size_t LogLines = 14;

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

// What the screens show with a game in progress left behind.
void resetGame() {
    inputs = FrameInputs{};
    inputs.chain = 1;
    inputs.opponentLevel = -1;
}

// The event log after these lines were logged, oldest first.
template <std::size_t N> void logLines(const char* const (&lines)[N]) {
    std::string log;
    std::size_t first = N > LogLines ? N - LogLines : 0;
    for (std::size_t i = first; i < N; ++i) {
        log += lines[i];
        log += '\n';
    }
    std::memset(inputs.logText, 0, sizeof inputs.logText);
    std::memcpy(inputs.logText, log.data(), std::min(log.size(), sizeof inputs.logText - 1));
}

void startPlaying(PlayMode mode) {
    resetGame();
    inputs.screen = Screen::Playing;
    inputs.mode = mode;
    inputs.level = 2;
    inputs.cursor = 3;
}

// Fills the bottom rows with blocks in every colour, and copies their heights to the outline.
void fillWell(int rows) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < rows; ++r) {
            inputs.cells[c][r] = 1 + (c + 2 * r) % 6;
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        inputs.opponentHeights[c] = rows - (c % 3);
    }
}

// A group of `size` blocks being cleared in a row, its anchor (10 x size) at the right end.
void markGroup(int firstColumn, int row, int size) {
    for (int i = 0; i < size; ++i) {
        inputs.cells[firstColumn + i][row] = 2;
        inputs.marks[firstColumn + i][row] = 1;
    }
    inputs.marks[firstColumn + size - 1][row] = 10 * size;
}

// Each picture is drawn over the one before, as a window's frames are. With marks, each frame is
// drawn with the block marks on and written twice, as it is and doubled, and only the frames named
// in markedFrames are written.
struct Dump {
    std::string folder;
    FramePainter painter;
    bool marks = false;
    int written = 0;
    bool failed = false;

    void frame(const char* name);
    bool write(const std::string& file, const std::uint32_t* pixels, int width, int height) {
        if (!writePng(folder + "/" + file, pixels, width, height)) {
            failed = true;
            return false;
        }
        ++written;
        return true;
    }
};

// The busiest frames: every colour solid, every colour in each phase of a clear under popups, and
// a full well with a block in the overflow row.
const char* const markedFrames[] = {"playing_versus", "clear_chain8_timer2", "clear_chain8_timer4",
                                    "finished_game_over"};

void Dump::frame(const char* name) {
    if (marks &&
        std::find_if(std::begin(markedFrames), std::end(markedFrames), [name](const char* marked) {
            return std::strcmp(marked, name) == 0;
        }) == std::end(markedFrames)) {
        return;
    }
    inputs.blockMarks = marks;
    painter.draw(inputs);
    const std::uint32_t* pixels = painter.pixels();
    if (pixels == nullptr) {
        failed = true;
        return;
    }
    const int width = canvasWidth(painter.canvas());
    const int height = canvasHeight(painter.canvas());
    if (!marks) {
        write(std::string(name) + ".png", pixels, width, height);
        return;
    }
    std::string base = std::string("marks_") + name;
    write(base + ".png", pixels, width, height);
    std::vector<std::uint32_t> doubled(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < 2 * height; ++y) {
        for (int x = 0; x < 2 * width; ++x) {
            doubled[static_cast<std::size_t>(y) * 2 * width + x] =
                pixels[static_cast<std::size_t>(y / 2) * width + x / 2];
        }
    }
    write(base + "_2x.png", doubled.data(), 2 * width, 2 * height);
}

void dumpAll(Dump& dump) {
    resetGame();
    dump.frame("title");

    for (int cursor = 0; cursor < 5; ++cursor) {
        resetGame();
        // Level selection in single play, as F1 opens it: every picture says "single mode".
        inputs.screen = Screen::LevelSelect;
        inputs.mode = PlayMode::Single;
        inputs.cursor = cursor;
        char name[32];
        std::snprintf(name, sizeof name, "level_select_%d", cursor);
        dump.frame(name);
    }

    resetGame();
    inputs.screen = Screen::WaitingForOpponent;
    inputs.mode = PlayMode::Server;
    dump.frame("waiting");
    inputs.mode = PlayMode::Single;
    dump.frame("waiting_connection_gone");

    startPlaying(PlayMode::Server);
    inputs.score = 1230;
    inputs.opponentScore = 870;
    inputs.opponentLevel = 4;
    fillWell(5);
    inputs.cells[0][5] = 7; // a value with no colour of its own shows white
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
            inputs.chain = clear.chain;
            inputs.clearTimer = timer;
            char name[40];
            std::snprintf(name, sizeof name, "clear_chain%d_timer%d", clear.chain, timer);
            dump.frame(name);
        }
    }
    // A group of ten and a long chain: the wider boxes.
    startPlaying(PlayMode::Single);
    markGroup(0, 0, 8);
    markGroup(6, 1, 2);
    inputs.marks[7][0] = 1;
    inputs.marks[7][1] = 100; // the anchor of all ten
    inputs.chain = 2;
    inputs.clearTimer = 3;
    dump.frame("clear_group_of_ten");
    inputs.chain = 256;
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
        inputs.cells[2][OverflowRow] = 3; // the block a rise pushed out of the top
        inputs.screen = Screen::Finished;
        inputs.result = ending.result;
        inputs.score = 4560;
        inputs.opponentScore = -20;
        inputs.opponentLevel = 0;
        dump.frame(ending.name);
    }

    startPlaying(PlayMode::Client);
    fillWell(4);
    const char* const lines[] = {"server exit.",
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
    logLines(lines);
    dump.frame("event_log_full");
    inputs.screen = Screen::Title;
    dump.frame("event_log_on_title");
}

} // namespace

int main(int argc, char** argv) {
    Dump dump;
    dump.marks = argc == 3 && std::strcmp(argv[1], "--block-marks") == 0;
    if (argc != 2 && !dump.marks) {
        std::fprintf(stderr, "usage: frame_dump [--block-marks] <folder>\n");
        return 2;
    }
    dump.folder = argv[argc - 1];
    if (mkdir(dump.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "frame_dump: cannot make %s: %s\n", dump.folder.c_str(),
                     std::strerror(errno));
        return 1;
    }

    dumpAll(dump);
    std::printf("%d frames written to %s\n", dump.written, dump.folder.c_str());
    return dump.failed ? 1 : 0;
}
