// png.cpp -- writes an image as an RGB PNG file, or frames as an animated one, with the kit's own small
// deflate encoder
//
// The same bytes on every platform and no image library to port: rows are
// filtered (None, Sub or Up, whichever gives the smallest sum, as usual),
// then compressed with LZ77 matches over a 32 KB window and the fixed
// Huffman codes of deflate.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/apng.h"
#include "kit/host.h"
#include "kit/kit.h"

namespace kit {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crcTable(int n) {
    std::uint32_t c = static_cast<std::uint32_t>(n);
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    static std::uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; ++i) table[i] = crcTable(i);
        made = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < data.size();) {
        const std::size_t end = std::min(data.size(), i + 5552);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// Bits into bytes, least significant bit first, as deflate packs them.
struct BitWriter {
    Bytes* out;
    std::uint32_t acc = 0;
    int count = 0;

    void bits(std::uint32_t value, int n) {
        acc |= value << count;
        count += n;
        while (count >= 8) {
            out->push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            count -= 8;
        }
    }
    // A Huffman code, which deflate stores most significant bit first.
    void code(std::uint32_t value, int n) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((value >> i) & 1) << (n - 1 - i);
        bits(reversed, n);
    }
    void flush() {
        if (count > 0) out->push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        count = 0;
    }
};

// Literal or length symbol 0..287 in the fixed code.
void symbol(BitWriter* w, int s) {
    if (s < 144) {
        w->code(0x30 + s, 8);
    } else if (s < 256) {
        w->code(0x190 + (s - 144), 9);
    } else if (s < 280) {
        w->code(s - 256, 7);
    } else {
        w->code(0xC0 + (s - 280), 8);
    }
}

constexpr int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                              6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void match(BitWriter* w, int length, int distance) {
    int li = 28;
    while (kLengthBase[li] > length) --li;
    symbol(w, 257 + li);
    w->bits(static_cast<std::uint32_t>(length - kLengthBase[li]), kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > distance) --di;
    w->code(static_cast<std::uint32_t>(di), 5);
    w->bits(static_cast<std::uint32_t>(distance - kDistBase[di]), kDistExtra[di]);
}

// A zlib stream of data: one final block in the fixed code; greedy matches
// found through a hash of the next three bytes and a short chain.
Bytes deflate(const Bytes& data) {
    constexpr int kWindow = 32768;
    constexpr int kHashBits = 15;
    constexpr int kChain = 32;
    constexpr int kMaxMatch = 258;
    Bytes out = {0x78, 0x01};
    BitWriter w{&out};
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    std::vector<int> head(1 << kHashBits, -1);
    std::vector<int> prev(data.size(), -1);
    const int n = static_cast<int>(data.size());
    auto hash = [&](int i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & ((1 << kHashBits) - 1);
    };
    auto insert = [&](int i) {
        if (i + 2 >= n) return;
        const int h = hash(i);
        prev[i] = head[h];
        head[h] = i;
    };
    for (int i = 0; i < n;) {
        int bestLen = 0;
        int bestDist = 0;
        if (i + 2 < n) {
            int cand = head[hash(i)];
            const int limit = std::min(kMaxMatch, n - i);
            for (int tries = 0; cand >= 0 && i - cand <= kWindow && tries < kChain;
                 ++tries, cand = prev[cand]) {
                int len = 0;
                while (len < limit && data[cand + len] == data[i + len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = i - cand;
                    if (len == limit) break;
                }
            }
        }
        if (bestLen >= 3) {
            match(&w, bestLen, bestDist);
            for (int k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            symbol(&w, data[i]);
            insert(i);
            ++i;
        }
    }
    symbol(&w, 256);  // end of block
    w.flush();
    const std::uint32_t a = adler32(data);
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(a >> s));
    return out;
}

void put32(Bytes* out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes* out, const char* type, const Bytes& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), body.begin(), body.end());
    put32(out, crc32(out->data() + start, out->size() - start));
}

