// game.h -- the program entry shared by mazechase and mazesim, and its observer
#pragma once

#include <cstdint>

#include "render/language.h"  // Language and its command-line names, for GameOptions

namespace kit {
class IMAGE;
}
struct Maze;
struct Player;
struct Robot;

// What happened in one tick, handed to the observer at the end of the tick.
struct TickInfo {
    std::int32_t game;            // number of the game in the run, from 1
    std::int32_t tick;            // number of the tick within its game, from 1
    std::int32_t countdownValue;  // handed to drawing this tick; 0 when none shown
    std::int32_t end;             // 0 none, 1 won, 2 lost
};

constexpr std::int32_t kEndNone = 0;
constexpr std::int32_t kEndWon = 1;
constexpr std::int32_t kEndLost = 2;

// Optional observer of a run. Each callback may be null; a callback that
// returns 0 stops the run there and runGames returns.
struct GameHooks {
    void* ctx;
    // After the new game's maze generation and actor reset, before its first tick.
    int (*onGame)(void* ctx, std::int32_t game, const Maze* maze, const Player* player, const Robot* robot);
    // Right after the tick's last test, before its closing sleep and the clock
    // reading that sizes it, and before an ending's final frame and flash.
    int (*onTick)(void* ctx, const TickInfo* info, const Maze* maze, const Player* player,
                  const Robot* robot);
    // Right after an ending's flash returns, before the next maze generation.
    int (*onEnded)(void* ctx, std::int32_t game);
    // Once a callback above has stopped the run, just before runGames returns:
    // the back buffer holding the last frame composed (and whatever a flash
    // drew into it since), which stays until the program ends. Nothing in it
    // draws, reads the clock or draws a random number.
    void (*onStopped)(void* ctx, const kit::IMAGE* frame) = nullptr;
};

// The tick's pace: its closing sleep lasts until the tick has taken tickMs
// in all, and never less than kMinTickMs. kMinTickMs is the bare loop of one
// 10 ms sleep per tick; the command lines accept kMinTickMs..kMaxTickMs.
constexpr std::int32_t kMinTickMs = 10;
constexpr std::int32_t kMaxTickMs = 100;
constexpr std::int32_t kDefaultTickMs = 30;

struct GameOptions {
    std::int32_t hasSeed;  // 1: seed with seed; 0: seed from the calendar time
    std::uint32_t seed;
    const GameHooks* hooks;                  // may be null
    std::int32_t tickMs;                     // the pace above; a value below kMinTickMs acts as kMinTickMs
    Language language = Language::kChinese;  // of every text drawn
};

// The countdown digit for the time since the player's first move while the
// robot waits: (robotDelay - elapsed) / 1000 + 1 when that lies in 1..5, else
// 0 (nothing shown). Worked out by every tick before its frame.
std::int32_t countdownFor(std::int32_t elapsed);

// The program entry: seeds the generator, opens the window, makes the back
// buffer, resets the grid and seeds the items once, builds the actors and
// sprites, then plays games without end, each tick paced by options->tickMs,
// every text in options->language.
// Returns 0 only when a hook stops it.
int runGames(const GameOptions* options);
