// velorin --model-info: the report format, the kinds by extension, and rejected files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model_fixtures.h"
#include "support/temp_folder.h"

namespace {

// Tests the --model-info command from outside: modelInfo runs the built program on one path, hands
// its text back through output and returns the result of the run. Files written by the tests have
// their whole report compared, the corpus file just two lines of it. Rejected files must give 1
// and a reason instead of a report.
int modelInfo(const std::string& path, std::string& output) {
    return runCommand(std::string(VELORIN_BINARY) + " --model-info '" + path + "'", output);
}

TEST(ModelInfo, ReportsGroupsMaterialsBoxAndTotalsOfAnObjFile) {
    TempFolder folder("info");
    // The second block numbers its vertices from 1 again, which makes it a group of its own.
    folder.write("two.obj",
                 "v -1.5 0 0\nv 2.7 0 0\nv 0 3.2 -4.9\nf 1 2 3\n"
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nf 1 2 3\nf 2 3 4\n");
    std::string output;
    EXPECT_EQ(modelInfo(folder.file("two.obj"), output), 0);
    // The box gives the lowest corner and then the highest, over both groups: -1.5 and -4.9 come
    // from the first, 5 5 5 from a vertex of the second. There are no vt lines, yet texcoords
    // equals vertices, because the reader fills in a zero pair per vertex.
    EXPECT_EQ(output,
              "group 0 \"\": 3 vertices, 3 texcoords, 1 materials\n"
              "  material 0: 1 faces, texture \"\"\n"
              "group 1 \"\": 4 vertices, 4 texcoords, 1 materials\n"
              "  material 0: 2 faces, texture \"\"\n"
              "box: -1.5 0 -4.9 5 5 5\n"
              "total: 2 groups, 7 vertices, 3 faces\n");
}

TEST(ModelInfo, ReportsTextureNamesOfACacheWithoutRewritingAnOldOne) {
    TempFolder folder("info");
    const std::string versionOne = fixtures::cacheBytes(fixtures::sampleCache(), false, 1);
    // The upper-case extension must select the cache reader too.
    folder.write("hall.GFX", versionOne);
    std::string output;
    EXPECT_EQ(modelInfo(folder.file("hall.GFX"), output), 0);
    EXPECT_EQ(output,
              "group 0 \"quad\": 4 vertices, 4 texcoords, 1 materials\n"
              "  material 0: 2 faces, texture \"stone\"\n"
              "group 1 \"tri\": 4 vertices, 4 texcoords, 1 materials\n"
              "  material 0: 1 faces, texture \"\"\n"
              "box: -2.5 0 -1.5 7 7 7\n"
              "total: 2 groups, 8 vertices, 3 faces\n");
    std::ifstream in(folder.file("hall.GFX"), std::ios::binary);
    std::stringstream after;
    after << in.rdbuf();
    // An upgrade would have changed at least the version byte, so equal contents show that the
    // command only read the file.
    EXPECT_EQ(after.str(), versionOne);
}

TEST(ModelInfo, ReadsA3dsFileOfTheCorpus) {
    std::string output;
    EXPECT_EQ(
        modelInfo(std::string(VELORIN_CORPUS_DIR) + "/3ds/cube_with_diffuse_texture.3DS", output),
        0);
    EXPECT_NE(output.find("  material 0: 12 faces, texture \"TEST\"\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("total: 1 groups, 32 vertices, 12 faces\n"), std::string::npos) << output;
}

TEST(ModelInfo, ExitsWithOneAndTheReasonWhenTheFileIsRejected) {
    TempFolder folder("info");
    folder.write("bad.gfx", fixtures::cacheBytes(fixtures::sampleCache(), false, 2, 1));
    folder.write("bad.3ds", "not a 3ds file");
    // The content is a valid OBJ line, so the extension alone decides the rejection.
    folder.write("model.txt", "v 0 0 0\n");
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.file("bad.gfx"), "status byte"},
        {folder.file("bad.3ds"), "main chunk"},
        {folder.file("missing.obj"), "cannot be opened"},
        {folder.file("model.txt"), "not a model file"},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(modelInfo(c.path, output), 1) << c.path;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        // The totals end a complete report, so they must not appear for a rejected file.
        EXPECT_EQ(output.find("total:"), std::string::npos) << output;
    }
}

}  // namespace