// h rows of stride bytes, each filled by fill(y, line) and put behind the
// filter byte that suits it best; bpp bytes make a pixel.
template <class Fill>
Bytes filtered(std::size_t stride, int h, std::size_t bpp, Fill fill) {
    Bytes rows;
    rows.reserve((stride + 1) * h);
    Bytes line(stride), above(stride, 0), sub(stride), up(stride);
    for (int y = 0; y < h; ++y) {
        fill(y, line.data());
        // The usual choice: the smallest sum of the bytes read as signed.
        auto cost = [](const Bytes& b) {
            long s = 0;
            for (std::uint8_t v : b) s += v < 128 ? v : 256 - v;
            return s;
        };
        for (std::size_t i = 0; i < stride; ++i) {
            sub[i] = static_cast<std::uint8_t>(line[i] - (i >= bpp ? line[i - bpp] : 0));
            up[i] = static_cast<std::uint8_t>(line[i] - above[i]);
        }
        const long cNone = cost(line), cSub = cost(sub), cUp = cost(up);
        const Bytes* pick = &line;
        std::uint8_t type = 0;
        if (cSub < cNone) pick = &sub, type = 1;
        if (cUp < std::min(cNone, cSub)) pick = &up, type = 2;
        rows.push_back(type);
        rows.insert(rows.end(), pick->begin(), pick->end());
        above.swap(line);
    }
    return rows;
}

// The image's rows as RGB.
Bytes filteredRows(const IMAGE* image) {
    const int w = image->getwidth();
    return filtered(static_cast<std::size_t>(w) * 3, image->getheight(), 3, [&](int y, std::uint8_t* line) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = image->at(x, y);
            line[3 * x] = static_cast<std::uint8_t>(p & 0xFF);
            line[3 * x + 1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
            line[3 * x + 2] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
        }
    });
}

// Writes bytes to path; 1, or 0 with errno set to the first failure's reason.
int writeBytes(const Bytes& file, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    // The first failure's reason is the one reported: a failed write or
    // flush, then the close.
    int error = 0;
    if (std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fflush(f) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error != 0) {
        errno = error;
        return 0;
    }
    return 1;
}

void put16(Bytes* out, std::uint32_t v) {
    out->push_back(static_cast<std::uint8_t>(v >> 8));
    out->push_back(static_cast<std::uint8_t>(v));
}

// Writes the pending frame's chunks, lasting until endMs.
void finishPending(Animation* a, std::int64_t endMs) {
    if (!a->pending) return;
    std::int64_t delay = endMs - a->pendingStart;
    if (delay > 65535) delay = 65535;
    if (delay < 0) delay = 0;
    const RECT& r = a->pendingRect;
    Bytes control;
    put32(&control, a->sequence++);
    put32(&control, static_cast<std::uint32_t>(r.right - r.left + 1));
    put32(&control, static_cast<std::uint32_t>(r.bottom - r.top + 1));
    put32(&control, static_cast<std::uint32_t>(r.left));
    put32(&control, static_cast<std::uint32_t>(r.top));
    put16(&control, static_cast<std::uint32_t>(delay));
    put16(&control, 1000);
    // The canvas is left as drawn; a later frame is drawn over it, its
    // transparent (unchanged) pixels letting the canvas show through.
    control.push_back(0);
    control.push_back(a->frames == 0 ? 0 : 1);
    if (a->frames == 0) {
        chunk(&a->head, "fcTL", control);
        chunk(&a->head, "IDAT", a->pendingData);
    } else {
        chunk(&a->later, "fcTL", control);
        Bytes data;
        put32(&data, a->sequence++);
        data.insert(data.end(), a->pendingData.begin(), a->pendingData.end());
        chunk(&a->later, "fdAT", data);
    }
    ++a->frames;
    a->pending = false;
    a->pendingData.clear();
}

// The palette index of colour c (1 up; 0 is the transparent one), added when new.
std::uint8_t paletteIndex(Animation* a, std::uint32_t c) {
    for (std::size_t i = 0; i < a->palette.size(); ++i) {
        if (a->palette[i] == c) return static_cast<std::uint8_t>(i + 1);
    }
    if (a->palette.size() >= 255) {
        a->tooManyColours = true;
        return 1;
    }
    a->palette.push_back(c);
    return static_cast<std::uint8_t>(a->palette.size());
}

}  // namespace

