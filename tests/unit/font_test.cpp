// The font without a window: the descriptor reader on well-formed, malformed and foreign files,
// the lookups built at load, text layout (kerning, missing glyphs, duplicates, codes above
// 127), loadFont's table reset and running flag, and the scene commands "geometry" and
// "loadfont".
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_dispatch.h"
#include "effects/text.h"
#include "engine/engine.h"
#include "platform/report.h"
#include "support/font_files.h"
#include "support/temp_folder.h"

namespace {

// Follows a font from descriptor bytes to quads and to a composed image. Descriptor builds the
// bytes in memory, parseFontDescriptor reads them into a Font, and layoutText turns a text into
// four vertices per glyph; the loading tests write FONT.fnt into a temporary folder and go through
// loadFont or a scene command instead. A Font whose tables are filled by hand must pass through
// indexFont before it is laid out, while a parsed one is ready at once. The expected positions
// rely on the fixed offsets and height given to glyphs here.
Glyph glyph(char id, int x, int advance, int width = 8) {
    Glyph g;
    g.id = uint16_t(id);
    g.x = uint16_t(x);
    g.y = 4;
    g.width = uint16_t(width);
    g.height = 10;
    // With this offset a quad's left edge is the pen plus 1, so the first quad of a text begins at
    // 1 rather than 0.
    g.xOffset = 1;
    g.yOffset = 2;
    g.xAdvance = int16_t(advance);
    return g;
}

Font parse(const std::vector<uint8_t>& bytes) {
    Font font;
    parseFontDescriptor(bytes.data(), bytes.size(), font);
    return font;
}

// Parses on a thread of its own; a reader that loops forever fails the test instead of
// hanging the run.
::testing::AssertionResult parsesInTime(const std::vector<uint8_t>& bytes, Font& font) {
    // Bytes and result are held by shared pointers that the task copies. After a timeout this
    // function returns while the thread may still be running, and references to locals would then
    // dangle.
    auto shared = std::make_shared<std::vector<uint8_t>>(bytes);
    auto result = std::make_shared<Font>();
    std::packaged_task<void()> task([shared, result] {
        parseFontDescriptor(shared->data(), shared->size(), *result);
    });
    // The future has to be taken before the task is moved into the thread.
    auto done = task.get_future();
    // The thread is detached because joining it would wait for the very loop this function guards
    // against.
    std::thread(std::move(task)).detach();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return ::testing::AssertionFailure() << "the reader did not finish";
    // Reached only once the future is ready, so the thread has finished writing the result.
    font = *result;
    return ::testing::AssertionSuccess();
}

// The left edges of the quads of `text`.
std::vector<float> quadLefts(const Font& font, const char* text) {
    std::vector<TextVertex> vertices;
    int quads = layoutText(font, 64, 64, text, vertices);
    EXPECT_EQ(vertices.size(), std::size_t(4 * quads));
    std::vector<float> lefts;
    // The first of a quad's four vertices is its top left corner.
    for (int q = 0; q < quads; ++q) lefts.push_back(vertices[4 * q].x);
    return lefts;
}

}  // namespace

TEST(FontDescriptor, ReadsGlyphAndKerningBlocksAndSkipsTheOthers) {
    Glyph a = glyph('A', 0, 9), v = glyph('V', 10, 9);
    // Negative offsets check that these two fields are read as signed 16-bit numbers.
    a.xOffset = -3;
    a.yOffset = -4;
    // Block 4 holds glyphs and block 5 kerning pairs. The blocks 1, 2 and 9 around them, one of
    // them empty, must be stepped over by their size for the later ones to be found.
    Font font = parse(Descriptor()
                          .block(1, std::vector<uint8_t>(7, 0xEE))
                          .block(4, glyphRecords({a, v}))
                          .block(2, {})
                          .block(9, {1, 2, 3})
                          .block(5, kerningRecords({{'A', 'V', -2}}))
                          .bytes());
    ASSERT_EQ(font.glyphs.size(), 2u);
    EXPECT_EQ(font.glyphs[0].id, 'A');
    EXPECT_EQ(font.glyphs[0].xOffset, -3);
    EXPECT_EQ(font.glyphs[0].yOffset, -4);
    EXPECT_EQ(font.glyphs[1].x, 10);
    ASSERT_EQ(font.kerningPairs.size(), 1u);
    EXPECT_EQ(font.kerningPairs[0].amount, -2);
}

