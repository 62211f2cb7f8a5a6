// The texture table.
//
// Every texture lives in one of the Engine's 255 entries and is addressed by its index; index 0
// doubles as "no texture". Images come from the data folder through FreeImage ("name.png",
// else "name.jpg"), are brought to power-of-two edges between 64 and 4096 (or the hardware
// limit) with a bicubic rescale, turned from the library's BGR order into RGB, and go to GL
// through uploadPixels, the one upload path, which applies the filtering mode. Textures are
// shared by name for the whole run and freed only by explicit calls.
//
// Loaders fail soft: a missing or unreadable file, or a full table, gives 0 (or -1 from
// findTexture) and leaves no entry occupied; --verbose says which file failed and why.
#include "textures/texture_table.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "platform/data_files.h"
#include "platform/report.h"
#include "platform/window.h"

namespace {

// What each filtering mode sets on a texture. A magnification of 0 leaves GL's default
// (linear); modes outside the table set nothing and build no mipmaps.
enum class Anisotropy { None, Two, Level };
struct FilterSettings {
    GLint minFilter;
    GLint magFilter;
    Anisotropy anisotropy;
    bool mipmaps;
};
// ORDER: indexed by the filtering mode 0..6.
constexpr FilterSettings kFilterModes[] = {
    {GL_NEAREST, GL_NEAREST, Anisotropy::None, false},
    {GL_LINEAR, GL_LINEAR, Anisotropy::None, false},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, Anisotropy::None, true},
    {GL_LINEAR, 0, Anisotropy::Two, false},
    {GL_LINEAR_MIPMAP_NEAREST, 0, Anisotropy::Level, true},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, Anisotropy::None, true},
    {GL_LINEAR_MIPMAP_LINEAR, 0, Anisotropy::Level, true},
};
static_assert(sizeof(kFilterModes) / sizeof(kFilterModes[0]) == 7, "filtering modes are 0..6");

// The reserved "no texture" entry: in use, but no GL texture and no name.
bool isReservedEntry(const TextureEntry& entry) {
    return entry.inUse && entry.id == 0 && entry.name[0] == '\0';
}

// Names longer than the field are cut, never overflow it.
void setEntryName(TextureEntry& entry, const std::string& name) {
    std::snprintf(entry.name, sizeof(entry.name), "%s", name.c_str());
}

void clearEntry(TextureEntry& entry) {
    entry = TextureEntry{};
}

void logTexture(const std::string& text) {
    platform::verboseLog("texture", text);
}

// The data file for "name.<extension>" when it exists and can be opened, else "".
std::string openableImagePath(const Engine& engine, const std::string& fileName) {
    std::string path = platform::findDataFile(engine.dataFolder, fileName);
    if (path.empty()) return "";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        logTexture(fileName + ": exists but cannot be opened");
        return "";
    }
    std::fclose(file);
    return path;
}

// The upload takes 8-bit grey, RGB or RGBA. Everything else is converted to the nearest of
// them with its colours: a palette (any depth) to RGB, or RGBA when it has transparent entries;
// grey below 8 bits, inverted grey and 16-bit grey to 8-bit grey; 16-bit channels to their
// high bytes. Null when the image is already one of the three. It runs before any rescale,
// which would otherwise filter palette indices or leave 1-bit images as they are.
FIBITMAP* convertToUploadableDepth(FIBITMAP* image) {
    const unsigned bits = FreeImage_GetBPP(image);
    switch (FreeImage_GetImageType(image)) {
        case FIT_BITMAP:
            break;
        case FIT_RGBA16:
            return FreeImage_ConvertTo32Bits(image);
        case FIT_UINT16:
            return FreeImage_ConvertTo8Bits(image);
        default:
            return FreeImage_ConvertTo24Bits(image);
    }
    if (bits > 8) return bits == 24 || bits == 32 ? nullptr : FreeImage_ConvertTo24Bits(image);
    if (FreeImage_IsTransparent(image)) return FreeImage_ConvertTo32Bits(image);
    switch (FreeImage_GetColorType(image)) {
        case FIC_MINISBLACK:
            // An 8-bit grey image's pixels are its grey values already; fewer bits are
            // indices into a grey ramp.
            return bits == 8 ? nullptr : FreeImage_ConvertToGreyscale(image);
        case FIC_MINISWHITE:
            return FreeImage_ConvertToGreyscale(image);
        default:
            return FreeImage_ConvertTo24Bits(image);
    }
}

