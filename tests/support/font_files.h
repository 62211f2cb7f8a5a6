// Font descriptor files built in a test: a header, then blocks of glyph or kerning records in
// the engine's layout (see effects/text.h).
#pragma once
#include <cstdint>
#include <vector>

#include "effects/text.h"

// A descriptor file built in the test: header, then blocks.
class Descriptor {
  public:
    Descriptor() { bytes_ = {'F', 'O', 'N', 'T'}; }
    // A block whose size field is the real size unless `claimedSize` says otherwise.
    Descriptor& block(uint8_t type, const std::vector<uint8_t>& payload,
                      int64_t claimedSize = -999) {
        bytes_.push_back(type);
        put32(claimedSize == -999 ? int32_t(payload.size() + 4) : int32_t(claimedSize));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    Descriptor& raw(const std::vector<uint8_t>& tail) {
        bytes_.insert(bytes_.end(), tail.begin(), tail.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    void put32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

inline void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

inline std::vector<uint8_t> glyphRecords(const std::vector<Glyph>& glyphs) {
    std::vector<uint8_t> out;
    for (const Glyph& g : glyphs) {
        for (int v : {int(g.id), int(g.x), int(g.y), int(g.width), int(g.height), int(g.xOffset),
                      int(g.yOffset), int(g.xAdvance), 0})
            put16(out, v);
    }
    return out;
}

inline std::vector<uint8_t> kerningRecords(const std::vector<KerningPair>& pairs) {
    std::vector<uint8_t> out;
    for (const KerningPair& p : pairs) {
        put16(out, p.first);
        put16(out, p.second);
        put16(out, p.amount);
    }
    return out;
}
