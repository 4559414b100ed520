// effects.cpp -- poison on either actor, the two speed boosts and the expiry of every timed status
#include "rules/effects.h"

#include "kit/kit.h"
#include "world/actors.h"
#include "world/items.h"
#include "world/maze.h"
#include "world/numbers.h"

namespace {

// Starts and ends the timed statuses of both actors. A start sets a flag and stores kit::clock()
// with a duration; the two update functions later clear the flag once runOut says that time has
// passed. They must therefore be called regularly, or a status never ends. A boost also changes
// the actor's speed value and starts its cooldown at the same moment.
constexpr std::int32_t kPoisonMs = 2000;
constexpr std::int32_t kBoostMs = 3000;
constexpr std::int32_t kCooldownMs = 10000;

// Two thirds of a base speed value, integer division, never below 1.
std::int32_t boosted(std::int32_t base) {
    // Multiplies before dividing to keep precision: 7 gives 14 / 3 = 4. A base of 1 gives 0, which
    // is raised to 1.
    const std::int32_t value = (base * 2) / 3;
    return value < 1 ? 1 : value;
}

// A timed status whose flag is set ends once its duration has passed.
bool runOut(std::int32_t now, std::int32_t start, std::int32_t duration) {
    // The end is inclusive: a 2000 ms poison is over at exactly 2000 ms elapsed.
    return elapsedMs(now, start) >= duration;
}

}  // namespace

void checkPlayerPoison(Maze* maze, Player* player) {
    if (!maze->cells[player->row][player->col].hasPoison) {
        return;
    }
    // A player already poisoned neither uses up the poison on the cell nor restarts the timer.
    if (player->isPoisoned) {
        return;
    }
    removePoison(maze, player->row, player->col);
    player->isPoisoned = 1;
    player->poisonStart = kit::clock();
    kit::cue(kit::Cue::PlayerPoison);
    player->poisonDuration = kPoisonMs;
}

void checkRobotPoison(Maze* maze, Robot* robot) {
    if (!maze->cells[robot->row][robot->col].hasPoison) {
        return;
    }
    if (robot->isPoisoned) {
        return;
    }
    removePoison(maze, robot->row, robot->col);
    robot->isPoisoned = 1;
    robot->poisonStart = kit::clock();
    kit::cue(kit::Cue::RobotPoison);
    robot->poisonDuration = kPoisonMs;
    // Tells followPath, which calls this in mid-step, that the route is gone; the robot plans
    // again after the poison ends.
    robot->pathLength = 0;
}

void usePlayerSpeedBoost(Player* player) {
    const std::int32_t now = kit::clock();
    // The cooldown outlasts the boost, so this test also stops a running boost from being
    // restarted.
    if (player->boostCooldown) {
        return;
    }
    player->isBoosting = 1;
    kit::cue(kit::Cue::PlayerBoost);
    player->boostStart = now;
    player->boostDuration = kBoostMs;
    // Worked out from the base value, not the current one, so repeated boosts don't compound.
    player->moveSteps = boosted(player->baseMoveSteps);
    player->boostCooldown = 1;
    player->cooldownStart = now;
    player->cooldownDuration = kCooldownMs;
}

void useRobotSpeedBoost(Robot* robot) {
    const std::int32_t now = kit::clock();
    if (robot->boostCooldown) {
        return;
    }
    robot->isBoosting = 1;
    kit::cue(kit::Cue::RobotBoost);
    robot->boostStart = now;
    robot->boostDuration = kBoostMs;
    robot->moveDelay = boosted(robot->baseMoveDelay);
    robot->boostCooldown = 1;
    robot->cooldownStart = now;
    robot->cooldownDuration = kCooldownMs;
}

// Reads the clock once, so both actors are judged at the same instant. Only the flags change; the
// stored start and duration are overwritten by the next poisoning.
void updatePoisonStatus(Player* player, Robot* robot) {
    const std::int32_t now = kit::clock();
    if (player->isPoisoned && runOut(now, player->poisonStart, player->poisonDuration)) {
        player->isPoisoned = 0;
    }
    if (robot->isPoisoned && runOut(now, robot->poisonStart, robot->poisonDuration)) {
        robot->isPoisoned = 0;
    }
}

void updateSpeedBoostStatus(Player* player, Robot* robot) {
    const std::int32_t now = kit::clock();
    if (player->isBoosting && runOut(now, player->boostStart, player->boostDuration)) {
        player->isBoosting = 0;
        player->moveSteps = player->baseMoveSteps;
    }
    // Tested apart from the boost because it runs longer: the boost ends at 3000 ms and the
    // cooldown at 10000 ms, leaving about 7000 ms at normal speed before another can start.
    if (player->boostCooldown && runOut(now, player->cooldownStart, player->cooldownDuration)) {
        player->boostCooldown = 0;
    }
    if (robot->isBoosting && runOut(now, robot->boostStart, robot->boostDuration)) {
        robot->isBoosting = 0;
        if (!robot->speedDoubled) {
            robot->moveDelay = robot->baseMoveDelay;
        }
    }
    if (robot->boostCooldown && runOut(now, robot->cooldownStart, robot->cooldownDuration)) {
        robot->boostCooldown = 0;
    }
}
