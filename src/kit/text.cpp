// text.cpp -- text in the three faces: fontconfig finds the fonts, FreeType renders cached monochrome glyphs
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"

namespace kit {

namespace {

// The faces the game names, the installed families that stand for them (best
// first; fontconfig's own substitutes follow) and the package that has them.
struct FaceEntry {
    const char* name;
    const char* families[4];
    const char* package;
};
constexpr FaceEntry kFaces[] = {
    {"宋体", {"AR PL UMing CN", "AR PL UMing TW", "SimSun", "serif"}, "fonts-arphic-uming"},
    {"楷体", {"AR PL UKai CN", "AR PL UKai TW", "KaiTi", "serif"}, "fonts-arphic-ukai"},
    {"Arial", {"Liberation Sans", "Arial", "sans-serif", nullptr}, "fonts-liberation2"},
};
constexpr int kFaceCount = static_cast<int>(sizeof(kFaces) / sizeof(kFaces[0]));
constexpr int kDefaultFace = 0;
constexpr int kMaxCandidates = 24;

// One font file (or one face of a collection) with its character set.
struct FontFile {
    std::string path;
    int index = 0;
    FcCharSet* charset = nullptr;
    FT_StreamRec stream{};  // how FreeType reads the file; lives as long as the face
    FT_Face face = nullptr;
    bool loadFailed = false;
    int sizedFor = 0;  // cell height the face is sized for now; 0 none
    int ascentPx = 0;  // baseline below the cell top at that height
};

// The fonts standing for one face, best first.
struct FaceFonts {
    bool resolved = false;
    bool warned = false;
    std::vector<int> fonts;  // indices into g_files
};

// A horizontal run of set pixels in a glyph's bitmap.
struct Run {
    std::int16_t row;
    std::int16_t x;
    std::int16_t len;
};

// One rendered glyph, kept as its runs of set pixels.
struct Glyph {
    int left = 0;  // bitmap's left edge from the pen position
    int top = 0;   // bitmap's top row above the baseline
    int advance = 0;
    std::vector<Run> runs;
};

FT_Library g_ft = nullptr;
bool g_ftFailed = false;
std::vector<std::unique_ptr<FontFile>> g_files;
FaceFonts g_faces[kFaceCount];
std::unordered_map<std::uint64_t, Glyph> g_glyphs;        // by font file, height, character
std::unordered_map<std::uint64_t, const Glyph*> g_shown;  // by face, height, character

void warnOnce(int faceIndex) {
    FaceFonts& ff = g_faces[faceIndex];
    if (ff.warned) return;
    ff.warned = true;
    std::fprintf(stderr,
                 "%s: warning: no installed font has the characters of the \"%s\" face; install the Debian "
                 "package %s\n",
                 program_invocation_short_name, kFaces[faceIndex].name, kFaces[faceIndex].package);
}

int fileIndexFor(const char* path, int index, FcCharSet* charset) {
    for (std::size_t i = 0; i < g_files.size(); ++i)
        if (g_files[i]->path == path && g_files[i]->index == index) return static_cast<int>(i);
    auto f = std::make_unique<FontFile>();
    f->path = path;
    f->index = index;
    f->charset = charset != nullptr ? FcCharSetCopy(charset) : nullptr;
    g_files.push_back(std::move(f));
    return static_cast<int>(g_files.size() - 1);
}

// FreeType reads the font file through these two calls instead of mapping
// it whole: the Chinese fonts are 17 and 21 MB, and a mapping would bring in
// far more of them than the few dozen glyphs the game shows.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const int fd = static_cast<int>(stream->descriptor.value);
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: nonzero is an error
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeFont(FT_Stream stream) {
    close(static_cast<int>(stream->descriptor.value));
    stream->descriptor.value = -1;
}

// Opens face f->index of the file at f->path into f->face; 0 on success.
FT_Error openFace(FontFile* f) {
    const int fd = open(f->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FT_Err_Cannot_Open_Resource;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    f->stream = FT_StreamRec{};
    f->stream.size = static_cast<unsigned long>(st.st_size);
    f->stream.descriptor.value = fd;
    f->stream.read = readFont;
    f->stream.close = closeFont;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &f->stream;
    // On failure FreeType has closed the stream already.
    return FT_Open_Face(g_ft, &args, f->index, &f->face);
}

void resolveFace(int faceIndex) {
    FaceFonts& ff = g_faces[faceIndex];
    if (ff.resolved) return;
    ff.resolved = true;
    if (FcInit() != FcTrue) return;
    FcPattern* pat = FcPatternCreate();
    for (const char* family : kFaces[faceIndex].families)
        if (family != nullptr) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont && static_cast<int>(ff.fonts.size()) < kMaxCandidates; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            int index = 0;
            FcBool scalable = FcTrue;
            FcCharSet* charset = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
            if (scalable != FcTrue) continue;
            ff.fonts.push_back(fileIndexFor(reinterpret_cast<const char*>(file), index, charset));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pat);
}

// Opens the font and sizes it for character cells of height h. False when
// FreeType cannot use it.
bool sizeFont(FontFile* f, int h) {
    if (f->loadFailed) return false;
    if (f->face == nullptr) {
        if (g_ft == nullptr && !g_ftFailed && FT_Init_FreeType(&g_ft) != 0) {
            g_ft = nullptr;
            g_ftFailed = true;
        }
        if (g_ft == nullptr || openFace(f) != 0) {
            f->face = nullptr;
            f->loadFailed = true;
            return false;
        }
    }
    if (f->sizedFor == h) return true;
    FT_Face face = f->face;
    // The character cell runs from the font's Windows ascent to its descent,
    // as the game's faces were designed for; fonts without them use hhea.
    double ascent = face->ascender;
    double cell = static_cast<double>(face->ascender) - face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascent = os2->usWinAscent;
            cell = static_cast<double>(os2->usWinAscent) + os2->usWinDescent;
        }
    }
    if (cell <= 0 || face->units_per_EM == 0) {
        ascent = 0.8;
        cell = 1.0;
    }
    const double scale = h / cell;
    const double emPx = FT_IS_SCALABLE(face) ? face->units_per_EM * scale : h;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPx * 64.0)), 72, 72) != 0) {
        f->loadFailed = true;
        return false;
    }
    f->sizedFor = h;
    f->ascentPx = static_cast<int>(std::lround(FT_IS_SCALABLE(face) ? ascent * scale : h * 0.8));
    return true;
}