TEST(FontDescriptor, MalformedFilesEndTheReadingAndKeepOnlyWhatWasRead) {
    const std::vector<uint8_t> three = glyphRecords({glyph('a', 0, 5), glyph('b', 8, 5),
                                                     glyph('c', 16, 5)});
    // Two whole records cut from the three, for files that end inside the third and for a second,
    // shorter glyph block.
    const std::vector<uint8_t> two(three.begin(), three.begin() + 2 * kGlyphRecordSize);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::size_t glyphs;
        std::size_t kerningPairs;
    };
    // A block's size counts its own 4-byte field: four records are announced as 4 *
    // kGlyphRecordSize + 4. Sizes -1, 0 and 3 are therefore impossible and end the reading,
    // whereas a size that is too large is cut to what the file holds. In the case that announces
    // 58 bytes, only two records and three bytes of the next are present, so the incomplete record
    // is dropped.
    const std::vector<Case> cases = {
        {"empty file", {}, 0, 0},
        {"header only", Descriptor().bytes(), 0, 0},
        {"size -1 (would seek back onto the block)", Descriptor().block(4, three, -1).bytes(), 0,
         0},
        {"size 0", Descriptor().block(1, {}, 0).block(4, three).bytes(), 0, 0},
        {"size 3", Descriptor().block(4, three).block(2, {}, 3).block(5, {1, 0, 2, 0, 3, 0}).bytes(),
         3, 0},
        {"huge size on a short file", Descriptor().block(4, three, 0x7FFFFFFF).bytes(), 3, 0},
        {"block claims a record more than the file holds",
         Descriptor().block(4, three, 4 * kGlyphRecordSize + 4).bytes(), 3, 0},
        {"half a record short",
         Descriptor().raw({4}).raw({58, 0, 0, 0}).raw(two).raw({1, 2, 3}).bytes(), 2, 0},
        {"size field cut", Descriptor().block(4, three).raw({5, 7, 0}).bytes(), 3, 0},
        {"repeated glyph block replaces the first",
         Descriptor().block(4, three).block(4, two).bytes(), 2, 0},
        {"kerning after a skipped huge block", Descriptor().block(2, {0}, 0x40000000)
                                                   .block(5, {1, 0, 2, 0, 3, 0})
                                                   .bytes(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Font font;
        // The time limit matters most for the size of -1, where a reader that trusted the number
        // could return to the same block again and again.
        ASSERT_TRUE(parsesInTime(c.bytes, font));
        EXPECT_EQ(font.glyphs.size(), c.glyphs);
        EXPECT_EQ(font.kerningPairs.size(), c.kerningPairs);
        // Finding 'c' last shows that the third record was read whole and from the right place,
        // not merely counted.
        if (c.glyphs == 3) {
            EXPECT_EQ(font.glyphs[2].id, 'c');
        }
    }
}

TEST(FontDescriptor, ForeignFontFilesOfASimilarLayoutReadWithoutFault) {
    const std::filesystem::path folder = std::filesystem::path(VELORIN_CORPUS_DIR) / "fnt";
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        if (item.path().extension() != ".fnt") continue;
        SCOPED_TRACE(item.path().filename().string());
        std::ifstream in(item.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        Font font;
        ASSERT_TRUE(parsesInTime(bytes, font));
        // Each record must come from bytes of the file, so the tables can never be larger than the
        // file, whatever sizes its blocks claim.
        EXPECT_LE(font.glyphs.size() * kGlyphRecordSize, bytes.size());
        EXPECT_LE(font.kerningPairs.size() * kKerningRecordSize, bytes.size());
        // Whatever was read lays out without reading outside the tables.
        std::vector<TextVertex> vertices;
        layoutText(font, 64, 64, "The quick brown fox AV To", vertices);
        ++files;
    }
    // Guards against a folder without fonts, where the loop would check nothing and the test would
    // still pass.
    EXPECT_GE(files, 5);
}

TEST(TextLayout, QuadsFollowThePenTheKerningAndTheImage) {
    Font font;
    font.glyphs = {glyph('A', 0, 9), glyph('V', 16, 10)};
    // A-V is listed twice and the first entry, -2, is the one that counts. V-A is a separate pair,
    // since kerning depends on the order of the two characters.
    font.kerningPairs = {{'A', 'V', -2}, {'A', 'V', 7}, {'V', 'A', 3}};
    // Builds the lookups by character and pair that the layout reads; parsed fonts already have
    // them.
    indexFont(font);

    std::vector<TextVertex> vertices;
    ASSERT_EQ(layoutText(font, 64, 32, "AV", vertices), 2);
    // A at pen 0: corners (1, 2), (9, 2), (9, 12), (1, 12); texture (0, 4) .. (8, 14) of 64 x 32.
    const TextVertex& first = vertices[0];
    EXPECT_FLOAT_EQ(first.x, 1);
    EXPECT_FLOAT_EQ(first.y, 2);
    EXPECT_FLOAT_EQ(first.z, 0) << "quads lie in the plane of the translated frame";
    EXPECT_FLOAT_EQ(first.s, 0);
    // The descriptor counts image rows from the top and t from the bottom, hence the height minus
    // y. The image is 64 x 32, so dividing by the wrong side would show.
    EXPECT_FLOAT_EQ(first.t, (32 - 4) / 32.0f);
    // Vertex 2 is the corner opposite vertex 0, so the two together fix the whole rectangle.
    EXPECT_FLOAT_EQ(vertices[2].x, 9);
    EXPECT_FLOAT_EQ(vertices[2].y, 12);
    EXPECT_FLOAT_EQ(vertices[2].s, 8 / 64.0f) << "s is divided by the width";
    EXPECT_FLOAT_EQ(vertices[2].t, (32 - 4 - 10) / 32.0f);
    // V after A's advance 9 and the first A-V pair (-2): pen 7, left edge 8.
    EXPECT_FLOAT_EQ(vertices[4].x, 8);

    struct Case {
        const char* text;
        std::vector<float> lefts;
    };
    // "VA": V starts at pen 0, left edge 1; the pen moves by 10 + 3 to 13, so A's left edge is 14.
    // "AxV": the unknown x breaks up the pair, so V follows A's plain advance of 9 and its left
    // edge is 10.
    const Case cases[] = {
        {"A", {1}},
        {"VA", {1, 14}},            // V's advance 10, V-A +3
        {"AxV", {1, 10}},           // x is missing: nothing drawn, the pen stays, no kerning
        {"A\xC1V", {1, 10}},        // a code above 127 never matches (0xC1 is 'A' + 128)
        {"\x7F\x80\xFF", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quadLefts(font, c.text), c.lefts);
    }

    // No image: the quads are laid out with texture coordinates 0.
    vertices.clear();
    // An image size of 0 must not be divided by; the quads still have to be laid out.
    layoutText(font, 0, 0, "V", vertices);
    for (const TextVertex& vertex : vertices) {
        EXPECT_EQ(vertex.s, 0);
        EXPECT_EQ(vertex.t, 0);
    }
}

TEST(TextLayout, AGlyphListedTwiceDrawsTwoQuadsAndMovesThePenTwice) {
    Font font;
    font.glyphs = {glyph('B', 0, 4), glyph('C', 8, 6), glyph('B', 16, 5)};
    // The pair is added after each of the two B glyphs, not once per character of the text, so it
    // moves C by 2 in all.
    font.kerningPairs = {{'B', 'C', 1}};
    indexFont(font);
    // B, B again (pen 4 + kerning 1), then C at 4 + 1 + 5 + 1 = 11.
    EXPECT_EQ(quadLefts(font, "BC"), (std::vector<float>{1, 6, 12}));
    std::vector<TextVertex> vertices;
    layoutText(font, 64, 64, "B", vertices);
    // Two quads of four vertices, for a text of one character.
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_FLOAT_EQ(vertices[0].s, 0);
    EXPECT_FLOAT_EQ(vertices[4].s, 16 / 64.0f) << "in table order";
}

namespace {

// The folder is a member and so exists before SetUp points the engine at it. Each test gets its
// own folder and finds only the font files it wrote itself.
class FontLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->dataFolder = data.path();
    }
    void writeDescriptor(const std::vector<uint8_t>& bytes) {
        // The string is built from a range, not from a C string, because descriptor bytes include
        // zeros.
        data.write("FONT.fnt", std::string(bytes.begin(), bytes.end()));
    }
    int32_t scene(const char* name, float a0 = 0) {
        const float a[5] = {a0, 0, 0, 0, 0};
        // 7 is not an expected answer, so the checks for 0 also show that the result was written.
        int32_t result = 7;
        EXPECT_EQ(commands::executeCommand(*engine, 0, name, a, result), 0) << name;
        return result;
    }
    TempFolder data{"font_loading"};
    std::unique_ptr<Engine> engine;
};

}  // namespace