// The move every 2D texture of the table makes: a new GL name bound as a 2D texture, wrap
// s and t set (0 leaves GL's default), the pixels uploaded, and the entry recorded.
void fillEntry(Engine& engine, TextureEntry& entry, const uint8_t* pixels, int bytesPerPixel,
               GLenum format, int width, int height, int wrap, int components,
               const std::string& name) {
    makeContextCurrent(engine);
    GLuint id = 0;
    glGenTextures(1, &id);
    entry.id = id;
    glBindTexture(GL_TEXTURE_2D, id);
    if (wrap != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    entry.anisotropy =
        uploadPixels(engine, pixels, bytesPerPixel, format, width, height, GL_TEXTURE_2D);
    entry.width = static_cast<int16_t>(width);
    entry.height = static_cast<int16_t>(height);
    entry.components = static_cast<uint8_t>(components);
    entry.inUse = 1;
    setEntryName(entry, name);
}

GLenum formatFor(int bytesPerPixel) {
    if (bytesPerPixel == 1) return GL_LUMINANCE;
    if (bytesPerPixel == 4) return GL_RGBA;
    return GL_RGB;
}
}  // namespace

void makeContextCurrent(Engine& engine) {
    if (engine.window) platform::makeCurrent(engine.window);
}

int firstFreeEntry(const Engine& engine) {
    for (int i = 0; i < kTextureCount; ++i) {
        if (!engine.textures[i].inUse) return i;
    }
    return -1;
}

int fitPowerOfTwo(int n) {
    int size = 64;
    while (size < 4096 && size * 2 <= n) size *= 2;
    return size;
}

void textureSizeFor(int width, int height, int maxTextureEdge, int& newWidth, int& newHeight) {
    newWidth = fitPowerOfTwo(width);
    newHeight = fitPowerOfTwo(height);
    if (maxTextureEdge > 0) {
        if (newWidth > maxTextureEdge) newWidth = maxTextureEdge;
        if (newHeight > maxTextureEdge) newHeight = maxTextureEdge;
    }
}

int adjustFilterMode(int mode, bool anisotropic, bool forceTrilinear) {
    if (forceTrilinear) mode = anisotropic ? 6 : 5;
    if (anisotropic) {
        if (mode == 1) return 3;
        if (mode == 2) return 4;
        if (mode == 5) return 6;
    } else {
        if (mode == 3) return 1;
        if (mode == 4) return 2;
        if (mode == 6) return 5;
    }
    return mode;
}

uint32_t textureName(const Engine& engine, int index) {
    return index > 0 && index < kTextureCount ? engine.textures[index].id : 0;
}

int findTexture(const Engine& engine, const std::string& name) {
    // Entry 0 belongs to the font: a script's texture of the same name gets an entry of its own.
    for (int i = 1; i < kTextureCount; ++i) {
        const TextureEntry& entry = engine.textures[i];
        if (entry.inUse && !isReservedEntry(entry) && name == entry.name) return i;
    }
    return -1;
}

