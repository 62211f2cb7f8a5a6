// Cube maps, sky faces and render targets.
//
// A cube map is six images "<name>_right" ... "<name>_front" loaded through the image loader
// of the texture table. The images are authored as seen from inside the cube, which the GL
// face orientation does not match: the side faces are mirrored left to right and the top and
// bottom faces flipped top to bottom before upload. Cube maps, sky faces and render targets
// are made with plain linear filtering (no mipmaps); the engine's filtering mode is saved and
// restored around them.
//
// Render targets are square, the power of two that fits the smaller side of the view; effects
// copy the frame into them, so their first contents do not matter.
#include "textures/cube_map.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/engine.h"
#include "engine/extensions.h"
#include "textures/texture_table.h"

const CubeFace kCubeFaces[6] = {
    {GL_TEXTURE_CUBE_MAP_POSITIVE_X, "_right", true, false},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, "_left", true, false},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, "_top", false, true},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, "_bottom", false, true},
    {GL_TEXTURE_CUBE_MAP_POSITIVE_Z, "_back", true, false},
    {GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, "_front", true, false},
};

namespace {

// The filtering settings, saved while plain linear filtering is forced.
struct SavedFilter {
    int32_t textureFilter;
    uint8_t anisotropic;
    uint8_t forceTrilinear;
};

SavedFilter forceLinearFiltering(Engine& engine) {
    SavedFilter saved{engine.textureFilter, engine.anisotropic, engine.forceTrilinear};
    engine.textureFilter = 1;
    engine.anisotropic = 0;
    engine.forceTrilinear = 0;
    return saved;
}

void recordEntry(TextureEntry& entry, const char* prefix, int index, int width, int height,
                 int components, bool cube) {
    entry.cubeMap = cube ? 1 : 0;
    entry.width = static_cast<int16_t>(width);
    entry.height = static_cast<int16_t>(height);
    entry.components = static_cast<uint8_t>(components);
    entry.inUse = 1;
    std::snprintf(entry.name, sizeof(entry.name), "%s%d", prefix, index);
}

void setCubeWrap() {
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

}  // namespace

bool cubeMapsSupported(const Engine& engine) {
    if (!engine.glContext) return false;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && hasExtension(extensions, "GL_ARB_texture_cube_map");
}

void mirrorPixelRows(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return;
    for (int row = 0; row < height; ++row) {
        uint8_t* left = pixels + static_cast<std::size_t>(row) * width * bytesPerPixel;
        uint8_t* right = left + static_cast<std::size_t>(width - 1) * bytesPerPixel;
        for (; left < right; left += bytesPerPixel, right -= bytesPerPixel) {
            std::swap_ranges(left, left + bytesPerPixel, right);
        }
    }
}

void flipPixelRows(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
                         pixels + bottom * rowBytes);
    }
}

int loadCubeMap(Engine& engine, const std::string& name, bool makeDefault, Presence presence) {
    if (!engine.environmentMaps || !cubeMapsSupported(engine)) return 0;
    makeContextCurrent(engine);
    int index = firstFreeEntry(engine);
    if (index < 0) return 0;

    SavedFilter saved = forceLinearFiltering(engine);
    TextureEntry& entry = engine.textures[index];
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_CUBE_MAP, id);

    GLenum format = GL_RGB;
    ImagePixels image;
    for (const CubeFace& face : kCubeFaces) {
        // Once the first face is there the set is meant to be complete: a later face that is
        // missing is an authoring slip worth a line.
        Presence facePresence = &face == &kCubeFaces[0] ? presence : Presence::Expected;
        if (!loadImagePixels(engine, name + face.suffix, image, facePresence)) {
            // The entry was never taken; the filtering is put back exactly as it was.
            glDeleteTextures(1, &id);
            engine.textureFilter = saved.textureFilter;
            engine.anisotropic = saved.anisotropic;
            engine.forceTrilinear = saved.forceTrilinear;
            return 0;
        }
        if (face.mirrorRows) {
            mirrorPixelRows(image.data.get(), image.width, image.height, image.bytesPerPixel);
        }
        if (face.flipRows) {
            flipPixelRows(image.data.get(), image.width, image.height, image.bytesPerPixel);
        }
        if (image.bytesPerPixel == 1) format = GL_LUMINANCE;
        if (image.bytesPerPixel == 3) format = GL_RGB;
        if (image.bytesPerPixel == 4) format = GL_RGBA;
        setCubeWrap();
        uploadPixels(engine, image.data.get(), image.bytesPerPixel, format, image.width,
                     image.height, face.target);
    }
    entry.id = id;
    recordEntry(entry, "CUBEMAP", index, image.width, image.height, image.bytesPerPixel, true);
    setFilterMode(engine, saved.textureFilter);

    if (makeDefault) {
        // The replaced default is referenced by nothing else; keeping it would fill the table
        // with every repeated "cubemap".
        if (engine.defaultCubeMap != 0 && engine.defaultCubeMap != index) {
            freeTexture(engine, engine.defaultCubeMap);
        }
        engine.defaultCubeMap = static_cast<int16_t>(index);
    }
    return index;
}

