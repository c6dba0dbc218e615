// The play keys on a match, as the game handles their release.
#include "cpu/keys.h"

void applyKey(Match& match, CpuKey key, MatchEvents& events) {
    switch (key) {
    case CpuKey::Left:
        rotateRowLeft(match, match.cursor);
        // Gravity runs after the turn, so it acts on the row as rotated.
        gravityStep(match, events);
        break;
    case CpuKey::Right:
        rotateRowRight(match, match.cursor);
        gravityStep(match, events);
        break;
    case CpuKey::Up:
        // At TopWellRow the cursor stays put.
        match.cursor = match.cursor + 1 > TopWellRow ? TopWellRow : match.cursor + 1;
        break;
    case CpuKey::Down:
        // From row 1, Down only moves to row 0; the next Down gives 0 - 1 < 0 and raises the well.
        if (match.cursor - 1 < 0) {
            match.cursor = 0;
            riseOneRow(match, events);
        } else {
            match.cursor = match.cursor - 1;
        }
        break;
    }
}
