// Captions: the file checks, the style a caption takes and the upload of its image; the
// layout itself is Pango's (effects/pango/caption_layout.cpp).
#include "effects/caption.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "effects/caption_style.h"
#include "effects/pango/caption_layout.h"
#include "effects/post_effects.h"
#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "textures/texture_table.h"

namespace {

// The value of GL_REPEAT, handed over as the texture's wrap mode; no GL header is included here.
constexpr int kGlRepeat = 0x2901;
// Each entry is four characters and the terminating zero. Matching is exact, so a mixed-case
// ending such as ".Ttf" is not taken for a font file.
constexpr char kFontFileEndings[][5] = {".ttf", ".otf", ".ttc", ".TTF", ".OTF", ".TTC"};

// A caption that cannot be made, or a setting that fell back, is said whatever --verbose says:
// the scene does not show what its author wrote.
void warnCaption(const std::string& text) {
    std::fprintf(stderr, "velorin: caption %s\n", text.c_str());
}

void logCaption(const std::string& text) {
    platform::verboseLog("caption", text);
}

bool namesFontFile(const std::string& font) {
    for (const char* ending : kFontFileEndings) {
        const std::size_t length = std::char_traits<char>::length(ending);
        // The strict comparison wants at least one character before the ending: a font called just
        // ".ttf" is not a file name.
        if (font.size() > length && font.compare(font.size() - length, length, ending) == 0)
            return true;
    }
    return false;
}

// Reads a caption file when it exists and is small enough; false (with the reason) otherwise.
bool readCaptionFile(const Engine& engine, const std::string& file, std::string& contents,
                     std::string& error) {
    FILE* in = platform::openDataFile(engine.dataFolder, file);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    // Read one byte past the limit: enough to know the file is too large, whatever its size.
    contents.assign(kCaptionFileLimit + 1, '\0');
    // The buffer is 65537 bytes: a file of exactly 65536 passes, while a longer one fills the
    // extra byte and is refused.
    std::size_t read = std::fread(&contents[0], 1, contents.size(), in);
    std::fclose(in);
    if (read > kCaptionFileLimit) {
        error = "larger than " + std::to_string(kCaptionFileLimit) + " bytes";
        return false;
    }
    // Cuts off the zero bytes the buffer was filled with, so `contents` holds just what was read.
    contents.resize(read);
    return true;
}

// Rows bottom-up as GL takes them for an upright caption, top-down for one stored upside
// down; centred in powers of two when the driver needs them.
std::vector<uint8_t> textureRows(const CaptionRaster& raster, bool upright, int width, int height) {
    // Starts out all zero, so the margin around a centred caption stays fully transparent.
    std::vector<uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0);
    const int left = (width - raster.width) / 2, top = (height - raster.height) / 2;
    for (int y = 0; y < raster.height; ++y) {
        // For example, a raster 40 rows high in a texture of 64 has top = 12; its first row lands
        // in row 63 - 12 = 51 when upright and in row 12 when upside down.
        const int row = upright ? height - 1 - (top + y) : top + y;
        std::copy_n(&raster.rgba[std::size_t(y) * raster.width * 4], std::size_t(raster.width) * 4,
                    &rgba[(std::size_t(row) * width + left) * 4]);
    }
    return rgba;
}

// Gives 128 for both 100 and 128, and 1 for values of 1 or less.
int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) size *= 2;
    return size;
}

}  // namespace

