// glyphgen.cpp -- renders every glyph the game can draw with FreeType into C++ data that the kit compiles in
//
// Run by scripts/regen-glyphs: glyphgen OUT.cpp SOURCE... . The faces and
// heights the game draws text in are listed below; each gets the printable
// ASCII characters and, for the Chinese faces, every non-ASCII character of
// the string literals in the SOURCE files. fontconfig finds the installed
// fonts standing for each face (best first, its own substitutes after) and
// FreeType renders them monochrome, so that every platform draws the pixels
// this machine's fonts give. The fonts' copyright and licence notices go into
// the output with the glyphs.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The faces the game names, the installed families that stand for them (best
// first; fontconfig's own substitutes follow), the one height the game uses
// each at, and whether the face draws Chinese text.
struct FaceEntry {
    const char* name;
    const char* families[4];
    int height;
    bool chinese;
};
constexpr FaceEntry kFaces[] = {
    {"宋体", {"AR PL UMing CN", "AR PL UMing TW", "SimSun", "serif"}, 20, true},
    {"楷体", {"AR PL UKai CN", "AR PL UKai TW", "KaiTi", "serif"}, 30, true},
    {"Arial", {"Liberation Sans", "Arial", "sans-serif", nullptr}, 40, false},
};
constexpr int kMaxCandidates = 24;

// One font file (or one face of a collection) with its character set.
struct FontFile {
    std::string path;
    int index = 0;
    FcCharSet* charset = nullptr;
    FT_Face face = nullptr;
    bool loadFailed = false;
    bool used = false;
    int sizedFor = 0;  // cell height the face is sized for now; 0 none
    int ascentPx = 0;  // baseline below the cell top at that height
};

struct Run {
    int row;
    int x;
    int len;
};

struct Glyph {
    char32_t cp;
    int left;
    int top;
    int advance;
    std::vector<Run> runs;
};

FT_Library g_ft = nullptr;
std::vector<std::unique_ptr<FontFile>> g_files;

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

std::vector<int> resolveFace(const FaceEntry& entry) {
    std::vector<int> fonts;
    FcPattern* pat = FcPatternCreate();
    for (const char* family : entry.families)
        if (family != nullptr) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
    if (set != nullptr) {
        for (int i = 0; i < set->nfont && static_cast<int>(fonts.size()) < kMaxCandidates; ++i) {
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
            fonts.push_back(fileIndexFor(reinterpret_cast<const char*>(file), index, charset));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pat);
    return fonts;
}

// Opens the font and sizes it for character cells of height h. False when
// FreeType cannot use it.
bool sizeFont(FontFile* f, int h) {
    if (f->loadFailed) return false;
    if (f->face == nullptr && FT_New_Face(g_ft, f->path.c_str(), f->index, &f->face) != 0) {
        f->face = nullptr;
        f->loadFailed = true;
        return false;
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

// The first of the face's fonts that has cp; -1 when none has it.
int fontFor(const std::vector<int>& fonts, char32_t cp) {
    for (int fi : fonts) {
        const FontFile* f = g_files[static_cast<std::size_t>(fi)].get();
        if (!f->loadFailed && f->charset != nullptr && FcCharSetHasChar(f->charset, cp) == FcTrue) return fi;
    }
    return -1;
}

bool render(FontFile* f, int h, char32_t cp, Glyph* g) {
    if (!sizeFont(f, h) || FT_Load_Char(f->face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_GlyphSlot slot = f->face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g->cp = cp;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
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
            g->runs.push_back(Run{y, start, x - start});
        }
    }
    f->used = true;
    return true;
}

// Decodes the UTF-8 character at s[*i] and moves past it; 0 when malformed.
char32_t nextChar(const std::string& s, std::size_t* i) {
    const auto b = static_cast<unsigned char>(s[*i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || *i + len > s.size()) {
        ++*i;
        return 0;
    }
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[*i + k]);
        if ((c & 0xC0) != 0x80) {
            ++*i;
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    *i += len;
    return cp;
}

// Adds the non-ASCII characters of the string literals of a C++ source to
// chars; comments and character literals are skipped.
bool collectLiterals(const char* path, std::set<char32_t>* chars) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (s[i] == '\'' || s[i] == '"') {
            const char quote = s[i++];
            while (i < s.size() && s[i] != quote) {
                if (s[i] == '\\') {
                    i += 2;
                    continue;
                }
                const char32_t cp = nextChar(s, &i);
                if (quote == '"' && cp >= 0x80) chars->insert(cp);
            }
            ++i;
        } else {
            ++i;
        }
    }
    return true;
}

std::string sfntName(FT_Face face, FT_UShort id) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
        std::string out;
        if (name.platform_id == TT_PLATFORM_MICROSOFT) {
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2) {
                const unsigned c = (name.string[k] << 8) | name.string[k + 1];
                out += c < 0x80 ? static_cast<char>(c) : '?';
            }
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH) {
            for (FT_UInt k = 0; k < name.string_len; ++k)
                out += name.string[k] < 0x80 ? static_cast<char>(name.string[k]) : '?';
        } else {
            continue;
        }
        return out;
    }
    return "";
}

