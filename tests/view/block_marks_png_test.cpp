// The busiest frames the frame tool writes with the block marks on, at the frame's size and
// doubled, read back from their PNG files: every block shows the mark of its colour in each phase
// it shows, and at 2x every frame pixel is a sharp 2 x 2 square.
#include "block_mark_pictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

bool readPng(const std::string& path, Picture& picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 |
                            static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    }
    return true;
}

constexpr std::uint32_t WhiteFill = 0xFFFFFF;
constexpr std::uint32_t Floor = 0x444444;
constexpr std::uint32_t PopupBlue = 0x000044;

// How the left well's blocks showed: solid with their mark, white with one, outlined with one,
// white with none (a value with no colour of its own), and the empty cells (the floor alone).
struct Counts {
    int solid = 0;
    int white = 0;
    int outlined = 0;
    int plainWhite = 0;
    int empty = 0;
    int shapes[6] = {};

    bool operator==(const Counts& other) const {
        return solid == other.solid && white == other.white && outlined == other.outlined &&
               plainWhite == other.plainWhite && empty == other.empty;
    }
};

int colourIndex(std::uint32_t colour) {
    for (int i = 0; i < 6; ++i) {
        if (blockMarks()[i].colour == colour) {
            return i;
        }
    }
    return -1;
}

int pictureIndex(const MarkPicture& picture) {
    for (int i = 0; i < 6; ++i) {
        if (blockMarks()[i].picture == picture) {
            return i;
        }
    }
    return -1;
}

// Reads every cell of the left well of a frame at scale 1 or 2; cells a popup covers are passed.
Counts readMarks(const Picture& picture, int scale) {
    auto pixel = [&picture, scale](int x, int y) {
        return picture.pixels[static_cast<std::size_t>(y * scale) * picture.width + x * scale];
    };
    Counts counts;
    for (int row = 0; row < 13; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int left = 50 + 24 * column;
            const int top = 270 - 20 * row;
            SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
            bool covered = false;
            for (int y = top; y < top + 20; ++y) {
                for (int x = left; x < left + 24; ++x) {
                    covered = covered || pixel(x, y) == PopupBlue;
                }
            }
            if (covered) {
                continue;
            }
            const std::uint32_t fill = pixel(left + 2, top + 2);
            const int solid = colourIndex(fill);
            const int outline = colourIndex(pixel(left, top + 2));
            if (solid >= 0) {
                const BlockMark& mark = blockMarks()[solid];
                EXPECT_EQ(shown(markIn(pixel, left, top, mark.ink, fill)), shown(mark.picture));
                ++counts.solid;
                ++counts.shapes[solid];
            } else if (fill == WhiteFill) {
                // A block of a colour being cleared, white for now, has one of the six marks; a
                // block of no colour of its own none.
                MarkPicture mark = markIn(pixel, left, top, 0x000000, WhiteFill);
                MarkPicture plain;
                plain.fill("...........");
                if (pictureIndex(mark) >= 0) {
                    ++counts.white;
                } else {
                    EXPECT_EQ(shown(mark), shown(plain));
                    ++counts.plainWhite;
                }
            } else if (fill == Floor && outline >= 0) {
                const BlockMark& mark = blockMarks()[outline];
                EXPECT_EQ(shown(markIn(pixel, left, top, mark.colour, Floor)), shown(mark.picture));
                ++counts.outlined;
            } else if (fill == Floor && row < 12) {
                MarkPicture floor;
                floor.fill("...........");
                EXPECT_EQ(shown(markIn(pixel, left, top, 0x000000, Floor)), shown(floor));
                ++counts.empty;
            }
        }
    }
    return counts;
}

TEST(BlockMarksPng, EachBusyFrameShowsTheMarkOfEveryBlockAtOneAndTwoTimes) {
    const char* folder = std::getenv("BLOCK_MARK_FRAMES");
    ASSERT_NE(folder, nullptr) << "BLOCK_MARK_FRAMES names the frame tool's folder";
    const struct {
        const char* frame;
        Counts counts; // solid, white, outlined, plain white, empty
    } frames[] = {
        {"playing_versus", {40, 0, 0, 1, 55}},
        {"clear_chain8_timer2", {15, 8, 0, 0, 67}},
        {"clear_chain8_timer4", {15, 0, 8, 0, 67}},
        {"finished_game_over", {97, 0, 0, 0, 0}},
    };
    for (const auto& f : frames) {
        for (int scale : {1, 2}) {
            std::string path =
                std::string(folder) + "/marks_" + f.frame + (scale == 2 ? "_2x.png" : ".png");
            SCOPED_TRACE(path);
            Picture picture;
            ASSERT_TRUE(readPng(path, picture));
            ASSERT_EQ(picture.width, 550 * scale);
            ASSERT_EQ(picture.height, 380 * scale);
            if (scale == 2) {
                for (int y = 0; y < picture.height; ++y) {
                    for (int x = 0; x < picture.width; ++x) {
                        ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y) * picture.width + x],
                                  picture.pixels[static_cast<std::size_t>(y & ~1) * picture.width +
                                                 (x & ~1)])
                            << "device pixel " << x << ", " << y;
                    }
                }
            }
            Counts counts = readMarks(picture, scale);
            EXPECT_TRUE(counts == f.counts)
                << counts.solid << " solid, " << counts.white << " white, " << counts.outlined
                << " outlined, " << counts.plainWhite << " plain white, " << counts.empty
                << " empty";
            for (int shape = 0; shape < 6; ++shape) {
                EXPECT_GT(counts.shapes[shape], 0) << "colour " << shape + 1;
            }
        }
    }
}

} // namespace
