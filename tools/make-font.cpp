// make-font: renders a font into the engine's font files, FONT.png and FONT.fnt.
//
//   make-font [--font FILE.ttf] [--size PIXELS] OUTPUT_FOLDER
//
// Any font FreeType reads will do: outline fonts (TrueType, OpenType) are rendered with
// anti-aliasing at the size; bitmap fonts (PCF, BDF) must be asked for one of their own sizes,
// and their 1-bit (or 2- and 4-bit) strikes are turned into 8-bit coverage.
//
// The image is a power-of-two square (so the texture loader never rescales it), white, with
// the glyphs' coverage in its alpha channel; glyphs sit on shelves in code order with a margin
// around each, since the loader builds mipmaps and neighbours must not bleed into each other.
// The descriptor holds a 4-byte header, an information block (type 1: the font and the pixel
// size, as text), the glyph records for the codes 32..126 (type 4) and the font's kerning
// pairs among them (type 5), in the layout the engine reads (effects/text.h; the header
// "VFNT" tells it apart from the BMFont files that share the name).
//
// The output depends only on the font file, the size and the FreeType version: no dates, no
// environment. Without FreeType this tool is not built.
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
constexpr int kMargin = 3;  // free pixels around each glyph
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct RenderedGlyph {
    int code = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap offsets from the pen and the baseline (FreeType's)
    int yOffset = 0;        // the bitmap's top below the top of the line
    int advance = 0;
    std::vector<uint8_t> coverage;  // width x height, rows top-down
    int x = 0, y = 0;               // place in the image, y from the top
};

struct KerningEntry {
    int first, second, amount;
};

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}
void putBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& payload) {
    out.push_back(type);
    put32(out, int32_t(payload.size() + 4));  // the size counts its own four bytes
    out.insert(out.end(), payload.begin(), payload.end());
}

int roundedPixels(FT_Pos value26dot6) {
    return int((value26dot6 + (value26dot6 >= 0 ? 32 : -32)) / 64);
}

// The glyph bitmap as 8-bit coverage, rows top-down, `width` bytes each. FreeType keeps bitmap
// fonts' strikes as they are stored (1 bit a pixel, rows padded to whole bytes), so every mode
// is converted to one byte a pixel and its levels (0..num_grays-1) spread over 0..255; no row
// is ever read beyond its own bytes. False when the bitmap cannot be converted.
bool coverageOf(FT_Library library, const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage) {
    const int width = int(bitmap.width), rows = int(bitmap.rows);
    coverage.assign(std::size_t(width) * std::size_t(rows), 0);
    if (width == 0 || rows == 0) return true;
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    if (FT_Bitmap_Convert(library, &bitmap, &gray, 1) != 0 || int(gray.width) != width ||
        int(gray.rows) != rows) {
        FT_Bitmap_Done(library, &gray);
        return false;
    }
    const int levels = gray.num_grays > 1 ? gray.num_grays : 2;
    for (int row = 0; row < rows; ++row) {
        // A negative pitch stores the rows bottom-up.
        int sourceRow = gray.pitch >= 0 ? row : rows - 1 - row;
        const uint8_t* source = gray.buffer + std::ptrdiff_t(sourceRow) * std::abs(gray.pitch);
        for (int x = 0; x < width; ++x) {
            int level = source[x] < levels ? source[x] : levels - 1;
            coverage[std::size_t(row) * width + x] = uint8_t(level * 255 / (levels - 1));
        }
    }
    FT_Bitmap_Done(library, &gray);
    return true;
}

// Places the glyphs on shelves in an edge x edge image; false when they do not fit.
bool placeGlyphs(std::vector<RenderedGlyph>& glyphs, int edge, int lineHeight) {
    int x = kMargin, y = kMargin;
    for (RenderedGlyph& glyph : glyphs) {
        if (x + glyph.width + kMargin > edge) {
            x = kMargin;
            y += lineHeight + kMargin;
        }
        if (glyph.width + 2 * kMargin > edge || y + lineHeight + kMargin > edge) return false;
        glyph.x = x;
        glyph.y = y;
        x += glyph.width + kMargin;
    }
    return true;
}

bool writeImage(const std::vector<RenderedGlyph>& glyphs, int edge, const std::string& path) {
    FIBITMAP* image = FreeImage_Allocate(edge, edge, 32);
    if (!image) return false;
    for (int row = 0; row < edge; ++row) {
        BYTE* line = FreeImage_GetScanLine(image, row);
        for (int x = 0; x < edge; ++x) {
            BYTE* pixel = line + 4 * x;
            pixel[FI_RGBA_RED] = pixel[FI_RGBA_GREEN] = pixel[FI_RGBA_BLUE] = 255;
            pixel[FI_RGBA_ALPHA] = 0;
        }
    }
    for (const RenderedGlyph& glyph : glyphs) {
        for (int gy = 0; gy < glyph.height; ++gy) {
            // The image's rows are stored bottom-up; the glyph's y counts from the top.
            BYTE* line = FreeImage_GetScanLine(image, edge - 1 - (glyph.y + gy));
            for (int gx = 0; gx < glyph.width; ++gx) {
                line[4 * (glyph.x + gx) + FI_RGBA_ALPHA] =
                    glyph.coverage[std::size_t(gy) * glyph.width + gx];
            }
        }
    }
    bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), PNG_Z_BEST_COMPRESSION) != 0;
    FreeImage_Unload(image);
    return saved;
}

