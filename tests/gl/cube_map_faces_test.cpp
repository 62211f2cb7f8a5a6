// Cube maps, sky faces and render targets on a started engine: the faces as GL holds them
// after the rearrangement, the filtering saved and restored around them, the scene
// "cubemap" command, render target sizes and the texture edge fitting.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "started_engine.h"
#include "textures/cube_map.h"
#include "textures/texture_table.h"

namespace {

// A 64 x 64 face in which every texel differs from the others of the face and from every
// texel of the other faces (the face number is in the blue channel).
std::vector<uint8_t> facePixels(int face, int bytesPerPixel) {
    // Rows are packed without padding, so a face is 64 * 64 * bytesPerPixel bytes. expectedFace
    // and the read-back buffer use the same layout.
    std::vector<uint8_t> pixels(64 * 64 * bytesPerPixel);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint8_t* pixel = &pixels[(y * 64 + x) * bytesPerPixel];
            // No value wraps: x * 4 ends at 252 and face 5 gives 207. Texel (2, 3) of face 1 is
            // {8, 12, 47, 253}.
            const uint8_t channels[4] = {uint8_t(x * 4), uint8_t(y * 4), uint8_t(face * 40 + 7),
                                         uint8_t(255 - x)};
            // The first bytesPerPixel channels are kept: one byte stores just the x ramp, three
            // add the y ramp and the face number, four add the falling x ramp as alpha.
            for (int c = 0; c < bytesPerPixel; ++c) pixel[c] = channels[c];
        }
    }
    return pixels;
}

// The texel GL should hold at (x, y) of a face: mirrored left to right or flipped top to
// bottom as the face order says.
std::vector<uint8_t> expectedFace(int face, int bytesPerPixel, bool mirror, bool flip) {
    // Built from the same generator that wrote the files, so a change to the pattern in facePixels
    // needs no change here.
    std::vector<uint8_t> source = facePixels(face, bytesPerPixel), result(source.size());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Works backwards from the destination: for each texel wanted it finds the source
            // texel. Mirrored, x = 0 reads column 63 and x = 63 reads column 0. Both operations
            // undo themselves, so the direction of the lookup makes no difference.
            int sx = mirror ? 63 - x : x;
            int sy = flip ? 63 - y : y;
            for (int c = 0; c < bytesPerPixel; ++c) {
                result[(y * 64 + x) * bytesPerPixel + c] =
                    source[(sy * 64 + sx) * bytesPerPixel + c];
            }
        }
    }
    return result;
}

// Indexed by face number in GL's order +X, -X, +Y, -Y, +Z, -Z, so "_back" belongs to +Z and
// "_front" to -Z. The targets and mirrors tables of the upload test run in parallel with it. Sky
// faces use another order, with the top first.
const char* const kSuffixes[6] = {"_right", "_left", "_top", "_bottom", "_back", "_front"};

// Adds to the started engine what the tests below share: writing a set of face images, predicting
// the next table entry, and setting and checking the three filtering fields together.
class CubeMaps : public StartedEngine {
  protected:
    // Writes name + suffix + ".png" for each face except `skip`. The default of -1 matches no face
    // and so writes all six; 4 leaves out "_back".
    void writeFaces(const std::string& name, int bytesPerPixel, int skip = -1) {
        for (int face = 0; face < 6; ++face) {
            if (face == skip) continue;
            writeImage(data, name + kSuffixes[face] + ".png", 64, 64, bytesPerPixel,
                       facePixels(face, bytesPerPixel));
        }
    }
    // Predicts the entry the next load will take, since the loaders are expected to use the lowest
    // free one. It must be called before the load it predicts. A full table gives -1.
    int firstFree() const {
        for (int i = 0; i < kTextureCount; ++i) {
            if (!engine->textures[i].inUse) return i;
        }
        return -1;
    }
    // Puts the engine in a known state before a load; expectFiltering then tells whether the load
    // restored it or derived it anew.
    void setFiltering(int mode, bool anisotropic, bool forceTrilinear) {
        engine->textureFilter = mode;
        engine->anisotropic = anisotropic;
        engine->forceTrilinear = forceTrilinear;
    }
    // Compares with exactly 0 or 1, so a field left at some other non-zero value fails too.
    void expectFiltering(int mode, bool anisotropic, bool forceTrilinear) {
        EXPECT_EQ(engine->textureFilter, mode);
        EXPECT_EQ(engine->anisotropic, anisotropic ? 1 : 0);
        EXPECT_EQ(engine->forceTrilinear, forceTrilinear ? 1 : 0);
    }
};