TEST_F(FontLoading, LoadfontReplacesTheTablesAndResetsThemWhenTheFileIsGone) {
    writeDescriptor(Descriptor().block(4, glyphRecords({glyph('A', 0, 9), glyph('B', 8, 9)})).bytes());
    engine->running = 1;
    EXPECT_EQ(scene("loadfont"), 0);
    ASSERT_NE(engine->font, nullptr);
    EXPECT_EQ(engine->font->glyphs.size(), 2u);
    EXPECT_EQ(engine->running, 1) << "running is restored";
    EXPECT_FALSE(engine->fontTextureLoaded) << "no image in the folder";

    writeDescriptor(Descriptor().block(4, glyphRecords({glyph('C', 0, 9)})).bytes());
    // One glyph afterwards, not three: loading replaces the tables and does not add to them.
    loadFont(*engine);
    ASSERT_NE(engine->font, nullptr);
    ASSERT_EQ(engine->font->glyphs.size(), 1u);
    EXPECT_EQ(engine->font->glyphs[0].id, 'C');

    // Without the descriptor (and without an image) nothing of the old font stays.
    std::filesystem::remove(data.file("FONT.fnt"));
    // The flag was 1 in the first load and is 0 in this one, so a loader that simply set it to 1
    // at the end would fail here.
    engine->running = 0;
    loadFont(*engine);
    EXPECT_EQ(engine->font, nullptr);
    EXPECT_EQ(engine->running, 0);
}

