// Captions. The layout places each glyph's rectangle at (pen + xOffset, line top + yOffset)
// in font pixels, as drawText does, then moves the whole block and each line so that the
// lines' ink is centred; the image is printed on the CPU from the font image's coverage,
// glyphs that overlap (a kerned pair) composited over each other in alpha.
#include "effects/caption.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "effects/default_font.h"
#include "effects/post_effects.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "textures/texture_table.h"

namespace {

constexpr uint32_t kNewline = '\n';
constexpr uint32_t kReturn = '\r';
constexpr uint32_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kMissingGlyph = '?';
constexpr int kGlRepeat = 0x2901;

void logCaption(const std::string& text) {
    platform::verboseLog("caption", text);
}

// The glyph and kerning lookups of a font by full 16-bit code (the drawing tables of text.h
// stop at 127): the first glyph of each code, the first pair of each character pair.
struct FontLookup {
    std::unordered_map<uint32_t, int> glyphOf;
    std::unordered_map<uint32_t, int> kerningOf;
    int lineHeight = 1;

    explicit FontLookup(const Font& font) {
        int top = 0, bottom = 1;
        for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
            const Glyph& glyph = font.glyphs[i];
            glyphOf.emplace(glyph.id, int(i));
            top = std::min(top, int(glyph.yOffset));
            bottom = std::max(bottom, glyph.yOffset + glyph.height);
        }
        lineHeight = bottom - top;
        for (const KerningPair& pair : font.kerningPairs) {
            kerningOf.emplace((uint32_t(pair.first) << 16) | pair.second, pair.amount);
        }
    }
    // The glyph a character is drawn with: its own, else '?', else none (-1).
    int glyphFor(uint32_t code) const {
        auto found = code <= 0xFFFF ? glyphOf.find(code) : glyphOf.end();
        if (found == glyphOf.end()) found = glyphOf.find(kMissingGlyph);
        return found == glyphOf.end() ? -1 : found->second;
    }
    int kerning(uint16_t first, uint16_t second) const {
        auto found = kerningOf.find((uint32_t(first) << 16) | second);
        return found == kerningOf.end() ? 0 : found->second;
    }
};

struct PlacedGlyph {
    const Glyph* glyph;
    int x, y;  // the quad's top-left corner in layout pixels
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    int left = 0, right = 0, top = 0, bottom = 0;  // the ink, right and bottom open
    bool inked = false;
};

bool inked(const Glyph& glyph) {
    return glyph.width > 0 && glyph.height > 0;
}

// One line's glyphs from the pen at 0 and `top`; cut (true) before the glyph that would make
// its ink wider than `limit`.
bool layOutLine(const Font& font, const FontLookup& lookup, const std::vector<uint32_t>& codes,
                int top, int limit, Line& line) {
    std::vector<int> drawn;
    for (uint32_t code : codes) {
        int glyph = lookup.glyphFor(code);
        if (glyph >= 0) drawn.push_back(glyph);
    }
    int pen = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Glyph& glyph = font.glyphs[drawn[i]];
        PlacedGlyph placed{&glyph, pen + glyph.xOffset, top + glyph.yOffset};
        if (inked(glyph)) {
            int left = line.inked ? std::min(line.left, placed.x) : placed.x;
            int right =
                line.inked ? std::max(line.right, placed.x + glyph.width) : placed.x + glyph.width;
            if (right - left > limit) return true;
            int glyphBottom = placed.y + glyph.height;
            line.top = line.inked ? std::min(line.top, placed.y) : placed.y;
            line.bottom = line.inked ? std::max(line.bottom, glyphBottom) : glyphBottom;
            line.left = left, line.right = right;
            line.inked = true;
        }
        line.glyphs.push_back(placed);
        pen += glyph.xAdvance;
        if (i + 1 < drawn.size()) pen += lookup.kerning(glyph.id, font.glyphs[drawn[i + 1]].id);
    }
    return false;
}

std::vector<std::vector<uint32_t>> splitLines(const std::vector<uint32_t>& text) {
    std::vector<std::vector<uint32_t>> lines(1);
    std::size_t start = !text.empty() && text[0] == kByteOrderMark ? 1 : 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == kReturn && i + 1 < text.size() && text[i + 1] == kNewline) continue;
        if (text[i] == kNewline) {
            lines.emplace_back();
        } else {
            lines.back().push_back(text[i]);
        }
    }
    // A file's final newline ends its last line; it does not start another.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) size *= 2;
    return size;
}

void printGlyph(const Font& font, const PlacedGlyph& placed, int shiftX, int shiftY,
                CaptionImage& image) {
    const Glyph& glyph = *placed.glyph;
    for (int row = 0; row < glyph.height; ++row) {
        int fromY = glyph.y + row;
        int toY = placed.y + shiftY + row;
        if (fromY >= font.imageHeight || toY < 0 || toY >= image.height) continue;
        for (int column = 0; column < glyph.width; ++column) {
            int fromX = glyph.x + column;
            int toX = placed.x + shiftX + column;
            if (fromX >= font.imageWidth || toX < 0 || toX >= image.width) continue;
            int over = font.coverage[std::size_t(fromY) * font.imageWidth + fromX];
            uint8_t& under = image.coverage[std::size_t(toY) * image.width + toX];
            under = uint8_t(over + (under * (255 - over) + 127) / 255);
        }
    }
}

