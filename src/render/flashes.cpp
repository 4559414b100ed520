// flashes.cpp -- the flashing win and lose messages over the final position, and the sword banner
#include "render/flashes.h"

#include "kit/kit.h"
#include "render/colors.h"
#include "render/frame.h"
#include "render/texts.h"
#include "world/maze.h"

namespace {

// Draws the win, lose and sword messages from small tables of offsets and text ids. writeLines
// puts a message into the back buffer, where it stays unseen until presentBuffer copies it to the
// window. The two endings go through playFlash, which composes the frame anew around each showing
// and blocks its caller while it sleeps; the sword banner is written once over the frame already
// there.
struct Flash {
    std::uint32_t color;
    Message message;
    std::int32_t shownMs;
    std::int32_t hiddenMs;
};

constexpr std::int32_t kFlashCycles = 5;

// The offsets are fixed, not measured from the text, so a text or font of another width needs new
// dx values to stay centred.
constexpr MessageLine kWinLines[] = {{-60, -20, TextId::kWin}};
constexpr MessageLine kLoseLines[] = {{-120, -20, TextId::kGameOver}, {-120, 20, TextId::kCaught}};
constexpr Flash kWinFlash = {kYellow, Message::kWin, 100, 50};
constexpr Flash kLoseFlash = {kDarkRed, Message::kLose, 200, 100};

// Around the centre of the maze area.
constexpr MessageLine kSwordLines[] = {
    {-150, -50, TextId::kSwordTaken}, {-200, 0, TextId::kRobotSentBack}, {-180, 50, TextId::kRobotFaster}};

// Writes the message's lines in color over the back buffer around (xc, yc),
// in the language in force; returns with the window surface selected.
void writeLines(std::uint32_t color, Message message, std::int32_t xc, std::int32_t yc) {
    const MessageLine* lines = nullptr;
    const std::int32_t count = messageLines(message, &lines);
    const PlaceFont font = placeFont(TextPlace::kMessage);
    kit::SetWorkingImage(pBackBuffer);
    kit::settextcolor(color);
    kit::settextstyle(font.height, 0, font.face);
    // Leaves the frame visible between and around the strokes of the characters.
    kit::setbkmode(kit::TRANSPARENT);
    for (std::int32_t i = 0; i < count; ++i)
        kit::outtextxy(xc + lines[i].dx, yc + lines[i].dy, gameText(lines[i].text));
    kit::SetWorkingImage(nullptr);
}

// Five times: the final position with the message, then without it.
void playFlash(const Flash& flash, std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
               const Player* player, const Robot* robot) {
    for (std::int32_t cycle = 0; cycle < kFlashCycles; ++cycle) {
        drawMazeToBuffer(maze, player, robot, 0, 0);
        writeLines(flash.color, flash.message, windowWidth / 2, windowHeight / 2);
        presentBuffer();
        kit::Sleep(flash.shownMs);

        // Composing the frame again is what removes the message; no copy without it is kept.
        drawMazeToBuffer(maze, player, robot, 0, 0);
        presentBuffer();
        kit::Sleep(flash.hiddenMs);
    }
}

}  // namespace

// *lines points into a constant table that lasts as long as the program. The count comes from the
// table's size, so a line added there needs no change here.
std::int32_t messageLines(Message message, const MessageLine** lines) {
    switch (message) {
        case Message::kWin:
            *lines = kWinLines;
            return static_cast<std::int32_t>(sizeof kWinLines / sizeof kWinLines[0]);
        case Message::kLose:
            *lines = kLoseLines;
            return static_cast<std::int32_t>(sizeof kLoseLines / sizeof kLoseLines[0]);
        case Message::kSword:
            // Leaves the switch for the shared ending below, so every path sets *lines and returns
            // a count.
            break;
    }
    *lines = kSwordLines;
    return static_cast<std::int32_t>(sizeof kSwordLines / sizeof kSwordLines[0]);
}

void showWinMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                    const Player* player, const Robot* robot) {
    playFlash(kWinFlash, windowHeight, windowWidth, maze, player, robot);
}

void showLoseMessage(std::int32_t windowHeight, std::int32_t windowWidth, const Maze* maze,
                     const Player* player, const Robot* robot) {
    playFlash(kLoseFlash, windowHeight, windowWidth, maze, player, robot);
}

void showSwordBanner(const Maze* maze) {
    // Halves the grid's width alone, while the flashes halve the window's width with the panel
    // included, so the banner's centre lies half a panel width further left.
    writeLines(kYellow, Message::kSword, maze->cols * maze->cellSize / 2, maze->rows * maze->cellSize / 2);
    presentBuffer();
}
