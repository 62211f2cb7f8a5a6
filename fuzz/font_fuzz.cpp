// Fuzzes the font descriptor reader: the check for other tools' formats, block sizes, repeated and
// truncated blocks, records cut short, then the lookups built from them and the layout of a string
// of every character code. A broken invariant aborts, which libFuzzer reports as a finding.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Only records actually in the file, and lookups that point at glyphs of their own code.
void checkFont(const Font& font, std::size_t size) {
    check(font.glyphs.size() * kGlyphRecordSize <= size);
    check(font.kerningPairs.size() * kKerningRecordSize <= size);
    check(font.glyphStart[0] == 0);
    for (int c = 0; c < kFontCodes; ++c) {
        check(font.glyphStart[c] <= font.glyphStart[c + 1]);
        for (int k = font.glyphStart[c]; k < font.glyphStart[c + 1]; ++k) {
            int32_t index = font.glyphOrder[k];
            check(index >= 0 && static_cast<std::size_t>(index) < font.glyphs.size());
            check(font.glyphs[index].id == c);
        }
    }
    check(static_cast<std::size_t>(font.glyphStart[kFontCodes]) == font.glyphOrder.size());
    check(font.kerning.empty() || font.kerning.size() == kFontCodes * kFontCodes);
}

// Every code from 1 to 255 once: codes above 127 match nothing, the others draw each of their
// glyphs, with finite coordinates, and untextured when there is no image.
void checkLayout(const Font& font, int width, int height) {
    char text[256];
    int expected = 0;
    for (int c = 1; c < 256; ++c) {
        text[c - 1] = static_cast<char>(c);
        if (c < kFontCodes) expected += font.glyphStart[c + 1] - font.glyphStart[c];
    }
    text[255] = '\0';
    std::vector<TextVertex> vertices;
    int quads = layoutText(font, width, height, text, vertices);
    check(quads == expected);
    check(vertices.size() == static_cast<std::size_t>(quads) * 4);
    for (const TextVertex& v : vertices) {
        check(std::isfinite(v.s) && std::isfinite(v.t) && std::isfinite(v.x) &&
              std::isfinite(v.y) && v.z == 0);
        if (width == 0) check(v.s == 0 && v.t == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The format check reads only the bytes there are: a file too short for a header, and
    // every BMFont binary, is foreign.
    const bool foreign = !foreignFontDescriptor(data, size).empty();
    check(size >= 4 || foreign);
    check(size < 4 || data[0] != 'B' || data[1] != 'M' || data[2] != 'F' || foreign);

    Font font;
    parseFontDescriptor(data, size, font);
    checkFont(font, size);
    checkLayout(font, 256, 256);
    checkLayout(font, 0, 0);

    // Reading again into the same font replaces everything: the same tables come back.
    Font again = font;
    parseFontDescriptor(data, size, again);
    check(again.glyphs.size() == font.glyphs.size() &&
          again.kerningPairs.size() == font.kerningPairs.size() &&
          again.glyphOrder == font.glyphOrder && again.kerning == font.kerning);
    return 0;
}
