// Captions without a window: strict UTF-8, the layout of lines (centring, splitting, kerning,
// '?' for missing glyphs, the size of the image, cut and dropped lines), the files `load`
// refuses, and the font compiled into the engine.
#include "effects/caption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/default_font.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "platform/report.h"
#include "support/temp_folder.h"
#include "textures/texture_table.h"

namespace {

// A font on a 16 x 4 image: 'A' a solid 2 x 3 block, 'B' a 3 x 3 block of 128, '?' a 1 x 3
// bar of 60, a space with no ink. Each glyph advances one pixel past its width.
Font blockFont(bool withQuestionMark = true) {
    Font font;
    auto add = [&](char id, int x, int width, int height, int value) {
        Glyph g;
        g.id = uint16_t(id);
        g.x = uint16_t(x);
        g.width = uint16_t(width);
        g.height = uint16_t(height);
        g.xAdvance = int16_t(width + 1);
        font.glyphs.push_back(g);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                font.coverage[row * 16 + x + column] = uint8_t(value);
    };
    font.imageWidth = 16, font.imageHeight = 4;
    font.coverage.assign(16 * 4, 0);
    add('A', 0, 2, 3, 255);
    add('B', 4, 3, 3, 128);
    if (withQuestionMark) add('?', 8, 1, 3, 60);
    add(' ', 12, 0, 0, 0);
    indexFont(font);
    return font;
}

std::vector<uint32_t> codes(const std::string& utf8) {
    std::vector<uint32_t> out;
    std::size_t bad = 0;
    EXPECT_TRUE(decodeUtf8(utf8, out, bad)) << utf8;
    return out;
}

// The image as rows of characters: '.' clear, '#' 255, 'b' 128, '?' 60, '*' anything else.
std::vector<std::string> picture(const CaptionImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            int v = image.coverage[y * image.width + x];
            row += v == 0 ? '.' : v == 255 ? '#' : v == 128 ? 'b' : v == 60 ? '?' : '*';
        }
        rows.push_back(row);
    }
    return rows;
}

CaptionImage layout(const Font& font, const std::string& text, int maxEdge = 4096) {
    return layoutCaption(font, codes(text), maxEdge);
}

TEST(CaptionLayout, CentresEachLineAndTheBlockInAClearBorder) {
    Font font = blockFont();
    // "AB" is 6 wide and 3 high: an 8 x 8 image, the ink one texel in and vertically centred.
    EXPECT_EQ(picture(layout(font, "AB")), (std::vector<std::string>{
                                               "........",
                                               "........",
                                               ".##.bbb.",
                                               ".##.bbb.",
                                               ".##.bbb.",
                                               "........",
                                               "........",
                                               "........",
                                           }));
    // A shorter second line sits under the middle of the first, one line height down.
    EXPECT_EQ(picture(layout(font, "AB\nA")), (std::vector<std::string>{
                                                  "........",
                                                  ".##.bbb.",
                                                  ".##.bbb.",
                                                  ".##.bbb.",
                                                  "...##...",
                                                  "...##...",
                                                  "...##...",
                                                  "........",
                                              }));
    // Spaces move the pen but their ink, none, does not widen a line.
    EXPECT_EQ(picture(layout(font, " A  ")), picture(layout(font, "A")));
}

TEST(CaptionLayout, LinesSplitAtNewlinesWhateverTheLineEnds) {
    Font font = blockFont();
    const std::vector<std::string> twoLines = picture(layout(font, "AB\nA"));
    for (const char* same : {"AB\r\nA", "AB\nA\n",
                             "\xEF\xBB\xBF"
                             "AB\nA",
                             "AB\r\nA\r\n"}) {
        EXPECT_EQ(picture(layout(font, same)), twoLines) << same;
    }
    // An empty line in the middle keeps its height.
    CaptionImage gap = layout(font, "A\n\nA");
    EXPECT_EQ(gap.height, 16);
    EXPECT_EQ(picture(layout(font, "A\nA")).size(), 8u);
}

TEST(CaptionLayout, KerningFromTheFontMovesTheNextGlyph) {
    Font font = blockFont();
    font.kerningPairs = {{'A', 'B', -2}, {'A', 'B', 5}};  // the first pair of a pair counts
    // B moves two left onto A: 4 wide, the overlap composited (128 over 255 stays 255).
    EXPECT_EQ(picture(layout(font, "AB"))[3], "..##bb..");
    EXPECT_EQ(picture(layout(font, "BA"))[3], ".bbb.##.") << "only the pair A, B kerns";
}

TEST(CaptionLayout, ACharacterTheFontLacksIsDrawnAsAQuestionMark) {
    Font font = blockFont();
    const std::vector<std::string> withMark = picture(layout(font, "A?B"));
    // Letters it has no glyph for, code points past 16 bits, control characters.
    for (const char* text : {"AzB",
                             "A\xC3\xA9"
                             "B",
                             "A\xF0\x9F\x98\x80"
                             "B",
                             "A\tB"}) {
        EXPECT_EQ(picture(layout(font, text)), withMark) << text;
    }
    // A font without '?' leaves the character out.
    Font noMark = blockFont(false);
    EXPECT_EQ(picture(layout(noMark, "AzB")), picture(layout(noMark, "AB")));
}