TEST_F(CubeMaps, FacesAreUploadedInOrderMirroredOrFlipped) {
    // The three layouts that mirrorPixelRows rearranges, each under its own base name so that no
    // pass can pick up the files of another.
    for (int bytesPerPixel : {3, 4, 1}) {
        SCOPED_TRACE(bytesPerPixel);
        const std::string name = "sky" + std::to_string(bytesPerPixel);
        writeFaces(name, bytesPerPixel);
        int expectedIndex = firstFree();
        int index = loadCubeMap(*engine, name, false);
        ASSERT_EQ(index, expectedIndex);
        const TextureEntry& entry = engine->textures[index];
        EXPECT_EQ(entry.inUse, 1);
        // The entry is named after its own index and not after the image files, so it cannot be
        // found under the name given to loadCubeMap.
        EXPECT_EQ(std::string(entry.name), "CUBEMAP" + std::to_string(index));
        EXPECT_EQ(entry.width, 64);
        EXPECT_EQ(entry.height, 64);
        EXPECT_EQ(entry.components, bytesPerPixel);
        // With false as the last argument the map is loaded without becoming the default.
        EXPECT_EQ(engine->defaultCubeMap, 0);

        // Reading back in the layout of the source images keeps GL from adding or dropping
        // channels, so the bytes can be compared directly.
        const GLenum format = bytesPerPixel == 1   ? GL_LUMINANCE
                              : bytesPerPixel == 3 ? GL_RGB
                                                   : GL_RGBA;
        glBindTexture(GL_TEXTURE_CUBE_MAP, entry.id);
        // GL pads rows to 4 bytes by default, while the expected data has no padding. At this
        // width the rows are 64, 192 or 256 bytes and need none, but a width such as 63 with three
        // bytes per pixel would.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Each face gets exactly one of the two operations: the four side faces are mirrored, top
        // and bottom are flipped. That is why the flip argument below is simply the negated entry.
        const bool mirrors[6] = {true, true, false, false, true, true};
        const GLenum targets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                   GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
        for (int face = 0; face < 6; ++face) {
            SCOPED_TRACE(kSuffixes[face]);
            std::vector<uint8_t> texels(64 * 64 * bytesPerPixel);
            glGetTexImage(targets[face], 0, format, GL_UNSIGNED_BYTE, texels.data());
            EXPECT_EQ(texels, expectedFace(face, bytesPerPixel, mirrors[face], !mirrors[face]));
        }
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, GL_LINEAR) << "cube maps are made with plain linear filtering";
        // A cube map is addressed in three directions, so R has to be clamped as well as S and T.
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
            glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, wrap, &value);
            EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
        }
    }
    // Errors stay recorded until they are read, so one check at the end covers all three layouts.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CubeMaps, FilteringIsRestoredThroughTheModeAfterSuccessAndExactlyAfterFailure) {
    writeFaces("sky", 3);
    writeFaces("broken", 3, /*skip*/ 4);

    // Hardware without anisotropic filtering at the start-up mode: success re-derives both
    // switches from the mode, so both are set again.
    setFiltering(6, false, true);
    // Success is an index above 0, because entry 0 is reserved and 0 is the failure result.
    EXPECT_GT(loadCubeMap(*engine, "sky", false), 0);
    expectFiltering(6, true, true);

    // A missing face leaves everything as it was, and the entry free.
    setFiltering(6, false, true);
    int free = firstFree();
    // Five of the six faces exist, so the load can fail after some have been found. Passing true
    // also shows that a failed load does not touch the default.
    EXPECT_EQ(loadCubeMap(*engine, "broken", true), 0);
    expectFiltering(6, false, true);
    // The lowest free entry is unchanged, so the failed load has not used up a place in the table.
    EXPECT_EQ(firstFree(), free);
    EXPECT_EQ(engine->textures[free].inUse, 0);
    EXPECT_EQ(engine->defaultCubeMap, 0);

    // So the next texture takes that entry with the filtering it would have had anyway.
    writeUniformImage(data, "after.png", {1, 2, 3});
    setFiltering(2, false, false);
    // No face exists at all here, and the settings differ from those of mode 6. The values must
    // come back as they were, not as some mode would set them.
    EXPECT_EQ(loadCubeMap(*engine, "missing", false), 0);
    expectFiltering(2, false, false);
    // An ordinary 2D load lands in the entry that both failed cube maps left free.
    EXPECT_EQ(loadTexture(*engine, "after", GL_REPEAT), free);
    EXPECT_EQ(engine->textureFilter, 2);
}

TEST_F(CubeMaps, NothingIsLoadedWithEnvironmentMapsOff) {
    // The faces are all there, so the switch alone accounts for the 0 returned below.
    writeFaces("sky", 3);
    engine->environmentMaps = 0;
    int free = firstFree();
    EXPECT_EQ(loadCubeMap(*engine, "sky", true), 0);
    EXPECT_EQ(firstFree(), free);
    EXPECT_EQ(engine->defaultCubeMap, 0);
}

