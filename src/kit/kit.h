// kit.h -- the small graphics and runtime kit the game is written against
//
// The game calls only what this header declares, always qualified (kit::line,
// kit::rand, ...). Behind it sits one backend, chosen at start by the program
// that runs the game (kit/host.h): the headless one (virtual clock, scripted
// keys, no window; src/kit/headless.cpp) for tests and mazesim, or the one
// windowed backend linked in: SDL2 on Linux (src/kit/sdl_window.cpp, the only
// file that includes SDL), Win32 on Windows (win32_window.cpp) or the web
// page (web_window.cpp). Every backend shows the same IMAGE pixels, drawn by
// the same raster and text code; what a backend implements is kit/backend.h.
//
// Pixels are 32-bit 0x00BBGGRR values, red in the lowest byte. Every image
// carries its own drawing state; the setters act on the working image chosen
// with SetWorkingImage (nullptr selects the window surface).
//
// Choices this kit makes where the game leaves them open:
//   - line() sets both end pixels (Bresenham, start to end inclusive), so a
//     line of n steps sets n + 1 pixels.
//   - Dotted pen (PS_DOT): a pixel is set when its step index along the
//     figure satisfies (index % 4) < 2, two on, two off. A line counts steps
//     from its start pixel; a rectangle walks its outline once, clockwise
//     from the top-left corner; a circle counts the steps of each eighth of
//     its outline away from the four axis points (x +- r, y) and (x, y +- r),
//     which are step 0 and always set, so the eight eighths show the same dots
//     mirrored.
//   - Thickness 2 adds, for every pixel the 1-pixel figure sets, the pixel
//     one to the right, one below and one diagonally below right (a 2 x 2
//     square). A thick figure thus reaches one pixel further right and down;
//     a 2-pixel dotted circle shows 2 x 2 dots at the positions of the 1-pixel
//     dots, with the same gaps.
//   - Text is drawn from glyphs compiled into the program (src/kit/
//     generated/glyph_data.cpp), rendered monochrome by FreeType from AR PL UMing
//     ("宋体", 20 pixels), AR PL UKai ("楷体", 30) and Liberation Sans
//     ("Arial", 40) when the data was made: every platform draws the same
//     pixels and none needs font files. The character cell of height h runs
//     from the font's Windows ascent to its descent, its top-left corner at
//     the point given; characters advance by their own widths. Each face has
//     the printable ASCII characters and the characters of the game's texts,
//     at the one height the game draws it; any other character or height
//     draws nothing, advances half a cell and warns once on stderr.
//   - The screen refresh runs at most every 17 ms; the window's title is the
//     one given to runWindowed.

#pragma once

#include <cstdint>
#include <vector>