// Other tools' descriptors share the name FONT.fnt: read as the engine's layout they gave
// glyphs of nonsense. They are left out, as a missing descriptor is (captions then use the
// built-in font), and --verbose says why; the engine's own files load whatever their header.
TEST_F(FontLoading, AnotherToolsDescriptorIsLeftOutAndVerboseSaysWhy) {
    std::ifstream in(std::string(VELORIN_CORPUS_DIR) + "/fnt/parse-bmfont-binary_font.fnt",
                     std::ios::binary);
    const std::string bmfontBinary((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    // An empty file would be refused for a different reason, being shorter than a header, and the
    // binary case would no longer test what it names.
    ASSERT_FALSE(bmfontBinary.empty());
    const std::string bmfontText =
        "info face=\"Arial\" size=32 bold=0 italic=0 charset=\"\" unicode=1\n"
        "common lineHeight=32 base=26 scaleW=256 scaleH=256 pages=1\n"
        "page id=0 file=\"FONT_0.png\"\nchars count=1\n"
        "char id=65 x=0 y=0 width=20 height=22 xoffset=0 yoffset=4 xadvance=20 page=0\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // empty: the file is read
    };
    // A descriptor in the engine's own layout as the counterexample: the check for foreign formats
    // must not turn it away.
    const std::vector<uint8_t> own =
        Descriptor().block(4, glyphRecords({glyph('A', 0, 9)})).bytes();
    const Case cases[] = {
        {"BMFont binary", bmfontBinary, "a binary BMFont file (version 3)"},
        {"BMFont text", bmfontText, "a BMFont text file"},
        {"BMFont text with a byte order mark", "\xEF\xBB\xBF" + bmfontText, "a BMFont text file"},
        {"BMFont XML", "<?xml version=\"1.0\"?>\n<font><info face=\"Arial\"/></font>\n",
         "a BMFont XML file"},
        {"shorter than a header", "VF", "shorter than its 4-byte header"},
        {"the engine's own, any header", std::string(own.begin(), own.end()), ""},
    };
    // The reason for leaving a file out is only logged in verbose mode. The setting belongs to the
    // process, not to the engine, so it is switched off again at the end of the test.
    platform::setVerbose(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.write("FONT.fnt", c.bytes);
        // The capture encloses a single load, so the log holds only the messages about this case's
        // file.
        testing::internal::CaptureStderr();
        loadFont(*engine);
        const std::string log = testing::internal::GetCapturedStderr();
        // An empty reason marks the file that has to load, and to load without a font message.
        if (*c.reason) {
            EXPECT_EQ(engine->font, nullptr);
            // The font pointer must also be null: the previous font does not stay when the new
            // file is refused.
            EXPECT_NE(log.find(std::string("[font] FONT.fnt: ") + c.reason), std::string::npos)
                << log;
            EXPECT_NE(log.find("tools/make-font"), std::string::npos) << log;
        } else {
            ASSERT_NE(engine->font, nullptr);
            EXPECT_EQ(engine->font->glyphs.size(), 1u);
            EXPECT_EQ(log.find("[font]"), std::string::npos) << log;
        }
    }
    // A descriptor of the engine's layout without glyphs draws nothing, and says so.
    const std::vector<uint8_t> empty = Descriptor().block(1, {1, 2, 3}).bytes();
    // Its only block is of type 1, which the reader skips, so the file is well formed but yields
    // no glyphs.
    data.write("FONT.fnt", std::string(empty.begin(), empty.end()));
    testing::internal::CaptureStderr();
    loadFont(*engine);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("FONT.fnt: holds no glyph records"), std::string::npos) << log;
    platform::setVerbose(false);
}