namespace {
// The pixels of a decoded image (which it frees), converted, brought to the texture size and
// packed as the upload wants them; `path` names the image in messages.
bool pixelsOfBitmap(const Engine& engine, FIBITMAP* loaded, const std::string& path,
                    ImagePixels& image) {
    image = ImagePixels{};
    if (!loaded) {
        logTexture(path + ": the image cannot be decoded");
        return false;
    }

    FIBITMAP* converted = convertToUploadableDepth(loaded);
    FIBITMAP* usable = converted ? converted : loaded;
    int width = static_cast<int>(FreeImage_GetWidth(usable));
    int height = static_cast<int>(FreeImage_GetHeight(usable));
    int newWidth, newHeight;
    textureSizeFor(width, height, engine.maxTextureEdge, newWidth, newHeight);
    int limit = engine.maxTextureEdge;
    FIBITMAP* rescaled = nullptr;
    if (fitPowerOfTwo(width) != width || fitPowerOfTwo(height) != height ||
        (limit > 0 && (width > limit || height > limit))) {
        rescaled = FreeImage_Rescale(usable, newWidth, newHeight, FILTER_BICUBIC);
    }
    FIBITMAP* ready = rescaled ? rescaled : usable;

    bool ok = false;
    width = static_cast<int>(FreeImage_GetWidth(ready));
    height = static_cast<int>(FreeImage_GetHeight(ready));
    int bytesPerPixel = static_cast<int>(FreeImage_GetBPP(ready) / 8);
    const uint8_t* bits = FreeImage_GetBits(ready);
    if (FreeImage_GetImageType(ready) != FIT_BITMAP ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)) {
        logTexture(path + ": " + std::to_string(FreeImage_GetBPP(loaded)) +
                   " bits per pixel cannot be used as a texture");
    } else if (!bits || width <= 0 || height <= 0) {
        logTexture(path + ": the image has no pixels");
    } else {
        // The library pads rows to 4 bytes; power-of-two sizes have no padding, but an image
        // whose rescale failed may, so copy row by row into a tightly packed buffer.
        std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
        std::size_t pitch = FreeImage_GetPitch(ready);
        image.data.reset(new (std::nothrow) uint8_t[rowBytes * height]);
        if (image.data) {
            for (int row = 0; row < height; ++row) {
                std::memcpy(image.data.get() + row * rowBytes, bits + row * pitch, rowBytes);
            }
            if (bytesPerPixel >= 3) {
                uint8_t* pixel = image.data.get();
                uint8_t* end = pixel + rowBytes * height;
                for (; pixel < end; pixel += bytesPerPixel) std::swap(pixel[0], pixel[2]);
            }
            image.width = width;
            image.height = height;
            image.bytesPerPixel = bytesPerPixel;
            ok = true;
        } else {
            logTexture(path + ": out of memory for " + std::to_string(width) + "x" +
                       std::to_string(height) + " pixels");
        }
    }

    if (rescaled) FreeImage_Unload(rescaled);
    if (converted) FreeImage_Unload(converted);
    FreeImage_Unload(loaded);
    return ok;
}

}  // namespace

bool loadImagePixels(const Engine& engine, const std::string& name, ImagePixels& image,
                     Presence presence) {
    image = ImagePixels{};
    if (!platform::isSafeDataName(name + ".png")) {
        logTexture("\"" + name + "\": refused, the name leaves the data folder");
        return false;
    }
    std::string path = openableImagePath(engine, name + ".png");
    if (path.empty()) path = openableImagePath(engine, name + ".jpg");
    if (path.empty()) {
        if (presence == Presence::Expected) {
            logTexture(name + ": no " + name + ".png or " + name + ".jpg in " + engine.dataFolder);
        }
        return false;
    }

    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) {
        logTexture(path + ": not an image format that can be read");
        return false;
    }
    FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
    return pixelsOfBitmap(engine, loaded, path, image);
}

namespace {

// The lowest free entry for a new texture called `name`; -1, said under --verbose, when the
// table is full.
int entryForNewTexture(const Engine& engine, const std::string& name) {
    int index = firstFreeEntry(engine);
    if (index < 0) logTexture(name + ": the texture table is full");
    return index;
}

}  // namespace

int loadTexture(Engine& engine, const std::string& name, int wrap, Presence presence) {
    int found = findTexture(engine, name);
    if (found >= 0) return found;
    int index = entryForNewTexture(engine, name);
    if (index < 0) return 0;
    ImagePixels image;
    if (!loadImagePixels(engine, name, image, presence)) return 0;

    fillEntry(engine, engine.textures[index], image.data.get(), image.bytesPerPixel,
              formatFor(image.bytesPerPixel), image.width, image.height, wrap, image.bytesPerPixel,
              name);
    return index;
}

