// A rival for the computer opponent's tournament, not part of the game: a three-move beam search
// with a chain detector, built apart from the game's own search and played at a strength's pace.
#pragma once

#include "cpu/search.h"
#include "rules/match.h"

struct BeamSettings {
    int depth = 3;
    int width = 60;
};

// The first move of the best line the beam finds; Stay when no line beats keeping still.
CpuMove beamMove(const Match& match, const BeamSettings& settings);