int loadSkyFaces(Engine& engine, const std::string& name, int faces[6]) {
    static const char* const kSkySuffixes[6] = {"_top",   "_bottom", "_left",
                                                "_right", "_back",   "_front"};
    // Each face keeps its own index, so faces shared with earlier loads or scattered over
    // the table still draw right.
    for (int i = 0; i < 6; ++i) {
        faces[i] = loadTexture(engine, name + kSkySuffixes[i], GL_CLAMP_TO_EDGE);
    }
    return faces[0];
}

bool createRenderTexture(Engine& engine, int index, bool cube) {
    if (index < 0 || index >= kTextureCount) return false;
    makeContextCurrent(engine);
    if (engine.textures[index].inUse) freeTexture(engine, index);
    TextureEntry& entry = engine.textures[index];
    entry = TextureEntry{};

    int size = fitPowerOfTwo(std::min(engine.viewWidth, engine.viewHeight));
    glEnable(GL_TEXTURE_2D);
    GLuint id = 0;
    glGenTextures(1, &id);

    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[std::size_t(size) * size * 3]());
    if (!pixels) {
        glDeleteTextures(1, &id);
        return false;
    }
    SavedFilter saved = forceLinearFiltering(engine);
    if (cube) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, id);
        for (const CubeFace& face : kCubeFaces) {
            setCubeWrap();
            uploadPixels(engine, pixels.get(), 3, GL_RGB, size, size, face.target);
        }
    } else {
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        uploadPixels(engine, pixels.get(), 3, GL_RGB, size, size, GL_TEXTURE_2D);
    }
    entry.id = id;
    recordEntry(entry, "BUF", index, size, size, 3, cube);
    setFilterMode(engine, saved.textureFilter);
    return true;
}

int createBlankTexture(Engine& engine, int width, int height) {
    if (width <= 0 || height <= 0 || firstFreeEntry(engine) < 0) return 0;
    std::unique_ptr<uint8_t[]> pixels(
        new (std::nothrow) uint8_t[std::size_t(width) * std::size_t(height) * 3]());
    if (!pixels) return 0;
    SavedFilter saved = forceLinearFiltering(engine);
    // A compressed texture cannot take copies of the frame.
    uint8_t compression = engine.textureCompression;
    engine.textureCompression = 0;
    int index = createTexture(engine, pixels.get(), width, height);
    engine.textureCompression = compression;
    if (index != 0) {
        // Edge texels, not the border colour, beyond the copied area: also the cheaper sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    setFilterMode(engine, saved.textureFilter);
    return index;
}

bool fitTextureSizeTo(int& size, int maxSize) {
    int fitted = 64;
    while (fitted < size && fitted < 4096) fitted *= 2;
    if (fitted < size) return false;
    size = fitted;
    if (size > maxSize) {
        size = maxSize;
        return false;
    }
    return true;
}

bool fitTextureSize(int& size) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return fitTextureSizeTo(size, maxSize);
}