bool writeDescriptor(const std::vector<RenderedGlyph>& glyphs,
                     const std::vector<KerningEntry>& kerning, const std::string& fontName,
                     int pixelSize, const std::string& path) {
    std::vector<uint8_t> file = {'V', 'F', 'N', 'T'};
    std::string info = fontName + " " + std::to_string(pixelSize) + "px";
    putBlock(file, 1, std::vector<uint8_t>(info.begin(), info.end()));

    std::vector<uint8_t> records;
    for (const RenderedGlyph& glyph : glyphs) {
        put16(records, glyph.code);
        put16(records, glyph.x);
        put16(records, glyph.y);
        put16(records, glyph.width);
        put16(records, glyph.height);
        put16(records, glyph.left);
        put16(records, glyph.yOffset);
        put16(records, glyph.advance);
        put16(records, 0);
    }
    putBlock(file, 4, records);

    std::vector<uint8_t> pairs;
    for (const KerningEntry& entry : kerning) {
        put16(pairs, entry.first);
        put16(pairs, entry.second);
        put16(pairs, entry.amount);
    }
    putBlock(file, 5, pairs);

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

int usage() {
    std::fprintf(stderr, "usage: make-font [--font FILE.ttf] [--size PIXELS] OUTPUT_FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string fontPath = kDefaultFont, folder;
    int pixelSize = 24;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--font" && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (argument == "--size" && i + 1 < argc) {
            pixelSize = std::atoi(argv[++i]);
            if (pixelSize < 4 || pixelSize > 256) return usage();
        } else if (folder.empty() && argument.rfind("--", 0) != 0) {
            folder = argument;
        } else {
            return usage();
        }
    }
    if (folder.empty()) return usage();
    if (folder.back() != '/') folder += '/';

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make-font: FreeType cannot start\n");
        return 1;
    }
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "make-font: %s is not a font FreeType can read\n", fontPath.c_str());
        FT_Done_FreeType(library);
        return 1;
    }
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        // A bitmap font has only the sizes it was drawn at.
        std::string sizes;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            sizes += (i == 0 ? "" : ", ") + std::to_string(face->available_sizes[i].height);
        }
        std::fprintf(stderr, "make-font: %s has no %d px size%s%s\n", fontPath.c_str(), pixelSize,
                     sizes.empty() ? "" : "; it has ", sizes.c_str());
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    const int ascender = roundedPixels(face->size->metrics.ascender);
    const int lineHeight = roundedPixels(face->size->metrics.height);
    std::vector<RenderedGlyph> glyphs;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        RenderedGlyph glyph;
        glyph.code = code;
        glyph.width = int(bitmap.width);
        glyph.height = int(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = roundedPixels(slot->advance.x);
        if (!coverageOf(library, bitmap, glyph.coverage)) {
            std::fprintf(stderr, "make-font: the glyph of code %d cannot be converted\n", code);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return 1;
        }
        glyph.yOffset = ascender - glyph.top;  // from the top of the line, y pointing down
        glyphs.push_back(std::move(glyph));
    }

    std::vector<KerningEntry> kerning;
    if (FT_HAS_KERNING(face)) {
        for (const RenderedGlyph& first : glyphs) {
            FT_UInt left = FT_Get_Char_Index(face, FT_ULong(first.code));
            for (const RenderedGlyph& second : glyphs) {
                FT_Vector delta{0, 0};
                FT_UInt right = FT_Get_Char_Index(face, FT_ULong(second.code));
                if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta) != 0) continue;
                int amount = roundedPixels(delta.x);
                if (amount != 0) kerning.push_back({first.code, second.code, amount});
            }
        }
    }

    int edge = 64;
    while (!placeGlyphs(glyphs, edge, lineHeight)) {
        edge *= 2;
        if (edge > 4096) {
            std::fprintf(stderr, "make-font: %d px glyphs do not fit a 4096 image\n", pixelSize);
            return 1;
        }
    }
    std::string fontName = std::string(face->family_name ? face->family_name : "font") + " " +
                           (face->style_name ? face->style_name : "");
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    FreeImage_Initialise(FALSE);
    bool ok = writeImage(glyphs, edge, folder + "FONT.png") &&
              writeDescriptor(glyphs, kerning, fontName, pixelSize, folder + "FONT.fnt");
    FreeImage_DeInitialise();
    if (!ok) {
        std::fprintf(stderr, "make-font: cannot write the font files into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs, %zu kerning pairs, %dx%d image\n", fontName.c_str(),
                glyphs.size(), kerning.size(), edge, edge);
    return 0;
}