TEST(CaptionLayout, TheImageIsTheSmallestPowerOfTwoAroundTheInk) {
    Font font = blockFont();
    struct Case {
        const char* text;
        int width, height;
    };
    const Case cases[] = {
        {"", 2, 2},         {"   ", 2, 2},   {"A", 4, 8},      {"AB", 8, 8},      {"ABA", 16, 8},
        {"A\nA\nA", 4, 16}, {"ABAB", 16, 8}, {"ABABA", 32, 8}, {"ABABAB", 32, 8},
    };
    for (const Case& c : cases) {
        CaptionImage image = layout(font, c.text);
        EXPECT_EQ(image.width, c.width) << c.text;
        EXPECT_EQ(image.height, c.height) << c.text;
        EXPECT_TRUE(image.cutLines.empty()) << c.text;
        EXPECT_EQ(image.droppedLines, 0) << c.text;
    }
}

TEST(CaptionLayout, LinesBeyondTheLargestTextureAreCutOrLeftOut) {
    Font font = blockFont();
    // An edge of 8 holds 6 texels of ink: "AB" fits, a third glyph does not.
    CaptionImage cut = layout(font, "AB\nABBB\nA", 8);
    EXPECT_EQ(cut.width, 8);
    EXPECT_EQ(cut.cutLines, std::vector<int>{2});
    EXPECT_EQ(picture(cut)[4], ".##.bbb.") << "the cut line keeps the glyphs that fit";

    // Two lines of 3 fill the 6; the third and fourth are left out.
    CaptionImage tall = layout(font, "A\nA\nABBB\nA", 8);
    EXPECT_EQ(tall.height, 8);
    EXPECT_EQ(tall.droppedLines, 2);
    EXPECT_TRUE(tall.cutLines.empty()) << "a line left out is not also reported as cut";
    EXPECT_EQ(picture(tall), picture(layout(font, "A\nA")));
}

TEST(CaptionUtf8, DecodesWellFormedTextAndFindsTheFirstBadByte) {
    std::vector<uint32_t> out;
    std::size_t bad = 99;
    ASSERT_TRUE(decodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out, bad));
    EXPECT_EQ(out, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t badByte;
    };
    const Case cases[] = {
        {"a lone continuation byte", "ab\x80", 2},
        {"a sequence cut short", "ab\xC3", 2},
        {"a lead byte not followed by a continuation", "\xE2\x82x", 0},
        {"an overlong '/'", "x\xC0\xAF", 1},
        {"an overlong three-byte form", "\xE0\x80\xAF", 0},
        {"a surrogate", "\xED\xA0\x80", 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"a byte UTF-8 never uses", "ok\xFF", 2},
        {"Latin-1", "caf\xE9", 3},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(decodeUtf8(c.bytes, out, bad)) << c.what;
        EXPECT_EQ(bad, c.badByte) << c.what;
    }
}

TEST(CaptionLoad, RefusesTextTooLargeOrNotUtf8WithAVerboseLine) {
    TempFolder data("caption_refused");
    Engine engine;
    engine.dataFolder = data.path();
    data.write("big.txt", std::string(kCaptionFileLimit + 1, 'A'));
    data.write("latin.txt", "caf\xE9");
    struct Case {
        const char* base;
        const char* reason;
    };
    const Case cases[] = {{"big", "larger than 65536 bytes"}, {"latin", "not UTF-8 (byte 3)"}};
    platform::setVerbose(true);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int32_t index = 77;
        EXPECT_FALSE(loadCaption(engine, c.base, CaptionOrientation::Upright, index)) << c.base;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string(c.base) + ".txt: " + c.reason), std::string::npos) << log;
        EXPECT_EQ(findTexture(engine, c.base), -1);
    }
    platform::setVerbose(false);
    int32_t index = 0;
    EXPECT_FALSE(loadCaption(engine, "absent", CaptionOrientation::Upright, index));
}

TEST(DefaultFont, HoldsThePrintableCharactersWithTheirImageAndKerning) {
    const Font& font = defaultFont();
    ASSERT_EQ(font.glyphs.size(), 95u);
    ASSERT_GT(font.imageWidth, 0);
    ASSERT_EQ(font.coverage.size(), std::size_t(font.imageWidth) * font.imageHeight);
    for (int code = 32; code <= 126; ++code) {
        EXPECT_EQ(font.glyphStart[code + 1] - font.glyphStart[code], 1) << code;
    }
    EXPECT_LT(font.kerning['A' * kFontCodes + 'V'], 0) << "A and V move closer";
    // Laid out, "AV" is narrower than "A" and "V" side by side would be.
    CaptionImage pair = layoutCaption(font, codes("AV"), 4096);
    int ink = 0;
    for (uint8_t v : pair.coverage) ink += v > 0;
    EXPECT_GT(ink, 50);
    // A font loaded from a data folder without its image cannot print: the default stands in.
    Engine engine;
    EXPECT_EQ(&captionFont(engine), &font);
    Font imageless = font;
    imageless.coverage.clear();
    engine.font = &imageless;
    EXPECT_EQ(&captionFont(engine), &font);
    Font complete = font;
    engine.font = &complete;
    EXPECT_EQ(&captionFont(engine), &complete);
    engine.font = nullptr;
}

}  // namespace