// Reads "<base>.txt" when it exists, can be read and is small enough; false with the reason
// in `why` otherwise.
bool readCaptionFile(const Engine& engine, const std::string& file, std::string& contents,
                     std::string& why) {
    FILE* in = platform::openDataFile(engine.dataFolder, file);
    if (!in) {
        why = file + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // Read one byte past the limit: enough to know the file is too large, whatever its size.
    contents.assign(kCaptionFileLimit + 1, '\0');
    std::size_t read = std::fread(&contents[0], 1, contents.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        why = file + ": cannot be read";
        return false;
    }
    if (read > kCaptionFileLimit) {
        why = file + ": larger than " + std::to_string(kCaptionFileLimit) + " bytes";
        return false;
    }
    contents.resize(read);
    return true;
}

}  // namespace

bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& codePoints, std::size_t& badByte) {
    codePoints.clear();
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at < size;) {
        const uint8_t lead = uint8_t(bytes[at]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || at + length > size) {
            badByte = at;
            return false;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(bytes[at + k]);
            if ((next & 0xC0) != 0x80) {
                badByte = at;
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            badByte = at;
            return false;
        }
        codePoints.push_back(code);
        at += length;
    }
    return true;
}

CaptionImage layoutCaption(const Font& font, const std::vector<uint32_t>& text, int maxEdge) {
    const FontLookup lookup(font);
    const int limit = std::max(0, maxEdge - 2 * kCaptionBorder);
    CaptionImage image;

    std::vector<Line> lines;
    const std::vector<std::vector<uint32_t>> codes = splitLines(text);
    int top = 0, bottom = 0, widest = 0;
    bool anyInk = false;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        Line line;
        if (layOutLine(font, lookup, codes[k], int(k) * lookup.lineHeight, limit, line)) {
            image.cutLines.push_back(int(k) + 1);
        }
        if (line.inked) {
            int newTop = anyInk ? std::min(top, line.top) : line.top;
            int newBottom = anyInk ? std::max(bottom, line.bottom) : line.bottom;
            if (newBottom - newTop > limit) {
                image.droppedLines = int(codes.size() - k);
                if (!image.cutLines.empty() && image.cutLines.back() == int(k) + 1) {
                    image.cutLines.pop_back();  // left out altogether, not cut
                }
                break;
            }
            top = newTop, bottom = newBottom, anyInk = true;
            widest = std::max(widest, line.right - line.left);
        }
        lines.push_back(std::move(line));
    }

    const int inkHeight = anyInk ? bottom - top : 0;
    image.width = powerOfTwoAtLeast(widest + 2 * kCaptionBorder);
    image.height = powerOfTwoAtLeast(inkHeight + 2 * kCaptionBorder);
    image.coverage.assign(std::size_t(image.width) * std::size_t(image.height), 0);
    if (font.coverage.empty()) return image;

    const int blockLeft = (image.width - widest) / 2;
    const int shiftY = (image.height - inkHeight) / 2 - top;
    for (const Line& line : lines) {
        if (!line.inked) continue;
        int shiftX = blockLeft + (widest - (line.right - line.left)) / 2 - line.left;
        for (const PlacedGlyph& placed : line.glyphs) {
            if (inked(*placed.glyph)) printGlyph(font, placed, shiftX, shiftY, image);
        }
    }
    return image;
}

const Font& captionFont(const Engine& engine) {
    const Font* loaded = engine.font;
    if (loaded && !loaded->glyphs.empty() && !loaded->coverage.empty()) return *loaded;
    return defaultFont();
}

bool loadCaption(Engine& engine, const std::string& base, CaptionOrientation orientation,
                 int32_t& index, std::string* reason) {
    const std::string file = base + ".txt";
    std::string bytes, why;
    std::vector<uint32_t> text;
    std::size_t badByte = 0;
    bool readable = readCaptionFile(engine, file, bytes, why);
    if (readable && !decodeUtf8(bytes, text, badByte)) {
        why = file + ": not UTF-8 (byte " + std::to_string(badByte) + ")";
        readable = false;
    }
    if (!readable) {
        if (reason) {
            *reason = why;
        } else {
            logCaption(why + "; not laid out");
        }
        return false;
    }
    index = findTexture(engine, base);
    if (index >= 0) return true;

    makeContextCurrent(engine);
    int maxEdge = engine.window ? glMaximumTextureSize() : 0;
    maxEdge = maxEdge > 0 ? std::min(maxEdge, kCaptionEdgeLimit) : kCaptionEdgeLimit;
    CaptionImage image = layoutCaption(captionFont(engine), text, maxEdge);
    for (int line : image.cutLines) {
        logCaption(file + ": line " + std::to_string(line) + " is wider than " +
                   std::to_string(maxEdge) + " texels; cut");
    }
    if (image.droppedLines > 0) {
        logCaption(file + ": " + std::to_string(image.droppedLines) + " lines below " +
                   std::to_string(maxEdge) + " texels left out");
    }
    // White texels whose alpha is the coverage, rows bottom-up as GL takes them (top-down
    // for a caption stored upside down).
    const bool upright = orientation == CaptionOrientation::Upright;
    std::vector<uint8_t> rgba(std::size_t(image.width) * std::size_t(image.height) * 4, 255);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* from = &image.coverage[std::size_t(y) * image.width];
        const int row = upright ? image.height - 1 - y : y;
        uint8_t* to = &rgba[std::size_t(row) * image.width * 4];
        for (int x = 0; x < image.width; ++x) to[x * 4 + 3] = from[x];
    }
    index = createNamedTexture(engine, base, rgba.data(), image.width, image.height, kGlRepeat);
    return true;
}
