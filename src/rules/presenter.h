// presenter.h -- what the rules ask of the screen while a move holds the tick: slide frames, holds, banner
#pragma once

#include <cstdint>

struct Maze;
struct Player;
struct Robot;

// Given to the rules by the loop (screenPresenter in loop/presenter.h); a test
// may give its own to see what the rules ask, in order. The rules call these
// in the order their effects take place and do nothing else to the screen or
// the clock's pace: every wait of a move goes through hold. No entry draws a
// random number.
struct Presenter {
    void* ctx;
    // Presents one frame of the player's slide: the frame as the records
    // stand, the player's sprite drawn once more over cell (drawRow, drawCol).
    void (*slideFrame)(void* ctx, const Maze* maze, const Player* player, const Robot* robot,
                       std::int32_t drawRow, std::int32_t drawCol);
    // Presents the frame as the records stand (no countdown: the robot waits
    // no more once the player has moved, or the tick draws it again).
    void (*frame)(void* ctx, const Maze* maze, const Player* player, const Robot* robot);
    // Shows the sword banner over the frame last presented, and returns at once.
    void (*banner)(void* ctx, const Maze* maze);
    // Holds the game for ms milliseconds, the window as it stands.
    void (*hold)(void* ctx, std::int32_t ms);
};