TEST_F(FontLoading, GeometrySelectsTheOverlayAndCleanupReleasesTheFont) {
    EXPECT_EQ(scene("geometry", 2.9f), 0);
    EXPECT_EQ(engine->debugOverlay, 2);
    // -1 is stored as it is; this argument is a plain truncated number, not an index to be
    // refused.
    scene("geometry", -1);
    EXPECT_EQ(engine->debugOverlay, -1);
    scene("geometry", 0);
    EXPECT_EQ(engine->debugOverlay, 0);

    writeDescriptor(Descriptor().block(4, glyphRecords({glyph('A', 0, 9)})).bytes());
    loadFont(*engine);
    ASSERT_NE(engine->font, nullptr);
    // The font was present just before, so its absence afterwards is the work of the cleanup
    // command.
    scene("cleanup");
    EXPECT_EQ(engine->font, nullptr);
}

namespace {

// Reads and checks a font made by tools/make-font: every printable character once, inside a
// power-of-two square image, with DejaVu's kerning.
void expectCompleteFont(const std::string& folder) {
    std::ifstream in(folder + "FONT.fnt", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << folder;
    Font font = parse(bytes);
    FIBITMAP* image = FreeImage_Load(FIF_PNG, (folder + "FONT.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    int width = int(FreeImage_GetWidth(image)), height = int(FreeImage_GetHeight(image));
    EXPECT_EQ(FreeImage_GetBPP(image), 32u);
    // Only the two edge lengths are needed from here on, so the image is released before any
    // ASSERT below can leave the function.
    FreeImage_Unload(image);
    EXPECT_EQ(width, height);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero would pass as well, which the minimum of 64 rules out.
    EXPECT_EQ(width & (width - 1), 0) << "a power of two: the loader never rescales it";
    EXPECT_GE(width, 64);

    // 95 is the number of codes from 32 to 126. With one glyph for each of them, there is no room
    // for any other.
    ASSERT_EQ(font.glyphs.size(), 95u);
    for (int code = 32; code <= 126; ++code) {
        // glyphStart holds where each code's glyphs begin, so the difference to the next code's
        // start is how many glyphs this code has.
        EXPECT_EQ(font.glyphStart[code + 1] - font.glyphStart[code], 1) << code;
    }
    for (const Glyph& g : font.glyphs) {
        // A rectangle reaching past the edge would sample texels that do not belong to the glyph.
        EXPECT_LE(g.x + g.width, width);
        EXPECT_LE(g.y + g.height, height);
        EXPECT_GT(g.xAdvance, 0);
    }
    // The kerning table has one row of kFontCodes entries for each first character, and it is
    // empty when the font has no pairs. An empty table counts as 0 here, which fails the check
    // instead of reading out of bounds.
    EXPECT_LT(font.kerning.empty() ? 0 : font.kerning['A' * kFontCodes + 'V'], 0)
        << "A and V move closer";
}

}  // namespace

TEST(DemoFont, CommittedFilesHoldEveryPrintableCharacter) {
    expectCompleteFont(std::string(VELORIN_SOURCE_DIR) + "/demo/Data/");
}

#ifdef VELORIN_MAKE_FONT
TEST(MakeFont, WritesTheSameFilesOnEveryRunAndTheEngineReadsThem) {
    // Two separate folders, so the second run cannot pick up or overwrite files of the first.
    TempFolder first("make_font_a"), second("make_font_b");
    std::string output;
    ASSERT_EQ(runCommand(std::string(VELORIN_MAKE_FONT) + " " + first.path(), output), 0) << output;
    ASSERT_EQ(runCommand(std::string(VELORIN_MAKE_FONT) + " " + second.path(), output), 0)
        << output;
    expectCompleteFont(first.path());
    for (const char* name : {"FONT.fnt", "FONT.png"}) {
        std::string a, b;
        std::ifstream inA(first.file(name), std::ios::binary), inB(second.file(name), std::ios::binary);
        a.assign(std::istreambuf_iterator<char>(inA), std::istreambuf_iterator<char>());
        b.assign(std::istreambuf_iterator<char>(inB), std::istreambuf_iterator<char>());
        // Two files that could not be opened would both read as empty and compare equal, so
        // emptiness is tested first.
        EXPECT_TRUE(!a.empty() && a == b) << name << " differs between runs";
    }
    // A font that does not exist and a call without a folder must both end with a nonzero exit
    // status.
    EXPECT_NE(runCommand(std::string(VELORIN_MAKE_FONT) + " --font /nonexistent.ttf " +
                             first.path(), output),
              0);
    EXPECT_NE(runCommand(std::string(VELORIN_MAKE_FONT), output), 0) << "no folder: usage";
}

// A bitmap font (BDF, written here) keeps its strikes at one bit a pixel, rows padded to whole
// bytes: glyph A, 10 pixels wide, has rows of 2 bytes, and its coverage must come out as 255
// for each set bit and 0 elsewhere, read from those bytes only. A size the font lacks is
// refused with the sizes it has.
TEST(MakeFont, TurnsABitmapFontsOneBitRowsIntoFullCoverage) {
    TempFolder folder("make_font_bdf");
    folder.write("tiny.bdf",
                 "STARTFONT 2.1\n"
                 "FONT -test-tiny-medium-r-normal--8-80-75-75-c-100-iso10646-1\n"
                 "SIZE 8 75 75\n"
                 "FONTBOUNDINGBOX 10 8 0 -1\n"
                 "STARTPROPERTIES 4\n"
                 "PIXEL_SIZE 8\n"
                 "FONT_ASCENT 7\n"
                 "FONT_DESCENT 1\n"
                 "DEFAULT_CHAR 32\n"
                 "ENDPROPERTIES\n"
                 "CHARS 2\n"
                 "STARTCHAR space\nENCODING 32\nSWIDTH 1000 0\nDWIDTH 10 0\nBBX 1 1 0 0\n"
                 "BITMAP\n00\nENDCHAR\n"
                 "STARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 11 0\nBBX 10 3 0 0\n"
                 "BITMAP\nFFC0\n8040\nAA80\nENDCHAR\n"
                 "ENDFONT\n");
    // The BITMAP rows of glyph A, written out: FFC0 is ten set bits and six of padding, 8040 sets
    // the first and the tenth, and AA80 sets every other bit. Reading a row as one byte, or as one
    // byte per pixel, would give another picture.
    const char* const rows[] = {"##########", "#........#", "#.#.#.#.#."};
    std::string output;
    ASSERT_EQ(runCommand(std::string(VELORIN_MAKE_FONT) + " --font " + folder.file("tiny.bdf") +
                             " --size 8 " + folder.path(),
                         output),
              0)
        << output;
    std::ifstream in(folder.file("FONT.fnt"), std::ios::binary);
    Font font = parse(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>()));
    const Glyph* a = nullptr;
    // The glyph is looked up by its code, so the test does not depend on the order in which the
    // tool writes the records.
    for (const Glyph& g : font.glyphs) {
        if (g.id == 'A') a = &g;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->width, 10);
    ASSERT_EQ(a->height, 3);
    FIBITMAP* image = FreeImage_Load(FIF_PNG, folder.file("FONT.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    const unsigned edge = FreeImage_GetHeight(image);
    for (int y = 0; y < 3; ++y) {
        std::string seen;
        for (int x = 0; x < 10; ++x) {
            RGBQUAD pixel{};
            // FreeImage counts rows from the bottom while the glyph's y counts from the top, so
            // the row is turned over: glyph row 0 at y = 0 is image row edge - 1.
            FreeImage_GetPixelColor(image, unsigned(a->x + x), edge - 1 - unsigned(a->y + y),
                                    &pixel);
            // Coverage is in the alpha channel. A value between 0 and 255 becomes '?', so partial
            // coverage fails and can be seen in the message.
            seen += pixel.rgbReserved == 255 ? '#' : pixel.rgbReserved == 0 ? '.' : '?';
        }
        EXPECT_EQ(seen, rows[y]) << "row " << y;
    }
    FreeImage_Unload(image);

    // The font has a single strike of 8 pixels, so 20 is refused, not scaled.
    EXPECT_EQ(runCommand(std::string(VELORIN_MAKE_FONT) + " --font " + folder.file("tiny.bdf") +
                             " --size 20 " + folder.path(),
                         output),
              1);
    EXPECT_NE(output.find("has no 20 px size; it has 8"), std::string::npos) << output;
}
#endif

TEST(TextImage, CopiesEachGlyphRectangleToItsQuadAndCompositesOverlaps) {
    // A 16 x 8 font image (not square, so widths and heights cannot be swapped unseen): glyph A
    // at (0, 0), 3 x 2, coverage 100 + 10 row + column; glyph B at (8, 4), 2 x 3, coverage 128;
    // 7 everywhere else, so a rectangle read one texel off shows.
    std::vector<uint8_t> coverage(16 * 8, 7);
    // Every texel of A has its own value, so swapped rows or columns are noticed as well as a
    // shifted rectangle.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            coverage[row * 16 + column] = uint8_t(100 + 10 * row + column);
    for (int row = 4; row < 7; ++row)
        for (int column = 8; column < 10; ++column) coverage[row * 16 + column] = 128;
    Font font;
    Glyph a = glyph('A', 0, 3, 3), b = glyph('B', 8, 2, 2);
    a.y = 0, a.height = 2, a.xOffset = 0, a.yOffset = 1;
    b.y = 4, b.height = 3, b.xOffset = 0, b.yOffset = 0;
    // The space has an advance but no width: it moves the pen and contributes no texels.
    font.glyphs = {a, b, glyph(' ', 0, 5, 0)};
    // A's advance of 3 less 1 puts B at 2, over A's last column. Without an overlap the
    // compositing rule would not be exercised.
    font.kerningPairs = {{'A', 'B', -1}};
    indexFont(font);

    // Quads A (0, 1)..(3, 3) and B (2, 0)..(4, 3) after the kerning: a 4 x 3 box, with a margin
    // of 1 an 8 x 8 image, the box moved by (2, 2). B's first column lies over A's last:
    // a + b - ab / 255.
    TextImage image = composeTextImage(font, coverage.data(), 16, 8, "AB ", 1);
    // The 4 x 3 box starts at (2, 2), so right is 2 + 4 = 6 and bottom 2 + 3 = 5, both one past
    // the last texel of the box.
    ASSERT_EQ(image.width, 8);
    ASSERT_EQ(image.height, 8);
    EXPECT_EQ(image.left, 2);
    EXPECT_EQ(image.top, 2);
    EXPECT_EQ(image.right, 6);
    EXPECT_EQ(image.bottom, 5);
    // The overlap is column 4. In row 3, A has 102 and B 128: 102 + 128 - 102 * 128 / 255 is
    // 178.8, rounded to 179. In row 4 it is 112 and 128, giving 183.8 and so 184. Row 2 lies above
    // A and shows B alone.
    const uint8_t expected[8][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 128, 128, 0, 0},     {0, 0, 100, 101, 179, 128, 0, 0},
        {0, 0, 110, 111, 184, 128, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0, 0, 0},
    };
    // The values are cast to int so that a failure prints numbers and not characters.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(int(image.coverage[y * 8 + x]), int(expected[y][x])) << x << ", " << y;

    // Nothing to draw: a single transparent texel.
    TextImage empty = composeTextImage(font, coverage.data(), 16, 8, " ", 0);
    // A text of spaces has no quad with an area; one texel of coverage 0 keeps the image from
    // having a size of zero.
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 1);
    EXPECT_EQ(empty.coverage, std::vector<uint8_t>{0});
}
