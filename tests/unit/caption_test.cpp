// Captions without a window: strict UTF-8, the layout by Pango (sizes, wrapping, alignment,
// spacing, markup, outline, shadow, every script the installed fonts cover, a font file of
// the data folder), style files and the range of each setting, the files `load` refuses, and
// the bitmap font compiled into the engine for the debug overlay.
#include "effects/caption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/caption_style.h"
#include "effects/default_font.h"
#include "effects/pango/caption_layout.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "support/temp_folder.h"
#include "textures/texture_table.h"

namespace {

// Keeps one layout's raster, error text and success flag together, so that a test can assert on
// `ok`, stream `error` into the failure message and then read the raster.
struct Laid {
    CaptionRaster raster;
    std::string error;
    bool ok = false;
};

// Fills in all that most tests leave at its default: plain text, the default style and the
// engine's own edge limit. The default folder is a path not expected to exist, so a test that
// wants a font file must pass the folder holding it.
Laid lay(const std::string& text, const CaptionStyle& style = CaptionStyle(),
         CaptionSource source = CaptionSource::Text, const std::string& folder = "/nonexistent/") {
    Laid laid;
    laid.ok =
        layoutCaptionBytes(text, source, style, folder, kCaptionEdgeLimit, laid.raster, laid.error);
    return laid;
}

CaptionStyle sized(float size) {
    CaptionStyle style;
    style.size = size;
    return style;
}

// Rows are stored top to bottom with no padding, four bytes a texel: at width 10, x 3 and y 2
// start at byte (2 * 10 + 3) * 4 = 92. Nothing checks x and y, and the pointer holds only as long
// as the raster's bytes stay where they are.
const uint8_t* texel(const CaptionRaster& raster, int x, int y) {
    return &raster.rgba[(std::size_t(y) * raster.width + x) * 4];
}

// The columns that hold ink (alpha over 128) in rows [top, bottom).
std::pair<int, int> inkColumns(const CaptionRaster& raster, int top, int bottom) {
    // With no ink in the rows these starting values come back unchanged, so an empty band gives a
    // left (the width) greater than its right (-1).
    int left = raster.width, right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (texel(raster, x, y)[3] > 128) left = std::min(left, x), right = std::max(right, x);
    return {left, right};
}

// Steps through the alpha bytes, at offset 3 of each texel. Any alpha above 0 counts, so the soft
// edges that `inkColumns` passes over are included here.
int inkCount(const CaptionRaster& raster) {
    int ink = 0;
    for (std::size_t i = 3; i < raster.rgba.size(); i += 4) ink += raster.rgba[i] > 0;
    return ink;
}

// Looks for a part of a note, so a test can pin the one fact it cares about and leave the rest of
// the wording free.
bool notesMention(const CaptionRaster& raster, const std::string& text) {
    for (const std::string& note : raster.notes)
        if (note.find(text) != std::string::npos) return true;
    return false;
}

// The folder and the file name are joined as they are, so the folder has to end in a separator. A
// file that cannot be opened gives an empty string, which the caller must check.
std::string shippedFont(const std::string& file) {
    std::ifstream in(findCaptionFontFolder("") + file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CaptionUtf8, DecodesWellFormedTextAndFindsTheFirstBadByte) {
    std::vector<uint32_t> out;
    std::size_t bad = 99;
    ASSERT_TRUE(decodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out, bad));
    // One character of each encoded length, from one byte to four. C3 A9, for example, gives 3 *
    // 64 + 0x29 = 0xE9.
    EXPECT_EQ(out, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t badByte;
    };
    // `badByte` is the offset at which the bad sequence starts, not the byte that breaks it: E2 82
    // followed by 'x' is reported at 0, although the 'x' stands at 2. The overlong C0 AF would
    // decode to 0x2F, ED A0 80 to U+D800 and F4 90 80 80 to U+110000, so each has the right shape
    // of lead and continuation bytes and must be refused for its value.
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

TEST(CaptionLayout, TheImageIsTheInkPlusABorderAndGrowsWithTheSize) {
    // The comparisons below take 2 off each dimension, one clear texel for each side, because the
    // border stays the same when the letters grow. A small image 92 wide has 90 of ink, so the
    // large one must have 180 of ink, within 4.
    Laid small = lay("Welcome", sized(24)), large = lay("Welcome", sized(48));
    ASSERT_TRUE(small.ok && large.ok) << small.error << large.error;
    EXPECT_EQ(small.raster.rgba.size(), std::size_t(small.raster.width) * small.raster.height * 4);
    // Twice the size is twice the ink, give or take the border and a pixel of rounding.
    EXPECT_NEAR(large.raster.width - 2, 2 * (small.raster.width - 2), 4);
    EXPECT_NEAR(large.raster.height - 2, 2 * (small.raster.height - 2), 4);
    EXPECT_GT(small.raster.width, 60);
    EXPECT_LT(small.raster.height, 30) << "one line of 24 px letters, no power of two";
    // The border is clear, and ink reaches the texels just inside it on every side.
    const CaptionRaster& r = small.raster;
    for (int x = 0; x < r.width; ++x) EXPECT_EQ(texel(r, x, 0)[3], 0) << x;
    for (int y = 0; y < r.height; ++y) EXPECT_EQ(texel(r, r.width - 1, y)[3], 0) << y;
    // Column 0 is the border. The limits let one further column on each side be too faint for the
    // threshold of 128, as the soft edge of a letter can be.
    auto [left, right] = inkColumns(r, 0, r.height);
    EXPECT_LE(left, 2);
    EXPECT_GE(right, r.width - 3);
    // White letters: what the object's colour tints, as an image with alpha.
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) ASSERT_EQ(texel(r, x, y)[0], 255);
}

TEST(CaptionLayout, WrapsAtTheWidthAndSpacesTheLines) {
    const std::string text = "the quick brown fox jumps over the lazy dog again and again";
    CaptionStyle wrapped;
    wrapped.width = 200;
    Laid one = lay(text), many = lay(text, wrapped);
    ASSERT_TRUE(one.ok && many.ok);
    // The style's width limits the text alone; the clear border adds one texel on each side.
    EXPECT_LE(many.raster.width, 200 + 2);
    EXPECT_GT(one.raster.width, 400);
    EXPECT_GT(many.raster.height, 3 * one.raster.height) << "four lines or more";
    // Copied from the wrapped style so that the lines break at the same words and only their
    // distance differs.
    CaptionStyle loose = wrapped;
    loose.spacing = 2;
    Laid spaced = lay(text, loose);
    // The bound is one and a half times the height rather than twice, which leaves room for the
    // parts of the image that need not grow with the line distance.
    EXPECT_GT(spaced.raster.height, many.raster.height * 3 / 2);
    EXPECT_EQ(spaced.raster.width, many.raster.width) << "spacing moves lines, not letters";
}

TEST(CaptionLayout, AlignsEachLineLeftCentredRightOrJustified) {
    // A short first line over a long second one: where the short line's ink sits says the
    // alignment.
    struct Case {
        CaptionAlign align;
        const char* what;
    };
    const Case cases[] = {{CaptionAlign::Left, "left"},
                          {CaptionAlign::Center, "center"},
                          {CaptionAlign::Right, "right"}};
    for (const Case& c : cases) {
        CaptionStyle style;
        style.align = c.align;
        Laid laid = lay("II\nIIIIIIIIIIIIIIIIIIII", style);
        ASSERT_TRUE(laid.ok);
        const CaptionRaster& r = laid.raster;
        // Of two lines, the top third of the image lies within the first, so the long line's ink
        // stays out of the measurement.
        auto [left, right] = inkColumns(r, 0, r.height / 3);
        const int middle = (left + right) / 2;
        // Two letters over twenty take about a tenth of the width. In an image 100 wide the short
        // line is some 10 wide, so it ends before 25 when aligned left and starts after 75 when
        // aligned right.
        if (c.align == CaptionAlign::Left) {
            EXPECT_LT(right, r.width / 4) << c.what;
        } else if (c.align == CaptionAlign::Center) {
            EXPECT_NEAR(middle, r.width / 2, 3) << c.what;
        } else {
            EXPECT_GT(left, r.width * 3 / 4) << c.what;
        }
    }
    // Justified: a wrapped line but the last spreads its words over the whole width.
    CaptionStyle justified;
    justified.align = CaptionAlign::Justify;
    justified.width = 300;
    // Differs from the justified style in its alignment alone, so both texts wrap at the same
    // words and a difference in the first line comes from the spreading of its words.
    CaptionStyle left = justified;
    left.align = CaptionAlign::Left;
    const std::string text = "a few short words that wrap onto a second line";
    Laid spread = lay(text, justified), ragged = lay(text, left);
    ASSERT_TRUE(spread.ok && ragged.ok);
    auto spreadInk = inkColumns(spread.raster, 0, spread.raster.height / 3);
    auto raggedInk = inkColumns(ragged.raster, 0, ragged.raster.height / 3);
    // Equal is allowed, since a first line that happens to fill the width has nothing left to
    // spread. The next check is the one that demands the right edge, less a few texels for the
    // border and the last letter's soft side.
    EXPECT_GE(spreadInk.second, raggedInk.second);
    EXPECT_GT(spreadInk.second, spread.raster.width - 6) << "the first line reaches the right";
}

TEST(CaptionLayout, DrawsEveryScriptTheInstalledFontsCover) {
    struct Case {
        const char* what;
        const char* text;
    };
    // A hex escape in C++ takes in every hex digit that follows it, so the 'e' and 'a' after an
    // escaped byte are written as \x65 and \x61. The unknown character further down has its
    // literal split before the 'b' for the same reason.
    const Case cases[] = {
        {"accented Latin", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 \xC3\xA0 la fran\xC3\xA7\x61ise"},
        {"Greek", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
        {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"},
        {"Thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"},
        {"symbols", "\xE2\x82\xAC \xE2\x86\x92 \xE2\x88\x9E \xC2\xA9"},
    };
    for (const Case& c : cases) {
        Laid laid = lay(c.text);
        ASSERT_TRUE(laid.ok) << c.what << ": " << laid.error;
        // A character without a glyph would leave a note, so empty notes mean the fonts covered
        // the whole text. The message is evaluated only when the check fails, and then `notes[0]`
        // exists.
        EXPECT_TRUE(laid.raster.notes.empty()) << c.what << ": " << laid.raster.notes[0];
        EXPECT_GT(inkCount(laid.raster), 100) << c.what;
    }
    // Shaped: Arabic letters take their joining forms, so a word is not its letters laid side
    // by side in their isolated forms.
    Laid word = lay("\xD8\xA8\xD8\xA8\xD8\xA8"), letter = lay("\xD8\xA8");
    // The borders are taken off before comparing. If the isolated letter is 18 wide, its ink is 16
    // and the word's ink must stay under 3 * 16 - 4 = 44; letters merely set side by side would
    // not come in below that.
    EXPECT_LT(word.raster.width - 2, 3 * (letter.raster.width - 2) - 4);
    // A code point no installed font has is a missing-glyph box, named in a note.
    Laid unknown =
        lay("a\xF4\x8F\xBF\xBD"
            "b");
    // A missing glyph does not fail the layout: the caption is still drawn, and the note is the
    // only report of it.
    ASSERT_TRUE(unknown.ok);
    EXPECT_TRUE(notesMention(unknown.raster, "U+10FFFD")) << "named";
    EXPECT_GT(inkCount(unknown.raster), inkCount(lay("ab").raster)) << "the box is drawn";
}

TEST(CaptionLayout, ReadsMarkupAndRefusesMarkupThatDoesNotParse) {
    Laid plain = lay("Bold"), bold = lay("<b>Bold</b>", CaptionStyle(), CaptionSource::Markup);
    ASSERT_TRUE(bold.ok) << bold.error;
    EXPECT_GT(bold.raster.width, plain.raster.width);
    EXPECT_GT(lay("<span size=\"x-large\">Big</span>", CaptionStyle(), CaptionSource::Markup)
                  .raster.height,
              lay("Big").raster.height);
    // The style's colour is left at its default white, so red texels can only come from the
    // markup's own colour.
    Laid red =
        lay("<span foreground=\"#ff0000\">III</span>", CaptionStyle(), CaptionSource::Markup);
    int redTexels = 0;
    for (int y = 0; y < red.raster.height; ++y)
        for (int x = 0; x < red.raster.width; ++x) {
            const uint8_t* t = texel(red.raster, x, y);
            // Counts only texels that are nearly opaque and nearly pure red, so the faint edges of
            // the strokes do not decide the result.
            redTexels += t[3] > 200 && t[0] > 240 && t[1] < 20 && t[2] < 20;
        }
    EXPECT_GT(redTexels, 20);
    // The wrong closing tag is put on the second line to show that the error counts lines from 1
    // and names the one at fault, not the start of the caption.
    Laid broken = lay("one\n<b>two</i>", CaptionStyle(), CaptionSource::Markup);
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("line 2"), std::string::npos) << broken.error;
    // In a .txt caption the same characters are text.
    EXPECT_TRUE(lay("<b>two</i>").ok);
}

TEST(CaptionLayout, OutlineAndShadowDrawAroundTheLetters) {
    CaptionStyle outlined;
    outlined.size = 48;
    outlined.outlineWidth = 3;
    // The outline's alpha is left at its default. The opaque red texels counted below depend on
    // that default being opaque.
    outlined.outlineColor[0] = 1, outlined.outlineColor[1] = 0, outlined.outlineColor[2] = 0;
    Laid plain = lay("O", sized(48)), edge = lay("O", outlined);
    ASSERT_TRUE(edge.ok);
    // An outline of 3 goes round the whole letter, so it adds 3 on the left and 3 on the right,
    // and as much in height.
    EXPECT_EQ(edge.raster.width, plain.raster.width + 6);
    EXPECT_EQ(edge.raster.height, plain.raster.height + 6);
    int redOpaque = 0, white = 0;
    for (int y = 0; y < edge.raster.height; ++y)
        for (int x = 0; x < edge.raster.width; ++x) {
            const uint8_t* t = texel(edge.raster, x, y);
            // Green tells the two apart: red and white both have a full red channel, but only the
            // white of the letter has green as well.
            redOpaque += t[3] > 250 && t[0] > 250 && t[1] < 10;
            white += t[3] > 250 && t[1] > 250;
        }
    EXPECT_GT(redOpaque, 100) << "the ring around the letter";
    EXPECT_GT(white, 100) << "the letter inside it";

    CaptionStyle shadowed = sized(48);
    shadowed.shadowOffset[0] = 6, shadowed.shadowOffset[1] = 4;
    shadowed.shadowColor[0] = 0, shadowed.shadowColor[1] = 0, shadowed.shadowColor[2] = 1;
    shadowed.shadowColor[3] = 1;
    Laid shadow = lay("I", shadowed);
    const CaptionRaster stroke = lay("I", sized(48)).raster;
    // A shadow moved to the right and down makes the image larger on those two sides alone: 6
    // wider and 4 higher. That exact sum also needs the default blur to add no spread.
    EXPECT_EQ(shadow.raster.width, stroke.width + 6);
    EXPECT_EQ(shadow.raster.height, stroke.height + 4);
    // Right of the stroke, below its top: the blue copy.
    const CaptionRaster& r = shadow.raster;
    // The column at width - 3 lies one inside the last inked column. The letter itself ends 6
    // columns further left, so what is found here belongs to the shadow alone. Row 2, checked
    // last, lies above the shadow's first row, which is 1 + 4 = 5.
    EXPECT_GT(texel(r, r.width - 3, r.height / 2)[3], 200);
    EXPECT_GT(texel(r, r.width - 3, r.height / 2)[2], 200);
    EXPECT_EQ(texel(r, r.width - 3, 2)[3], 0) << "the shadow starts 4 px lower";
    // The offset stays as it was, so the extra width can only come from the blur. `r` still refers
    // to the earlier, unblurred raster.
    shadowed.shadowBlur = 9;
    Laid soft = lay("I", shadowed);
    EXPECT_GT(soft.raster.width, r.width) << "the blur spreads the shadow";
}

TEST(CaptionLayout, TakesAFontFileOfTheDataFolderAndRefusesOneThatIsNoFont) {
    TempFolder data("caption_fonts");
    const std::string serif = shippedFont("DejaVuSerif.ttf");
    // Stops the test here if the font could not be read. Otherwise an empty Headline.ttf would be
    // written and the later checks would fail for a reason that has nothing to do with the layout.
    ASSERT_FALSE(serif.empty()) << "the engine's fonts folder";
    data.write("Headline.ttf", serif);
    data.write("Broken.ttf", "this is no font at all");
    CaptionStyle fromFile;
    fromFile.font = "Headline.ttf";
    Laid sans = lay("Serif glyphs"),
         file = lay("Serif glyphs", fromFile, CaptionSource::Text, data.path());
    ASSERT_TRUE(file.ok) << file.error;
    // Different pixels from the default font show that the file was used and not silently
    // replaced. The match with the installed face below then shows that it was the right one.
    EXPECT_NE(file.raster.rgba, sans.raster.rgba);
    CaptionStyle named;
    named.font = "DejaVu Serif";
    EXPECT_EQ(lay("Serif glyphs", named).raster.rgba, file.raster.rgba) << "the same face";
    // The two bad cases end differently: a file that is there but is no font fails the layout,
    // while a file that is absent leaves only a warning and the text is still drawn.
    fromFile.font = "Broken.ttf";
    Laid broken = lay("x", fromFile, CaptionSource::Text, data.path());
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(broken.error.find("Broken.ttf: not a font"), std::string::npos) << broken.error;
    fromFile.font = "Absent.ttf";
    Laid absent = lay("x", fromFile, CaptionSource::Text, data.path());
    ASSERT_TRUE(absent.ok) << "the default font stands in";
    ASSERT_FALSE(absent.raster.warnings.empty());
    EXPECT_NE(absent.raster.warnings[0].find("Absent.ttf"), std::string::npos);
}

TEST(CaptionLayout, RefusesTextTooLargeOrNotUtf8AndFallsBackFromAWidthBelowAGlyph) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // One byte over the limit is the shortest text refused for its size. The byte in the UTF-8
    // reason counts from 0, so the fourth byte of the second case is byte 3.
    const Case cases[] = {{std::string(kCaptionFileLimit + 1, 'A'), "larger than 65536 bytes"},
                          {"caf\xE9", "not UTF-8 (byte 3)"}};
    for (const Case& c : cases) {
        Laid laid = lay(c.bytes);
        EXPECT_FALSE(laid.ok);
        EXPECT_EQ(laid.error, c.reason);
    }
    // No 'W' of 48 px fits in a width of 5, so the width is dropped with a single warning. The
    // pixels must then equal those of the same text laid out with no width at all.
    CaptionStyle narrow = sized(48);
    narrow.width = 5;
    Laid laid = lay("WWW", narrow);
    ASSERT_TRUE(laid.ok);
    ASSERT_EQ(laid.raster.warnings.size(), 1u);
    EXPECT_NE(laid.raster.warnings[0].find("narrower than a glyph"), std::string::npos);
    EXPECT_EQ(laid.raster.rgba, lay("WWW", sized(48)).raster.rgba) << "laid out unwrapped";
    // An image past the largest edge is cut, with a note.
    CaptionRaster cut;
    std::string error;
    // Called directly, because `lay` passes the engine's own edge limit and this case needs one of
    // 64, which the line of text exceeds.
    ASSERT_TRUE(layoutCaptionBytes("a long line of text", CaptionSource::Text, sized(48), "/", 64,
                                   cut, error));
    EXPECT_EQ(cut.width, 64);
    EXPECT_TRUE(notesMention(cut, "cut to at most 64"));
}

TEST(CaptionStyleFile, ReadsEverySettingAndNamesTheLinesItCannotTake) {
    CaptionStyle style;
    std::vector<std::string> problems;
    // `outline` is a width followed by a colour, so "2 0 0 1 0.5" is 2 px of blue at half alpha.
    // `shadow` is right, down and blur; with no colour given here, the shadow keeps the default
    // one.
    readCaptionStyle(
        "# a title\n"
        "font: DejaVu Serif Bold\n"
        "size: 48\n"
        "width: 800\n"
        "align: right\n"
        "spacing: 1.5\n"
        "color: 1 0.5 0\n"
        "outline: 2 0 0 1 0.5\n"
        "shadow: 3 4 5\n",
        "title.style", style, problems);
    // `problems[0]` is read only when the check fails, and so only when there is a problem to
    // show.
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_EQ(style.font, "DejaVu Serif Bold");
    EXPECT_EQ(style.size, 48);
    EXPECT_EQ(style.width, 800);
    EXPECT_EQ(style.align, CaptionAlign::Right);
    EXPECT_FLOAT_EQ(style.spacing, 1.5f);
    EXPECT_FLOAT_EQ(style.color[1], 0.5f);
    EXPECT_FLOAT_EQ(style.color[3], 1) << "alpha left out is 1";
    EXPECT_FLOAT_EQ(style.outlineWidth, 2);
    EXPECT_FLOAT_EQ(style.outlineColor[2], 1);
    EXPECT_FLOAT_EQ(style.outlineColor[3], 0.5f);
    EXPECT_FLOAT_EQ(style.shadowBlur, 5);
    EXPECT_GT(style.shadowColor[3], 0) << "a shadow asked for shows";

    struct Case {
        const char* line;
        const char* problem;
    };
    // The number in a message is the value refused, not its position: "color: 2 0 0" complains of
    // the 2. "nan" does read as a number, so it is turned away by the range and not as something
    // that is no number.
    const Case cases[] = {
        {"size: 0", "size 0 is outside 1..1000"},
        {"size: 10000", "size 10000 is outside 1..1000"},
        {"size: big", "size takes numbers"},
        {"width: -3", "width -3 is outside"},
        {"align: middle", "align is left, center, right or justify"},
        {"color: 2 0 0", "a colour's part 2 is outside 0..1"},
        {"color: 1 0", "a colour is red, green, blue"},
        {"spacing: nan", "spacing nan is outside"},
        {"shadow: 1 2", "shadow takes right, down and blur"},
        {"weight: bold", "unknown setting 'weight'"},
        {"just words", "expected 'setting: value'"},
    };
    for (const Case& c : cases) {
        CaptionStyle kept;
        std::vector<std::string> found;
        readCaptionStyle(std::string("size: 30\n") + c.line + "\n", "x.style", kept, found);
        ASSERT_EQ(found.size(), 1u) << c.line;
        EXPECT_NE(found[0].find("x.style line 2: "), std::string::npos) << found[0];
        EXPECT_NE(found[0].find(c.problem), std::string::npos) << found[0];
        EXPECT_EQ(kept.size, 30) << "the other lines still apply: " << c.line;
        EXPECT_EQ(kept.align, CaptionAlign::Center) << c.line;
    }
}

TEST(CaptionLoad, RefusedFilesAreSaidWithTheirReasonAndMakeNoTexture) {
    TempFolder data("caption_refused");
    Engine engine;
    engine.dataFolder = data.path();
    data.write("big.txt", std::string(kCaptionFileLimit + 1, 'A'));
    data.write("latin.txt", "caf\xE9");
    data.write("broken.markup", "<b>x</i>");
    struct Case {
        const char* base;
        CaptionSource source;
        const char* said;
    };
    // The message starts with the file's name, which is the base name plus the ending that goes
    // with the source: .txt for text and .markup for markup.
    const Case cases[] = {
        {"big", CaptionSource::Text, "big.txt: larger than 65536 bytes"},
        {"latin", CaptionSource::Text, "latin.txt: not UTF-8 (byte 3)"},
        {"broken", CaptionSource::Markup, "broken.markup: Error on line 1"},
    };
    for (const Case& c : cases) {
        // The capture has to start before the load, or the message would go to the real stderr.
        // Fetching the text also ends the capture, so each case starts a new one.
        testing::internal::CaptureStderr();
        int32_t index = 77;
        EXPECT_FALSE(loadCaption(engine, c.base, c.source, CaptionOrientation::Upright, index));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // A refused caption must not leave an entry under its name, which a later lookup would
        // otherwise find.
        EXPECT_EQ(findTexture(engine, c.base), -1);
    }
    int32_t index = 0;
    EXPECT_FALSE(
        loadCaption(engine, "absent", CaptionSource::Text, CaptionOrientation::Upright, index));
}

TEST(CaptionLoad, TheStyleFileBesideACaptionOverridesTheScenesSettings) {
    TempFolder data("caption_style_file");
    Engine engine;
    engine.dataFolder = data.path();
    engine.captionStyle.size = 40;
    engine.captionStyle.align = CaptionAlign::Left;
    // The first line replaces the scene's 40 with 64. The second is out of range, so it is
    // reported and the 64 stays.
    data.write("title.style", "size: 64\nsize: 0\n");
    testing::internal::CaptureStderr();
    CaptionStyle style = captionStyleFor(engine, "title");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(style.size, 64);
    EXPECT_EQ(style.align, CaptionAlign::Left) << "what the file leaves alone is the scene's";
    EXPECT_NE(said.find("title.style line 2: size 0 is outside 1..1000"), std::string::npos)
        << said;
    EXPECT_EQ(captionStyleFor(engine, "body").size, 40) << "no file: the scene's settings";
}

TEST(DefaultFont, HoldsThePrintableCharactersWithTheirImageAndKerning) {
    const Font& font = defaultFont();
    // The codes 32 to 126 make 126 - 32 + 1 = 95 characters.
    ASSERT_EQ(font.glyphs.size(), 95u);
    ASSERT_GT(font.imageWidth, 0);
    ASSERT_EQ(font.coverage.size(), std::size_t(font.imageWidth) * font.imageHeight);
    for (int code = 32; code <= 126; ++code) {
        // A character's glyphs run from its own start up to the next code's start, so the
        // difference is how many it has. The table therefore needs an entry past the last
        // character, here at 127.
        EXPECT_EQ(font.glyphStart[code + 1] - font.glyphStart[code], 1) << code;
    }
    // The table is square, with the first character choosing the row and the second the column, so
    // the pair "AV" has its own entry apart from "VA".
    EXPECT_LT(font.kerning['A' * kFontCodes + 'V'], 0) << "A and V move closer";
}

}  // namespace