// Decodes one sequence per turn: the lead byte gives the length, the following bytes add six bits
// each, and the finished code is checked for range. On failure `codePoints` keeps what was decoded
// before the bad sequence.
bool decodeUtf8(const std::string& bytes, std::vector<uint32_t>& codePoints, std::size_t& badByte) {
    codePoints.clear();
    const std::size_t size = bytes.size();
    for (std::size_t at = 0; at < size;) {
        const uint8_t lead = uint8_t(bytes[at]);
        // The high bits of the lead byte tell the length. A continuation byte (0x80 to 0xBF) in
        // lead position gets 0 and is refused below.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        // The second test catches a sequence cut off by the end of the text, before the loop below
        // would read past it.
        if (length == 0 || at + length > size) {
            badByte = at;
            return false;
        }
        // The mask strips the length bits: for E2 82 AC the length is 3, the mask 0x0F and the
        // code starts at 2; the next bytes make it 0x82 and then 0x20AC.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const uint8_t next = uint8_t(bytes[at + k]);
            if ((next & 0xC0) != 0x80) {
                badByte = at;
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest code that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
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

bool layoutCaptionBytes(const std::string& bytes, CaptionSource source, const CaptionStyle& style,
                        const std::string& dataFolder, int maxEdge, CaptionRaster& raster,
                        std::string& error) {
    // Checked here as well as when reading a file, because the text of captionFromText arrives
    // without passing through readCaptionFile.
    if (bytes.size() > kCaptionFileLimit) {
        error = "larger than " + std::to_string(kCaptionFileLimit) + " bytes";
        return false;
    }
    // The decoded codes serve only as the validity check; the layout below is given the UTF-8
    // bytes.
    std::vector<uint32_t> codes;
    std::size_t badByte = 0;
    if (!decodeUtf8(bytes, codes, badByte)) {
        error = "not UTF-8 (byte " + std::to_string(badByte) + ")";
        return false;
    }
    // A leading byte-order mark is no text, and a file's final newline ends its last line
    // without starting another.
    std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    // One line ending at most is removed, LF first and then CR, so "a\r\n" becomes "a" while
    // "a\n\n" keeps one newline and its empty last line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();

    // Stays empty unless the style names a font file that was found; the layout gets it in either
    // case.
    std::string fontFile;
    CaptionStyle used = style;
    if (namesFontFile(style.font)) {
        fontFile = platform::findDataFile(dataFolder, style.font);
        if (fontFile.empty()) {
            raster.warnings.push_back("the font file " + style.font +
                                      " is not in the data folder: DejaVu Sans instead");
            used.font = CaptionStyle().font;
        }
    }
    // Warnings gathered so far are set aside and put back in front afterwards, so they survive
    // whatever the layout does to the raster's list. A refused caption does not get them back.
    std::vector<std::string> earlier = std::move(raster.warnings);
    if (!layoutCaptionText(text, source == CaptionSource::Markup, used, fontFile, maxEdge, raster,
                           error)) {
        // Adds the font's name only when a font file was in use and the message speaks of a font,
        // so errors in the text are not blamed on it.
        if (!fontFile.empty() && error.find("font") != std::string::npos) {
            error = style.font + ": " + error;
        }
        return false;
    }
    raster.warnings.insert(raster.warnings.begin(), earlier.begin(), earlier.end());
    return true;
}

CaptionStyle captionStyleFor(const Engine& engine, const std::string& base) {
    // Works on a copy: the caption's own style file changes this caption and leaves the scene's
    // settings alone. Without such a file the copy is returned as it is.
    CaptionStyle style = engine.captionStyle;
    const std::string file = base + ".style";
    std::string text;
    if (platform::readDataFile(engine.dataFolder, file, text)) {
        std::vector<std::string> problems;
        readCaptionStyle(text, file, style, problems);
        for (const std::string& problem : problems) warnCaption(problem);
    }
    return style;
}

// Reads the file, then looks for a texture already named `base`, and only then lays the text out.
// Since the read comes first, a missing or oversized file is refused even when that name is
// loaded.
bool loadCaption(Engine& engine, const std::string& base, CaptionSource source,
                 CaptionOrientation orientation, int32_t& index, std::string* reason) {
    const std::string file = base + (source == CaptionSource::Markup ? ".markup" : ".txt");
    auto refuse = [&](const std::string& error) {
        if (reason) {
            *reason = file + ": " + error;
        } else {
            warnCaption(file + ": " + error + "; not laid out");
        }
        return false;
    };
    std::string bytes, error;
    if (!readCaptionFile(engine, file, bytes, error)) return refuse(error);
    index = findTexture(engine, base);
    // The loaded texture is reused as it stands; later changes to the file or the style do not
    // reach it.
    if (index >= 0) return true;
    if (!makeCaptionTexture(engine, base, file, bytes, source, captionStyleFor(engine, base),
                            orientation, index, error))
        return refuse(error);
    return true;
}

// Lays the text out, pads the size if the driver needs it, uploads the rows and records the
// caption's size. A full texture table is not a failure here: the result is true and `index`
// tells.
bool makeCaptionTexture(Engine& engine, const std::string& name, const std::string& place,
                        const std::string& bytes, CaptionSource source, const CaptionStyle& style,
                        CaptionOrientation orientation, int32_t& index, std::string& error) {
    // Both the size query and the upload are GL work, so the context is made current first.
    makeContextCurrent(engine);
    int maxEdge = engine.window ? glMaximumTextureSize() : 0;
    // A driver maximum of 16384 is held to 4096 and one of 2048 is kept; with no window, or no
    // usable answer, the limit is 4096.
    maxEdge = maxEdge > 0 ? std::min(maxEdge, kCaptionEdgeLimit) : kCaptionEdgeLimit;
    CaptionRaster raster;
    if (!layoutCaptionBytes(bytes, source, style, engine.dataFolder, maxEdge, raster, error))
        return false;
    for (const std::string& warning : raster.warnings) warnCaption(place + ": " + warning);
    for (const std::string& note : raster.notes) logCaption(place + ": " + note);

    const int width = engine.npotTextures ? raster.width : powerOfTwoAtLeast(raster.width);
    const int height = engine.npotTextures ? raster.height : powerOfTwoAtLeast(raster.height);
    const std::vector<uint8_t> rgba =
        textureRows(raster, orientation == CaptionOrientation::Upright, width, height);
    index = createNamedTexture(engine, name, rgba.data(), width, height, kGlRepeat);
    if (index > 0) {
        // The size before padding is stored: a caption 100 texels wide in a 128 texture reports
        // 100. Index 0 means no entry was made, so nothing is written then.
        engine.textures[index].captionWidth = int16_t(raster.width);
        engine.textures[index].captionHeight = int16_t(raster.height);
    }
    return true;
}

bool captionFromText(Engine& engine, const std::string& request, CaptionSource source,
                     std::size_t styleLength, int32_t& index) {
    const std::string place = "caption{}";
    index = 0;
    // Keeps the substr calls below in range, as substr throws when its start lies past the end.
    // Equal lengths pass and mean an empty text.
    if (styleLength > request.size()) {
        warnCaption(place + ": the request lost its text; not laid out");
        return false;
    }
    CaptionStyle style = engine.captionStyle;
    std::vector<std::string> problems;
    // With a styleLength of 10, a request of 15 bytes gives 10 bytes of settings here and 5 bytes
    // of text below.
    readCaptionStyle(request.substr(0, styleLength), place, style, problems);
    for (const std::string& problem : problems) warnCaption(problem);
    std::string error;
    // Each call makes a texture of its own, under a name no caption file can have.
    if (!makeCaptionTexture(engine, place, place, request.substr(styleLength), source, style,
                            CaptionOrientation::Upright, index, error)) {
        warnCaption(place + ": " + error + "; not laid out");
        // Set apart from 0, so the caller can tell a refused text from a full table.
        index = -1;
        return false;
    }
    return true;
}