const Glyph* glyphFor(int fileIndex, int h, char32_t cp) {
    const std::uint64_t key = (static_cast<std::uint64_t>(fileIndex) << 48) |
                              (static_cast<std::uint64_t>(h & 0xFFFF) << 32) | static_cast<std::uint64_t>(cp);
    auto it = g_glyphs.find(key);
    if (it != g_glyphs.end()) return &it->second;
    FontFile* f = g_files[static_cast<std::size_t>(fileIndex)].get();
    Glyph g;
    if (sizeFont(f, h) && FT_Load_Char(f->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        const FT_GlyphSlot slot = f->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const int width = static_cast<int>(bm.width);
        for (int y = 0; y < static_cast<int>(bm.rows); ++y) {
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            auto on = [&](int x) {
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) return (src[x >> 3] & (0x80 >> (x & 7))) != 0;
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) return src[x] >= 128;
                return false;
            };
            for (int x = 0; x < width;) {
                if (!on(x)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < width && on(x)) ++x;
                g.runs.push_back(Run{static_cast<std::int16_t>(y), static_cast<std::int16_t>(start),
                                     static_cast<std::int16_t>(x - start)});
            }
        }
    } else {
        g.advance = h / 2;
    }
    return &g_glyphs.emplace(key, std::move(g)).first->second;
}

