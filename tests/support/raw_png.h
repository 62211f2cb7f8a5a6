// A PNG writer for fixtures in any bit depth and colour type: FreeImage cannot write most of
// them (2-bit palettes, grey with alpha, 16-bit grey), and image editors write all of them.
// Rows unfiltered, one deflate stream, no interlace.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// PNG colour types.
enum class PngColour : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

inline int pngChannels(PngColour colour) {
    switch (colour) {
        case PngColour::Grey:
        case PngColour::Palette:
            return 1;
        case PngColour::GreyAlpha:
            return 2;
        case PngColour::Rgb:
            return 3;
        case PngColour::Rgba:
            return 4;
    }
    return 1;
}

struct RawPng {
    int width = 0, height = 0;
    PngColour colour = PngColour::Rgb;
    int bitDepth = 8;
    std::vector<uint8_t> palette;       // RGB triples, for PngColour::Palette
    std::vector<uint8_t> transparency;  // tRNS: one alpha per palette entry (may be shorter)
    // Channel values of every pixel (pngChannels each, in the bit depth's range), rows
    // top-down as the file stores them.
    std::vector<uint16_t> samples;
};

inline bool writeRawPng(const RawPng& png, const std::string& path) {
    auto bigEndian = [](std::string& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        bigEndian(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        bigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                      uInt(body.size()))));
    };

    const int channels = pngChannels(png.colour);
    const std::size_t rowBytes = (std::size_t(png.width) * channels * png.bitDepth + 7) / 8;
    std::vector<uint8_t> raw;
    for (int y = 0; y < png.height; ++y) {
        raw.push_back(0);  // filter: none
        std::vector<uint8_t> row(rowBytes, 0);
        for (int i = 0; i < png.width * channels; ++i) {
            const uint16_t value = png.samples[std::size_t(y) * png.width * channels + i];
            if (png.bitDepth == 16) {
                row[2 * i] = uint8_t(value >> 8);
                row[2 * i + 1] = uint8_t(value);
            } else if (png.bitDepth == 8) {
                row[i] = uint8_t(value);
            } else {
                const int bit = i * png.bitDepth;  // first sample in the high bits
                row[bit / 8] |= uint8_t(value << (8 - png.bitDepth - bit % 8));
            }
        }
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, raw.data(),
                 uLong(raw.size())) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string header;
    bigEndian(header, uint32_t(png.width));
    bigEndian(header, uint32_t(png.height));
    header += {char(png.bitDepth), char(png.colour), 0, 0, 0};
    std::string file = "\x89PNG\r\n\x1a\n";
    chunk(file, "IHDR", header);
    if (!png.palette.empty())
        chunk(file, "PLTE", std::string(png.palette.begin(), png.palette.end()));
    if (!png.transparency.empty())
        chunk(file, "tRNS", std::string(png.transparency.begin(), png.transparency.end()));
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", "");

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}
