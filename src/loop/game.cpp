// game.cpp -- the program entry: start-up, the endless sequence of games and the tick
#include "loop/game.h"

#include <cstring>

#include "kit/kit.h"
#include "loop/presenter.h"
#include "render/flashes.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "render/texts.h"
#include "robot/stepping.h"
#include "rules/effects.h"
#include "rules/movement.h"
#include "world/actors.h"
#include "world/constants.h"
#include "world/maze.h"
#include "world/numbers.h"

namespace {

// The shortest closing sleep of a tick, however long the tick already took.
constexpr std::int32_t kTickSleep = kMinTickMs;

// The world the entry owns for the life of the program. Static storage: the
// records are too large for a thread's stack and exist exactly once.
struct World {
    Maze maze;
    Player player;
    Robot robot;
};
World world;

// Hands the last frame to the observer once a hook has stopped the run; runGames returns what this does.
int stopped(const GameHooks* hooks) {
    if (hooks->onStopped != nullptr) hooks->onStopped(hooks->ctx, pBackBuffer);
    return 0;
}

// The direction code of a movement key, or -1 for any other code.
std::int32_t directionOfKey(int code) {
    switch (code) {
        case 'w':
        case 'W':
            return kUp;
        case 'd':
        case 'D':
            return kRight;
        case 's':
        case 'S':
            return kDown;
        case 'a':
        case 'A':
            return kLeft;
        default:
            return -1;
    }
}

}  // namespace

std::int32_t countdownFor(std::int32_t elapsed) {
    std::int32_t value = (robotDelay - elapsed) / 1000 + 1;
    return value > 0 && value <= 5 ? value : 0;
}

int runGames(const GameOptions* options) {
    const GameHooks* hooks = options->hooks;
    kit::srand(options->hasSeed ? options->seed : static_cast<std::uint32_t>(kit::time()));
    setLanguage(options->language);

    const std::int32_t rows = kRows;
    const std::int32_t cols = kCols;
    const std::int32_t cellSize = kCellSize;
    const std::int32_t windowWidth = cols * cellSize + infoPanelWidth;
    const std::int32_t windowHeight = rows * cellSize;

    kit::initgraph(windowWidth, windowHeight, 0);
    // Made once per run; a later run in the same process (tests) starts from
    // a fresh black buffer as a new process would.
    delete pBackBuffer;
    pBackBuffer = new kit::IMAGE(windowWidth, windowHeight);

    Maze* maze = &world.maze;
    Player* player = &world.player;
    Robot* robot = &world.robot;
    std::memset(&world, 0, sizeof world);

    std::int32_t playerMoved = 0;
    initMaze(maze, rows, cols, cellSize);
    initPlayer(player, maze);
    initRobot(robot);
    initPlayerImage(player);
    initRobotImage(robot);
    kit::setWindowIcon(&player->image[0][0], kSpriteSize, kSpriteSize);
    kit::setbkcolor(0);
    kit::cleardevice();
    std::int32_t firstMoveTime = 0;

    for (std::int32_t game = 1;; ++game) {
        generateMaze(maze);
        resetPlayerForGame(player, maze);
        resetRobotForGame(robot);
        playerMoved = 0;
        std::int32_t countdownHeard = 0;  // the countdown digit last sounded
        if (hooks != nullptr && hooks->onGame != nullptr &&
            !hooks->onGame(hooks->ctx, game, maze, player, robot)) {
            return stopped(hooks);
        }

        // When the current tick began. Each later tick begins when the sleep
        // before it was due to end, so an oversleep of the window's timer is
        // taken off the next tick's sleep instead of adding up.
        std::int32_t tickStart = kit::clock();
        std::int32_t end = kEndNone;
        for (std::int32_t tick = 1; end == kEndNone; ++tick) {
            std::int32_t showCountdown = 0;
            std::int32_t countdownValue = 0;
            if (playerMoved && !robot->active) {
                countdownValue = countdownFor(elapsedMs(kit::clock(), firstMoveTime));
                showCountdown = countdownValue != 0;
            }
            if (countdownValue != 0 && countdownValue != countdownHeard) kit::cue(kit::Cue::CountdownSecond);
            countdownHeard = countdownValue;
            updatePoisonStatus(player, robot);
            updateSpeedBoostStatus(player, robot);
            drawMaze(maze, player, robot, showCountdown, countdownValue);

            if (playerMoved && !robot->active && elapsedMs(kit::clock(), firstMoveTime) >= robotDelay) {
                robot->active = 1;
                kit::cue(kit::Cue::Release);
            }
            if (robot->active) {
                moveRobot(maze, robot, player);
                if (checkRobotCatch(robot, player)) {
                    end = kEndLost;
                }
            }
            if (end == kEndNone) {
                if (kit::_kbhit()) {
                    std::int32_t direction = directionOfKey(kit::_getch() & 0xFF);
                    if (direction >= 0) {
                        movePlayerSmooth(maze, player, robot, direction, &playerMoved, &firstMoveTime,
                                         screenPresenter());
                    }
                }
                if (robot->active && checkRobotCatch(robot, player)) {
                    end = kEndLost;
                } else if (checkWin(player, maze)) {
                    end = kEndWon;
                }
            }

            if (hooks != nullptr && hooks->onTick != nullptr) {
                TickInfo info{game, tick, countdownValue, end};
                if (!hooks->onTick(hooks->ctx, &info, maze, player, robot)) {
                    return stopped(hooks);
                }
            }
            if (end == kEndNone) {
                // Sleep until the tick has lasted tickMs, and at least
                // kTickSleep: a long move, teleport or banner is followed by
                // the short sleep alone.
                std::int32_t now = kit::clock();
                std::int32_t sleep = options->tickMs - elapsedMs(now, tickStart);
                if (sleep < kTickSleep) sleep = kTickSleep;
                kit::Sleep(sleep);
                tickStart = clockAfter(now, sleep);
            }
        }

        drawMaze(maze, player, robot, 0, 0);
        if (end == kEndLost) {
            kit::cue(kit::Cue::Catch);
            showLoseMessage(windowHeight, windowWidth, maze, player, robot);
        } else {
            kit::cue(kit::Cue::Win);
            showWinMessage(windowHeight, windowWidth, maze, player, robot);
        }
        if (hooks != nullptr && hooks->onEnded != nullptr && !hooks->onEnded(hooks->ctx, game)) {
            return stopped(hooks);
        }
    }
}
