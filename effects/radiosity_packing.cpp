#include "effects/radiosity_packing.h"

#include <algorithm>
#include <cmath>

namespace {

struct Layout {
    int cells;
    int cellEdge;  // A: the edge of a cell in pixels, less the pixel between neighbours
};

// The largest x and y any corner of the layout reaches, in closed form: a row holds pairs
// while the next one starts at most A pixels before the right edge; pair k of a row ends at
// (k + 1)(A + 1) and row r at (r + 1) A + 1.
bool layoutFits(int faceCount, int size, int cellEdge) {
    const int64_t a = cellEdge;
    const int64_t pairs = (static_cast<int64_t>(faceCount) + 1) / 2;
    const int64_t pairsPerRow = size >= a ? (size - a) / (a + 1) + 1 : 1;
    const int64_t rows = (pairs + pairsPerRow - 1) / pairsPerRow;
    const int64_t right = std::min(pairs, pairsPerRow) * (a + 1);
    const int64_t top = rows * a + 1;
    return right <= size && top <= size;
}

void writeCorner(int32_t* corner, int64_t x, int64_t y, int size) {
    corner[0] = static_cast<int32_t>(std::clamp<int64_t>(x, 0, size));
    corner[1] = static_cast<int32_t>(std::clamp<int64_t>(y, 0, size));
    corner[2] = 0;
    corner[3] = size;
}

}  // namespace

int startingCellCount(int faceCount) {
    float s = std::sqrt((static_cast<float>(faceCount) + 1.0f) * 0.5f);
    float half = s * 0.5f;
    if (half != std::trunc(half)) s += 1.0f;
    return std::max(1, static_cast<int>(s));
}

bool packLightmapCorners(int faceCount, int size, std::vector<int32_t>& corners) {
    corners.assign(static_cast<size_t>(std::max(faceCount, 0)) * 12, 0);
    if (faceCount <= 0 || size <= 0) return true;
    int cells = startingCellCount(faceCount);
    bool fits = false;
    // Each extra cell a row shrinks the cells; once they are one pixel the lightmap is full.
    for (; size / cells >= 1; ++cells) {
        if (layoutFits(faceCount, size, size / cells)) {
            fits = true;
            break;
        }
    }
    if (!fits) cells = std::max(1, size);
    const int64_t a = size / cells;
    int64_t cx = 0, b = a + 1, d = 1;
    for (int face = 0; face < faceCount; ++face) {
        int32_t* corner = &corners[static_cast<size_t>(face) * 12];
        if (face % 2 == 0) {
            writeCorner(corner, cx, b, size);
            writeCorner(corner + 4, cx + a + 1, b, size);
            writeCorner(corner + 8, cx, b - a - 1, size);
            cx += 1;
        } else {
            writeCorner(corner, cx + a, d, size);
            writeCorner(corner + 4, cx, d, size);
            writeCorner(corner + 8, cx + a, b, size);
            cx += a;
            if (size < cx + a) {
                cx = 0;
                b += a;
                d += a;
            }
        }
    }
    return fits;
}

void insetLightmapCorners(std::vector<int32_t>& corners) {
    // ORDER: corner 0, 1, 2 of an even face, then of an odd face; (dx, dy) in pixels.
    static const int kInset[2][3][2] = {{{1, -1}, {-2, -1}, {1, 2}}, {{-1, 1}, {1, 1}, {-1, -1}}};
    const size_t faces = corners.size() / 12;
    for (size_t face = 0; face < faces; ++face) {
        for (int k = 0; k < 3; ++k) {
            int32_t* corner = &corners[face * 12 + static_cast<size_t>(k) * 4];
            corner[0] += kInset[face % 2][k][0];
            corner[1] += kInset[face % 2][k][1];
        }
    }
}

int64_t samplesPerFace(int depth) {
    return (int64_t{1} << (2 * std::clamp(depth, 1, kMaxSubdivision))) - 1;
}

std::string lightmapName(const std::string& objectName, int group, int material) {
    return objectName + "_" + std::to_string(group) + std::to_string(material) + "_lite";
}
