#include "textures/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void putBigEndian(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// One chunk: length, type, data, CRC of type and data.
bool writeChunk(std::FILE* file, const char* type, const uint8_t* data, uint32_t size) {
    uint8_t header[8];
    putBigEndian(header, size);
    std::memcpy(header + 4, type, 4);
    uLong crc = crc32(0, header + 4, 4);
    if (size > 0) crc = crc32(crc, data, size);
    uint8_t trailer[4];
    putBigEndian(trailer, static_cast<uint32_t>(crc));
    return std::fwrite(header, 1, 8, file) == 8 &&
           (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(trailer, 1, 4, file) == 4;
}

}  // namespace

bool writeFastPng(const uint8_t* pixels, int width, int height, int pitch,
                  const std::string& path) {
    if (width <= 0 || height <= 0) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13];
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;   // bits per channel
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering, one filter byte per row
    header[12] = 0;  // not interlaced
    bool ok = std::fwrite(kSignature, 1, 8, file) == 8 && writeChunk(file, "IHDR", header, 13);

    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Run-length matching finds the long runs of equal bytes that "up" leaves in smooth areas
    // and is the fastest deflate there is.
    ok = ok && deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) == Z_OK;
    const std::size_t rowBytes = std::size_t(width) * 3;
    std::vector<uint8_t> row(rowBytes + 1);
    std::vector<uint8_t> previous(rowBytes, 0);
    std::vector<uint8_t> current(rowBytes);
    std::vector<uint8_t> out(256 * 1024);
    for (int y = 0; ok && y < height; ++y) {
        // PNG rows run top-down, the frame's bottom-up; channels RGB, the frame's BGR.
        const uint8_t* source = pixels + std::size_t(height - 1 - y) * std::size_t(pitch);
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            current[x] = source[x + 2];
            current[x + 1] = source[x + 1];
            current[x + 2] = source[x];
        }
        row[0] = 2;  // "up": each byte minus the one above it
        for (std::size_t x = 0; x < rowBytes; ++x) {
            row[x + 1] = static_cast<uint8_t>(current[x] - previous[x]);
        }
        previous.swap(current);
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            int status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            uint32_t produced = static_cast<uint32_t>(out.size() - stream.avail_out);
            if (produced > 0) ok = ok && writeChunk(file, "IDAT", out.data(), produced);
        } while (ok && (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0)));
    }
    deflateEnd(&stream);
    ok = ok && writeChunk(file, "IEND", nullptr, 0);
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}
