// One entry of the engine's 255-entry texture table. Textures are addressed everywhere by
// their index in that table; index 0 means "no texture".
#pragma once
#include <cstdint>

constexpr int kTextureCount = 255;
constexpr int kTextureNameSize = 255;  // with the terminating NUL

struct TextureEntry {
    uint32_t id = 0;                  // GL texture name, 0 when none
    char name[kTextureNameSize] = {};  // requested name, or "BUF%d" / "CUBEMAP%d"
    uint8_t components = 0;           // bytes per pixel of the uploaded image
    uint8_t inUse = 0;
    int16_t height = 0;
    int16_t width = 0;
    float anisotropy = 0;  // GL_TEXTURE_MAX_ANISOTROPY of a 2D texture, 0 when not set
    // A cube map: GL refuses to bind it as a 2D texture (and a 2D one as a cube map), so what
    // copies into a texture checks this first.
    uint8_t cubeMap = 0;
    // A caption (effects/caption.h): the size of its text in texels, which is the texture's
    // own size unless the driver needed powers of two; 0 for every other texture.
    int16_t captionWidth = 0, captionHeight = 0;
};