int createNamedTexture(Engine& engine, const std::string& name, const uint8_t* rgba, int width,
                       int height, int wrap) {
    int index = entryForNewTexture(engine, name);
    if (index < 0) return 0;
    fillEntry(engine, engine.textures[index], rgba, 4, GL_RGBA, width, height, wrap, 4, name);
    return index;
}

int loadTextureFromBytes(Engine& engine, const std::string& name, const uint8_t* bytes, size_t size,
                         int wrap) {
    int found = findTexture(engine, name);
    if (found >= 0) return found;
    int index = entryForNewTexture(engine, name);
    if (index < 0) return 0;
    if (!bytes || size == 0 || size > 0x7fffffff) {
        logTexture(name + ": no image bytes");
        return 0;
    }
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (!memory) return 0;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    FIBITMAP* loaded = nullptr;
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        logTexture(name + ": not an image format that can be read");
    else
        loaded = FreeImage_LoadFromMemory(format, memory, 0);
    FreeImage_CloseMemory(memory);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return 0;
    ImagePixels image;
    if (!pixelsOfBitmap(engine, loaded, name, image)) return 0;
    fillEntry(engine, engine.textures[index], image.data.get(), image.bytesPerPixel,
              formatFor(image.bytesPerPixel), image.width, image.height, wrap, image.bytesPerPixel,
              name);
    return index;
}

bool loadTextureAt(Engine& engine, int index, const std::string& name, int wrap,
                   Presence presence) {
    if (index < 0 || index >= kTextureCount) return false;
    TextureEntry& entry = engine.textures[index];
    if (entry.inUse && !isReservedEntry(entry)) return false;
    ImagePixels image;
    if (!loadImagePixels(engine, name, image, presence)) return false;
    fillEntry(engine, entry, image.data.get(), image.bytesPerPixel, formatFor(image.bytesPerPixel),
              image.width, image.height, wrap, image.bytesPerPixel, name);
    return true;
}