// The font of the face that has cp: the first of its fonts that does; the
// best font with a warning when none has it; -1 when the face has no font.
int fontFor(int faceIndex, char32_t cp) {
    const FaceFonts& ff = g_faces[faceIndex];
    for (int fi : ff.fonts) {
        const FontFile* f = g_files[static_cast<std::size_t>(fi)].get();
        if (!f->loadFailed && f->charset != nullptr && FcCharSetHasChar(f->charset, cp) == FcTrue) return fi;
    }
    warnOnce(faceIndex);
    return ff.fonts.empty() ? -1 : ff.fonts.front();
}

// The glyph that the face shows for cp at cell height h; nullptr when the
// face has no font at all.
const Glyph* shownGlyph(int faceIndex, int h, char32_t cp) {
    const std::uint64_t key = (static_cast<std::uint64_t>(faceIndex) << 48) |
                              (static_cast<std::uint64_t>(h & 0xFFFF) << 32) | static_cast<std::uint64_t>(cp);
    auto it = g_shown.find(key);
    if (it != g_shown.end()) return it->second;
    const int fi = fontFor(faceIndex, cp);
    const Glyph* g = fi < 0 ? nullptr : glyphFor(fi, h, cp);
    g_shown.emplace(key, g);
    return g;
}

// Decodes one UTF-8 character at *p and moves past it; a malformed byte
// reads as U+FFFD.
char32_t nextChar(const unsigned char** p) {
    const unsigned char* s = *p;
    const unsigned char b = s[0];
    int len = 1;
    char32_t cp = 0xFFFD;
    if (b < 0x80) {
        cp = b;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
    } else {
        *p = s + 1;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *p = s + i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *p = s + len;
    return cp;
}

}  // namespace

void settextstyle(int h, int /*w*/, const char* face) {
    IMAGE* t = detail::target();
    if (t == nullptr) return;
    int index = kDefaultFace;
    for (int i = 0; i < kFaceCount; ++i)
        if (face != nullptr && std::strcmp(face, kFaces[i].name) == 0) index = i;
    t->state.textHeight = h;
    t->state.fontFace = index;
}

void outtextxy(int x, int y, const char* text) {
    IMAGE* img = detail::target();
    if (img == nullptr || text == nullptr) return;
    const DrawState& s = img->state;
    const int faceIndex = s.fontFace >= 0 && s.fontFace < kFaceCount ? s.fontFace : kDefaultFace;
    const int h = s.textHeight > 0 && s.textHeight <= 1024 ? s.textHeight : 16;
    resolveFace(faceIndex);
    const std::vector<int>& fonts = g_faces[faceIndex].fonts;
    if (fonts.empty()) {
        warnOnce(faceIndex);
        return;
    }
    // Every character stands on the baseline of the face's first font.
    FontFile* primary = g_files[static_cast<std::size_t>(fonts.front())].get();
    const int baseline = y + (sizeFont(primary, h) ? primary->ascentPx : h * 4 / 5);
    const int iw = img->getwidth();
    const int ih = img->getheight();
    detail::SurfaceGuard guard(img);
    int penX = x;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const char32_t cp = nextChar(&p);
        if (cp < 0x20) continue;
        const Glyph* g = shownGlyph(faceIndex, h, cp);
        if (g == nullptr) break;
        if (s.bkMode == OPAQUE) {
            for (int yy = std::max(y, 0); yy < std::min(y + h, ih); ++yy)
                for (int xx = std::max(penX, 0); xx < std::min(penX + g->advance, iw); ++xx)
                    img->pixels()[static_cast<std::size_t>(yy) * iw + xx] = s.bkColor;
        }
        const int gx = penX + g->left;
        const int gy = baseline - g->top;
        for (const Run& run : g->runs) {
            const int py = gy + run.row;
            if (py < 0 || py >= ih) continue;
            const int x0 = std::max(gx + run.x, 0);
            const int x1 = std::min(gx + run.x + run.len, iw);
            if (x0 < x1)
                std::fill(img->pixels() + static_cast<std::size_t>(py) * iw + x0,
                          img->pixels() + static_cast<std::size_t>(py) * iw + x1, s.textColor);
        }
        penX += g->advance;
    }
}

}  // namespace kit