TEST_F(CubeMaps, SceneCommandMakesTheCubeMapTheDefaultAndReplacesTheOldOne) {
    // The command reports 0 with or without the files; only defaultCubeMap tells whether a map was
    // loaded.
    EXPECT_EQ(run(0, "cubemap"), 0);
    EXPECT_EQ(engine->defaultCubeMap, 0) << "no CUBEMAP faces: no default";

    // The command takes no name: it looks for the six faces under the fixed base name "CUBEMAP".
    writeFaces("CUBEMAP", 3);
    EXPECT_EQ(run(0, "cubemap"), 0);
    int first = engine->defaultCubeMap;
    ASSERT_GT(first, 0);
    EXPECT_EQ(std::string(engine->textures[first].name), "CUBEMAP" + std::to_string(first));
    // Kept now because the second command clears the entry, and the GL name is still needed to
    // show that the texture itself is gone.
    GLuint firstId = engine->textures[first].id;

    run(0, "cubemap");
    int second = engine->defaultCubeMap;
    ASSERT_GT(second, 0);
    EXPECT_TRUE(glIsTexture(engine->textures[second].id));
    // The old map still holds its entry while the new one is loaded, so the two indices differ.
    // Freeing the old one comes afterwards.
    EXPECT_NE(second, first);
    EXPECT_FALSE(glIsTexture(firstId)) << "the replaced default is freed";
    EXPECT_EQ(engine->textures[first].inUse, 0);
}

TEST_F(CubeMaps, SkyFacesKeepTheirOwnIndicesAndNeedOnlyTheTopFace) {
    // The order in which loadSkyFaces fills its result array. Its return value is the top face's
    // index, which is element 0.
    const char* const order[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};
    for (int face = 0; face < 6; ++face) {
        writeUniformImage(data, std::string("space") + order[face] + ".png", {uint8_t(face), 0, 0});
    }
    int first = firstFree();
    int faces[6] = {};
    EXPECT_EQ(loadSkyFaces(*engine, "space", faces), first);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(faces[face], first + face) << "an empty table gives consecutive entries";
        const TextureEntry& entry = engine->textures[faces[face]];
        EXPECT_EQ(std::string(entry.name), std::string("space") + order[face]);
        glBindTexture(GL_TEXTURE_2D, entry.id);
        GLint wrap = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    }
    // Loaded again, the faces are shared by name.
    int again[6] = {};
    EXPECT_EQ(loadSkyFaces(*engine, "space", again), first);
    // The same six indices come back, so a second load takes no further entries.
    EXPECT_TRUE(std::equal(faces, faces + 6, again));

    // Faces scattered over the table (one shared with an earlier load) and a missing face:
    // each keeps its own index, the missing one 0.
    writeUniformImage(data, "mixed_bottom.png", {7, 7, 7});
    // Loaded on its own first, so the bottom face already has an entry before the others get
    // theirs and the six indices cannot be one consecutive run.
    int bottom = loadTexture(*engine, "mixed_bottom", GL_CLAMP_TO_EDGE);
    for (int face = 0; face < 6; ++face) {
        // Face 1 is the bottom, already written above; face 3, "_right", is left out on purpose.
        if (face == 1 || face == 3) continue;
        writeUniformImage(data, std::string("mixed") + order[face] + ".png", {9, 9, 9});
    }
    int mixed[6] = {};
    int top = loadSkyFaces(*engine, "mixed", mixed);
    // The missing right face does not make the load fail, as the top face is present.
    EXPECT_NE(top, 0);
    EXPECT_EQ(mixed[0], top);
    EXPECT_EQ(mixed[1], bottom);
    EXPECT_EQ(mixed[3], 0);
    for (int face : {2, 4, 5}) EXPECT_STREQ(engine->textures[mixed[face]].name,
                                            (std::string("mixed") + order[face]).c_str());
    // Only a missing top face fails.
    int none[6] = {};
    EXPECT_EQ(loadSkyFaces(*engine, "nothing", none), 0);
}