float uploadPixels(Engine& engine, const uint8_t* pixels, int internalFormat, int format, int width,
                   int height, int target) {
    if (!pixels) return 0;
    makeContextCurrent(engine);

    engine.textureFilter =
        adjustFilterMode(engine.textureFilter, engine.anisotropic, engine.forceTrilinear);
    GLenum parameterTarget = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    bool mipmaps = false;
    float applied = 0;
    if (engine.textureFilter >= 0 && engine.textureFilter <= 6) {
        const FilterSettings& mode = kFilterModes[engine.textureFilter];
        glTexParameteri(parameterTarget, GL_TEXTURE_MIN_FILTER, mode.minFilter);
        if (mode.magFilter) glTexParameteri(parameterTarget, GL_TEXTURE_MAG_FILTER, mode.magFilter);
        // A level below 1 is what a missing extension leaves; GL would reject it.
        float anisotropy = mode.anisotropy == Anisotropy::Two     ? 2.0f
                           : mode.anisotropy == Anisotropy::Level ? float(engine.anisotropyLevel)
                                                                  : 0.0f;
        if (anisotropy >= 1.0f) {
            glTexParameterf(parameterTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
            applied = anisotropy;
        }
        mipmaps = mode.mipmaps;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (engine.textureCompression) {
        if (internalFormat == GL_RGB) internalFormat = GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        if (internalFormat == GL_RGBA) internalFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, width % 2 == 0 ? 2 : 1);
    const bool powerOfTwo = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    if (mipmaps && !powerOfTwo && target == GL_TEXTURE_2D) {
        // GLU would rescale the image to powers of two (a caption drawn one texel per pixel
        // would blur); the driver builds the levels of the image as it is.
        glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexImage2D(target, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    } else if (mipmaps) {
        gluBuild2DMipmaps(target, internalFormat, width, height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(target, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    return applied;
}

void setFilterMode(Engine& engine, int mode) {
    bool anisotropic = false, forceTrilinear = false;
    switch (mode) {
        case 3:
        case 4:
            anisotropic = true;
            break;
        case 5:
            forceTrilinear = true;
            break;
        case 6:
            anisotropic = forceTrilinear = true;
            break;
        case 0:
        case 1:
        case 2:
            break;
        default:
            mode = 2;
            break;
    }
    engine.textureFilter = mode;
    engine.anisotropic = anisotropic;
    engine.forceTrilinear = forceTrilinear;
}

int createTexture(Engine& engine, const uint8_t* pixels, int width, int height) {
    int index = firstFreeEntry(engine);
    if (index < 0) return 0;
    fillEntry(engine, engine.textures[index], pixels, 3, GL_RGB, width, height, GL_CLAMP, 3,
              "BUF" + std::to_string(index));
    return index;
}

void freeTexture(Engine& engine, int index) {
    if (index < 0 || index >= kTextureCount) return;
    TextureEntry& entry = engine.textures[index];
    if (entry.id && entry.inUse) {
        makeContextCurrent(engine);
        GLuint id = entry.id;
        glDeleteTextures(1, &id);
    }
    bool wasTaken = entry.inUse;
    clearEntry(entry);
    // Entry 0 means "no texture" everywhere: once taken it never returns to the loaders.
    if (index == 0 && wasTaken) reserveNoTextureEntry(engine);
}

void freeAllTextures(Engine& engine) {
    for (int i = 0; i < kTextureCount; ++i) {
        TextureEntry& entry = engine.textures[i];
        if (entry.id && entry.inUse) {
            makeContextCurrent(engine);
            GLuint id = entry.id;
            glDeleteTextures(1, &id);
        }
        clearEntry(entry);
    }
}

void swapTextureNames(Engine& engine, int a, int b) {
    if (a < 0 || b < 0 || a >= kTextureCount || b >= kTextureCount) return;
    TextureEntry& first = engine.textures[a];
    TextureEntry& second = engine.textures[b];
    // The reserved entry has no texture to lend its name to.
    if (!first.inUse || !second.inUse || isReservedEntry(first) || isReservedEntry(second)) return;
    std::swap(first.name, second.name);
    std::swap(first.components, second.components);
}

int loadBumpTextures(Engine& engine, const std::string& name, Presence presence) {
    int found = findTexture(engine, name);
    if (found >= 0) return found;
    // The pair needs two adjacent free entries: the second must never land on an entry in
    // use or past the end of the table.
    int index = -1;
    for (int i = 0; i + 1 < kTextureCount; ++i) {
        if (!engine.textures[i].inUse && !engine.textures[i + 1].inUse) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        logTexture(name + ": no two adjacent free entries for the bump pair");
        return 0;
    }
    ImagePixels image;
    if (!loadImagePixels(engine, name, image, presence)) return 0;

    GLenum format = formatFor(image.bytesPerPixel);

    makeContextCurrent(engine);
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glPixelTransferf(GL_GREEN_SCALE, 0.5f);
    glPixelTransferf(GL_BLUE_SCALE, 0.5f);

    fillEntry(engine, engine.textures[index], image.data.get(), image.bytesPerPixel, format,
              image.width, image.height, GL_REPEAT, 1, name);

    std::size_t size = static_cast<std::size_t>(image.width) * image.height * image.bytesPerPixel;
    for (std::size_t i = 0; i < size; ++i)
        image.data[i] = static_cast<uint8_t>(255 - image.data[i]);

    // The inverse keeps GL's default wrap.
    fillEntry(engine, engine.textures[index + 1], image.data.get(), image.bytesPerPixel, format,
              image.width, image.height, 0, 1, name);

    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    return index;
}

void reserveNoTextureEntry(Engine& engine) {
    TextureEntry& entry = engine.textures[0];
    if (entry.inUse) return;
    clearEntry(entry);
    entry.inUse = 1;
}
