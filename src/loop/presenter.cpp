// presenter.cpp -- the loop's presenter: the rules' slide frames, holds and banner on the window
#include "loop/presenter.h"

#include "kit/kit.h"
#include "render/flashes.h"
#include "render/frame.h"

namespace {

void slideFrame(void*, const Maze* maze, const Player* player, const Robot* robot, std::int32_t drawRow,
                std::int32_t drawCol) {
    drawSlideFrame(maze, player, robot, drawRow, drawCol);
}

void frame(void*, const Maze* maze, const Player* player, const Robot* robot) {
    drawMaze(maze, player, robot, 0, 0);
}

void banner(void*, const Maze* maze) {
    showSwordBanner(maze);
}

void hold(void*, std::int32_t ms) {
    kit::Sleep(ms);
}

constexpr Presenter kScreen = {nullptr, slideFrame, frame, banner, hold};

}  // namespace

const Presenter* screenPresenter() {
    return &kScreen;
}
