/*
 * Builds a font from a PNG image and a descriptor held in memory as byte arrays. The descriptor is
 * parsed into the Font first, then the image's alpha channel is unpacked into its coverage, one
 * byte a pixel with the top row first.
 */
#include "effects/default_font.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

#include "effects/text.h"

extern const unsigned char kDefaultFontImage[];
extern const std::size_t kDefaultFontImageSize;
extern const unsigned char kDefaultFontDescriptor[];
extern const std::size_t kDefaultFontDescriptorSize;

namespace {

void readCoverage(Font& font) {
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(kDefaultFontImage),
                                            static_cast<DWORD>(kDefaultFontImageSize));
    if (!memory) return;
    FIBITMAP* loaded = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
    // Conversion fixes the layout at four bytes a pixel, which the alpha read below relies on
    // whatever format the PNG has.
    FIBITMAP* image = loaded ? FreeImage_ConvertTo32Bits(loaded) : nullptr;
    if (loaded) FreeImage_Unload(loaded);
    FreeImage_CloseMemory(memory);
    // A failed decode leaves the coverage unfilled and reports nothing.
    if (!image) return;
    font.imageWidth = static_cast<int>(FreeImage_GetWidth(image));
    font.imageHeight = static_cast<int>(FreeImage_GetHeight(image));
    font.coverage.resize(std::size_t(font.imageWidth) * std::size_t(font.imageHeight));
    for (int y = 0; y < font.imageHeight; ++y) {
        const BYTE* row = FreeImage_GetScanLine(image, font.imageHeight - 1 - y);  // bottom-up
        for (int x = 0; x < font.imageWidth; ++x) {
            font.coverage[std::size_t(y) * font.imageWidth + x] = row[x * 4 + FI_RGBA_ALPHA];
        }
    }
    FreeImage_Unload(image);
}

Font makeDefaultFont() {
    Font font;
    parseFontDescriptor(kDefaultFontDescriptor, kDefaultFontDescriptorSize, font);
    readCoverage(font);
    return font;
}

}  // namespace

const Font& defaultFont() {
    // Initialised on the first call only; later calls return the same object.
    static const Font font = makeDefaultFont();
    return font;
}