TEST_F(CubeMaps, RenderTargetsAreSquareFittingTheSmallerSideOfTheView) {
    struct Case {
        int16_t width, height;
        bool cube;
        int size;
    };
    // The size is the largest power of two within the smaller side, but at least 64: 600 gives
    // 512, 1080 gives 1024 and 40 is raised to 64. The 600 x 800 row shows that the orientation of
    // the view does not matter.
    const Case cases[] = {
        {800, 600, false, 512}, {1920, 1080, false, 1024}, {800, 600, true, 512},
        {50, 40, false, 64},    {600, 800, true, 512},
    };
    // One entry for all cases, so each pass replaces the texture of the pass before it, switching
    // between 2D and cube as well.
    const int index = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.cube ? " cube" : " 2D"));
        // Has to be read before the call below, which overwrites the id.
        GLuint previous = engine->textures[index].id;
        engine->viewWidth = c.width;
        engine->viewHeight = c.height;
        // Set again for each case, because a successful creation switches anisotropic filtering
        // on, just as a successful cube map load does.
        setFiltering(6, false, true);
        ASSERT_TRUE(createRenderTexture(*engine, index, c.cube));
        expectFiltering(6, true, true);

        const TextureEntry& entry = engine->textures[index];
        EXPECT_EQ(entry.width, c.size);
        EXPECT_EQ(entry.height, c.size);
        EXPECT_EQ(entry.components, 3);
        EXPECT_EQ(entry.inUse, 1);
        EXPECT_EQ(std::string(entry.name), "BUF100");
        // GL may hand the freed name out again at once; otherwise it must be gone.
        if (previous && previous != entry.id) {
            EXPECT_FALSE(glIsTexture(previous));
        }

        // Filter settings belong to the cube map as a whole, but GL answers size queries only for
        // a single face. The last face in GL's order is asked here.
        GLenum binding = c.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        GLenum level = c.cube ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z : GL_TEXTURE_2D;
        glBindTexture(binding, entry.id);
        GLint width = 0, height = 0, minFilter = 0;
        glGetTexLevelParameteriv(level, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(level, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexParameteriv(binding, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(width, c.size);
        EXPECT_EQ(height, c.size);
        // Mode 6 is active, yet the target has plain linear filtering and so can be sampled
        // without mipmaps.
        EXPECT_EQ(minFilter, GL_LINEAR);
    }
    // The two indices just outside the table, one on each side, are refused and leave no GL error
    // behind.
    EXPECT_FALSE(createRenderTexture(*engine, -1, false));
    EXPECT_FALSE(createRenderTexture(*engine, kTextureCount, true));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CubeMaps, TextureSizesFitToTheNextPowerOfTwoWithinTheDriverLimit) {
    struct Case {
        int size, limit, expected;
        bool fits;
    };
    // Sizes round up to a power of two, at least 64: 300 gives 512, while 1 and -7 give 64. 4096
    // is the largest accepted; 4097 and 5000 are refused and left unchanged. 3000 would need 4096,
    // so a limit of 2048 cuts it to 2048 and reports false.
    const Case cases[] = {
        {300, 16384, 512, true},   {5000, 16384, 5000, false}, {64, 16384, 64, true},
        {1, 16384, 64, true},      {4096, 16384, 4096, true},  {4097, 16384, 4097, false},
        {3000, 2048, 2048, false}, {-7, 16384, 64, true},
    };
    for (const Case& c : cases) {
        // A copy, because the function writes the fitted size back into its argument.
        int size = c.size;
        EXPECT_EQ(fitTextureSizeTo(size, c.limit), c.fits) << c.size << " limit " << c.limit;
        EXPECT_EQ(size, c.expected) << c.size << " limit " << c.limit;
    }
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    // Rounding 300 up to 512 below is possible only if the driver allows textures that large.
    ASSERT_GE(limit, 512);
    int size = 300;
    EXPECT_TRUE(fitTextureSize(size));
    EXPECT_EQ(size, 512);
    size = 5000;
    EXPECT_FALSE(fitTextureSize(size));
    EXPECT_EQ(size, 5000);
}

TEST(PixelRearrangement, MirrorsWholePixelsAndFlipsWholeRows) {
    // 3 x 2 pixels; bottom row first.
    struct Case {
        // Both expected results start from `pixels`; neither builds on the other.
        int bytesPerPixel;
        std::vector<uint8_t> pixels, mirrored, flipped;
    };
    // Mirroring swaps pixels but keeps the byte order inside each one: the three-byte row 1 2 3, 4
    // 5 6, 7 8 9 becomes 7 8 9, 4 5 6, 1 2 3. The two-byte case comes back unmirrored, while
    // flipping moves whole rows and works for it too.
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, {4, 5, 6, 1, 2, 3}},
        {3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         {7, 8, 9, 4, 5, 6, 1, 2, 3, 17, 18, 19, 14, 15, 16, 11, 12, 13},
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
         {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4, 29, 30, 31, 32, 25, 26, 27, 28, 21, 22, 23, 24},
         {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = c.pixels;
        mirrorPixelRows(pixels.data(), 3, 2, c.bytesPerPixel);
        EXPECT_EQ(pixels, c.mirrored) << c.bytesPerPixel << " bytes: other layouts stay";
        // Starts afresh from the source, as the mirror call has changed the buffer in place.
        pixels = c.pixels;
        flipPixelRows(pixels.data(), 3, 2, c.bytesPerPixel);
        EXPECT_EQ(pixels, c.flipped) << c.bytesPerPixel << " bytes";
    }
}

}  // namespace