void startAnimation(Animation* a, std::int32_t w, std::int32_t h) {
    *a = Animation{};
    a->width = w;
    a->height = h;
    a->canvas.assign(static_cast<std::size_t>(w) * h, 0);
}

void addAnimationFrame(Animation* a, const IMAGE* image, std::int64_t tMs) {
    const int w = a->width;
    const int h = a->height;
    if (image->getwidth() != w || image->getheight() != h) return;
    const bool first = a->frames == 0 && !a->pending;
    RECT r{w, h, -1, -1};
    if (first) {
        r = RECT{0, 0, w - 1, h - 1};
    } else {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row = image->pixels() + static_cast<std::size_t>(y) * w;
            const std::uint32_t* old = a->canvas.data() + static_cast<std::size_t>(y) * w;
            int x = 0;
            while (x < w && row[x] == old[x]) ++x;
            if (x == w) continue;
            int right = w - 1;
            while (row[right] == old[right]) --right;
            r.left = std::min(r.left, x);
            r.right = std::max(r.right, right);
            r.top = std::min(r.top, y);
            r.bottom = y;
        }
        if (r.right < 0) return;  // nothing changed: the frame before lasts on
    }
    finishPending(a, tMs);
    const int rw = r.right - r.left + 1;
    a->pendingData = deflate(
        filtered(static_cast<std::size_t>(rw), r.bottom - r.top + 1, 1, [&](int y, std::uint8_t* line) {
            const std::size_t at = static_cast<std::size_t>(r.top + y) * w + r.left;
            const std::uint32_t* row = image->pixels() + at;
            std::uint32_t* old = a->canvas.data() + at;
            for (int x = 0; x < rw; ++x) {
                const std::uint32_t c = row[x] & 0xFFFFFFu;
                line[x] = !first && c == old[x] ? 0 : paletteIndex(a, c);
                old[x] = c;
            }
        }));
    a->pending = true;
    a->pendingRect = r;
    a->pendingStart = tMs;
}

std::uint32_t animationFrames(const Animation* a) {
    return a->frames + (a->pending ? 1 : 0);
}

int writeAnimation(Animation* a, std::int64_t endMs, const char* path) {
    if (animationFrames(a) == 0 || path == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (a->tooManyColours) {
        errno = ERANGE;
        return 0;
    }
    if (a->pending) finishPending(a, std::max(endMs, a->pendingStart + 10));
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(&header, static_cast<std::uint32_t>(a->width));
    put32(&header, static_cast<std::uint32_t>(a->height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
    chunk(&file, "IHDR", header);
    Bytes control;
    put32(&control, a->frames);
    put32(&control, 0);  // played in a loop
    chunk(&file, "acTL", control);
    Bytes palette = {0, 0, 0};
    for (std::uint32_t c : a->palette) {
        palette.insert(palette.end(),
                       {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                        static_cast<std::uint8_t>((c >> 16) & 0xFF)});
    }
    chunk(&file, "PLTE", palette);
    chunk(&file, "tRNS", {0});  // index 0 transparent, every other opaque
    file.insert(file.end(), a->head.begin(), a->head.end());
    file.insert(file.end(), a->later.begin(), a->later.end());
    chunk(&file, "IEND", {});
    return writeBytes(file, path);
}

int writePng(const IMAGE* image, const char* path) {
    if (image == nullptr || path == nullptr || image->getwidth() <= 0 || image->getheight() <= 0) {
        errno = EINVAL;
        return 0;
    }
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(&header, static_cast<std::uint32_t>(image->getwidth()));
    put32(&header, static_cast<std::uint32_t>(image->getheight()));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, no interlace
    chunk(&file, "IHDR", header);
    chunk(&file, "IDAT", deflate(filteredRows(image)));
    chunk(&file, "IEND", {});
    return writeBytes(file, path);
}

}  // namespace kit