// A notice as comment lines of at most about 100 columns.
void writeComment(std::FILE* out, const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string line;
    while (words >> word) {
        if (word.find("*/") != std::string::npos) word = "*";
        if (!line.empty() && line.size() + 1 + word.size() > 96) {
            std::fprintf(out, "//   %s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) std::fprintf(out, "//   %s\n", line.c_str());
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: glyphgen OUT.cpp SOURCE...\n");
        return argc < 2 ? 2 : 0;
    }
    std::set<char32_t> chinese;
    for (int i = 2; i < argc; ++i) {
        if (!collectLiterals(argv[i], &chinese)) {
            std::fprintf(stderr, "glyphgen: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    if (FcInit() != FcTrue || FT_Init_FreeType(&g_ft) != 0) {
        std::fprintf(stderr, "glyphgen: cannot start fontconfig and FreeType\n");
        return 1;
    }

    struct FaceOut {
        int ascent;
        std::vector<Glyph> glyphs;
    };
    std::vector<FaceOut> faces;
    for (const FaceEntry& entry : kFaces) {
        const std::vector<int> fonts = resolveFace(entry);
        if (fonts.empty() ||
            !sizeFont(g_files[static_cast<std::size_t>(fonts.front())].get(), entry.height)) {
            std::fprintf(stderr, "glyphgen: no usable font for the \"%s\" face\n", entry.name);
            return 1;
        }
        FaceOut face{g_files[static_cast<std::size_t>(fonts.front())]->ascentPx, {}};
        std::set<char32_t> chars;
        for (char32_t c = 0x20; c < 0x7F; ++c) chars.insert(c);
        if (entry.chinese) chars.insert(chinese.begin(), chinese.end());
        for (char32_t cp : chars) {
            const int fi = fontFor(fonts, cp);
            if (fi < 0) {
                std::fprintf(stderr, "glyphgen: no installed font has U+%04X for the \"%s\" face\n",
                             static_cast<unsigned>(cp), entry.name);
                return 1;
            }
            Glyph g{};
            if (!render(g_files[static_cast<std::size_t>(fi)].get(), entry.height, cp, &g)) {
                std::fprintf(stderr, "glyphgen: FreeType cannot render U+%04X\n", static_cast<unsigned>(cp));
                return 1;
            }
            for (const Run& r : g.runs) {
                if (r.row > 255 || r.x > 255 || r.len > 255) {
                    std::fprintf(stderr, "glyphgen: glyph U+%04X too large\n", static_cast<unsigned>(cp));
                    return 1;
                }
            }
            face.glyphs.push_back(std::move(g));
        }
        faces.push_back(std::move(face));
    }

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "glyphgen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(
        out,
        "// generated/glyph_data.cpp -- the game's glyphs, rendered by tools/glyphgen from the fonts "
        "below; do not edit\n"
        "//\n"
        "// Regenerate with scripts/regen-glyphs. The glyph bitmaps come from these fonts\n"
        "// and stay under their licences (full texts in data/font-licenses/):\n");
    for (const auto& f : g_files) {
        if (!f->used) continue;
        std::fprintf(out, "//\n// %s (%s):\n", sfntName(f->face, TT_NAME_ID_FULL_NAME).c_str(),
                     baseName(f->path).c_str());
        writeComment(out, sfntName(f->face, TT_NAME_ID_COPYRIGHT));
        const std::string url = sfntName(f->face, TT_NAME_ID_LICENSE_URL);
        if (!url.empty()) writeComment(out, "Licence: " + url);
    }
    std::fprintf(out,
                 "//\n"
                 "// Changed from the fonts: the glyphs the game draws, rendered monochrome for\n"
                 "// character cells of the heights in kFaces below.\n\n"
                 "#include \"kit/glyph_data.h\"\n\n"
                 "namespace kit::glyphs {\n\n"
                 "// clang-format off\n"
                 "const std::uint8_t kRuns[] = {\n");
    std::size_t runCount = 0;
    for (const FaceOut& face : faces) {
        for (const Glyph& g : face.glyphs) {
            std::fprintf(out, "    // U+%04X\n", static_cast<unsigned>(g.cp));
            for (std::size_t k = 0; k < g.runs.size(); k += 8) {
                std::fprintf(out, "   ");
                for (std::size_t j = k; j < std::min(g.runs.size(), k + 8); ++j)
                    std::fprintf(out, " %d, %d, %d,", g.runs[j].row, g.runs[j].x, g.runs[j].len);
                std::fprintf(out, "\n");
            }
            runCount += g.runs.size();
        }
    }
    if (runCount == 0) std::fprintf(out, "    0,\n");
    std::fprintf(out, "};\n\n");
    std::size_t run = 0;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        std::fprintf(out, "const Glyph kFace%zu[] = {\n", fi);
        for (const Glyph& g : faces[fi].glyphs) {
            std::fprintf(out, "    {0x%04X, %d, %d, %d, %zu, %zu},\n", static_cast<unsigned>(g.cp), g.left,
                         g.top, g.advance, run, g.runs.size());
            run += g.runs.size();
        }
        std::fprintf(out, "};\n");
    }
    std::fprintf(out, "\nconst Face kFaces[] = {\n");
    for (std::size_t fi = 0; fi < faces.size(); ++fi)
        std::fprintf(out, "    {\"%s\", %d, %d, kFace%zu, %zu},\n", kFaces[fi].name, kFaces[fi].height,
                     faces[fi].ascent, fi, faces[fi].glyphs.size());
    std::fprintf(out,
                 "};\n"
                 "// clang-format on\n\n"
                 "const int kFaceCount = %zu;\n\n"
                 "}  // namespace kit::glyphs\n",
                 faces.size());
    const bool ok = std::fclose(out) == 0;
    for (auto& f : g_files) {
        if (f->face != nullptr) FT_Done_Face(f->face);
        if (f->charset != nullptr) FcCharSetDestroy(f->charset);
    }
    FT_Done_FreeType(g_ft);
    if (!ok) {
        std::fprintf(stderr, "glyphgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