namespace kit {

using COLORREF = std::uint32_t;

constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr std::uint32_t SRCCOPY = 0xCC0020;

// Per-image drawing state. Defaults of a new image: white pen, text and fill,
// black background, opaque text background, solid 1-pixel pen, no font.
struct DrawState {
    COLORREF lineColor = 0xFFFFFF;
    COLORREF textColor = 0xFFFFFF;
    COLORREF fillColor = 0xFFFFFF;
    COLORREF bkColor = 0x000000;
    int bkMode = OPAQUE;
    int lineStyle = PS_SOLID;
    int lineThickness = 1;
    int textHeight = 16;
    int fontFace = -1;  // index into the kit's face table; -1 = none chosen yet
};

// An off-screen image: width x height pixels, row-major, black when made.
class IMAGE {
public:
    explicit IMAGE(int width = 0, int height = 0);
    int getwidth() const { return width_; }
    int getheight() const { return height_; }
    // Row-major pixel storage, width * height entries. The writable form
    // counts as a change of the image (see changes()); keep its pointer no
    // longer than the write at hand.
    std::uint32_t* pixels() {
        ++changes_;
        return pixels_.data();
    }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    // A number that moves on whenever the pixels may have changed: every
    // drawing call on the image and every writable pixels() moves it. Equal
    // numbers at two moments mean the image was not written in between.
    std::uint32_t changes() const { return changes_; }
    // The pixel at (x, y); the caller keeps x, y inside the image.
    std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    DrawState state;

private:
    int width_;
    int height_;
    std::uint32_t changes_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// ---- window and working image -------------------------------------------

// Opens the game window with a black w x h drawing surface and selects it as
// the working image. Called by the game thread at the start of each run.
// Headless: makes the surface in memory. Windowed: asks the window's thread
// to open the window and returns once it is there; the window can be
// resized, maximised and made fullscreen, and always shows the whole frame
// with its aspect kept. flags is accepted and ignored: the window has one look.
void initgraph(int w, int h, int flags);

// Selects the image on which later drawing calls and setters act; nullptr
// selects the window surface.
void SetWorkingImage(IMAGE* image);
// The image last selected with SetWorkingImage; nullptr for the window surface.
IMAGE* GetWorkingImage();

// ---- drawing state of the working image ---------------------------------
void setbkcolor(COLORREF c);
void setlinecolor(COLORREF c);
void setcolor(COLORREF c);  // pen and text colour together
void settextcolor(COLORREF c);
void setfillcolor(COLORREF c);
// style PS_SOLID or PS_DOT; thickness 1 or 2. pattern and count are unused.
void setlinestyle(int style, int thickness, const std::uint32_t* pattern = nullptr, int count = 0);
void setbkmode(int mode);  // TRANSPARENT or OPAQUE
// Chooses face "宋体", "楷体" or "Arial" (UTF-8) with character cell height h;
// w 0 means the face's natural width. An unknown face uses the default face.
void settextstyle(int h, int w, const char* face);

// ---- raster operations on the working image ------------------------------
// Everything outside the image is clipped silently.

// Fills the whole working image with its background colour.
void cleardevice();
// Sets one pixel; pen and fill play no part.
void putpixel(int x, int y, COLORREF c);
// A line in the current pen from (x1, y1) to (x2, y2), both ends set.
void line(int x1, int y1, int x2, int y2);
// The outline of the rectangle with corner pixels (l, t) and (r, b), both
// included, in the current pen.
void rectangle(int l, int t, int r, int b);
// Fills every pixel with l <= x <= r and t <= y <= b with the fill colour.
void solidrectangle(int l, int t, int r, int b);
// The outline of the circle of radius r around (x, y), reaching x +- r and
// y +- r, in the current pen; the inside is left alone.
void circle(int x, int y, int r);
// Draws UTF-8 text with the top-left of its first character cell at (x, y),
// in the current font and text colour; in TRANSPARENT mode only glyph pixels
// change, in OPAQUE mode the cell boxes are filled with the background colour.
void outtextxy(int x, int y, const char* text);
// How far outtextxy(x, y, text) moves the pen in the working image's font:
// the sum of the characters' advances, half a cell for one without a glyph.
// Draws nothing and warns of nothing; 0 without a working image.
int textwidth(const char* text);
// Copies the whole of image onto the working image with its top-left corner
// at (x, y) (rop SRCCOPY). Onto the window surface the copy is made under the
// lock that the screen refresh takes.
void putimage(int x, int y, const IMAGE* image, std::uint32_t rop = SRCCOPY);
// Copies image onto the working image with its top-left corner at (x, y),
// like putimage, except the image's pixels equal to transparent, which leave
// the working image as it was. For stamping drawings made once.
void putimageTransparent(int x, int y, const IMAGE* image, COLORREF transparent);
// A rectangle of pixels: left <= x <= right, top <= y <= bottom.
struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};
// putimage(0, 0, image) for a caller that knows where image changed since its
// last copy onto the working image: only the count parts given (clipped to
// the image) are compared and copied, and onto the window surface only their
// rows that differ count as changed. When image was not the last image copied
// onto the working image, or the working image was written since that copy
// (or has another size), the whole image is copied as putimage does.
void putimageParts(const IMAGE* image, const RECT* parts, int count);

// ---- runtime -------------------------------------------------------------

// Milliseconds of elapsed time since the process started (headless: the
// virtual clock). Wall time, never CPU time.
std::int32_t clock();
// Blocks the calling thread for ms milliseconds (headless: adds ms to the
// virtual clock and returns at once).
void Sleep(std::int32_t ms);
// Seeds the one pseudo-random sequence (the Microsoft C runtime's generator).
void srand(std::uint32_t seed);
// Next value 0..32767: state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF.
int rand();
// Calendar time in seconds, for the seed.
std::int64_t time();
// 1 when a typed key code is waiting, else 0; never waits.
int _kbhit();
// Takes the next waiting key code (0..255); 0 when none is waiting.
int _getch();

// Gives the game window the icon of a w x h image (0x00BBGGRR pixels,
// 0xFFFFFFFF transparent), at most 64 x 64. Called by the game once, after
// initgraph, when its sprites exist; the headless backend ignores it.
void setWindowIcon(const std::uint32_t* pixels, int w, int h);

// ---- sound ---------------------------------------------------------------

// The short sounds the game plays for what happens in the chase. Each is
// synthesised once by the kit (src/kit/sound.cpp); none is a file.
enum class Cue : std::int32_t {
    CountdownSecond,  // the countdown shows a new second
    Release,          // the robot sets out
    Step,             // the player starts a move
    PlayerBoost,      // the player's burst of speed starts
    RobotBoost,       // the robot's burst of speed starts
    PlayerTeleport,   // a black hole takes the player
    RobotTeleport,    // a black hole takes the robot
    Sword,            // the sword is picked up (with its banner)
    PlayerPoison,     // the player steps on poison
    RobotPoison,      // the robot steps on poison
    Catch,            // the robot catches the player (with the lose flash)
    Win,              // the player reaches the exit (with the win flash)
};
constexpr std::int32_t kCueCount = 12;

// Starts cue c now, unless sound is muted or there is nowhere to play it.
// Called by the game thread at each event; never waits, reads no clock but
// the kit's, draws no random number, and changes nothing the game sees.
void cue(Cue c);

}  // namespace kit
