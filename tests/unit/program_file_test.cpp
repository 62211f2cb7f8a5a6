// The CPU side of loading an ARB program: which file a name reads and which kind of program
// its text declares. (Handing the text to GL is tested under Xvfb.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "effects/programs.h"
#include "support/temp_folder.h"

namespace {

// The markers are searched in the text, case-sensitively, and may follow a comment. Finding the
// vertex marker decides even when the fragment one stands before it.
TEST(ProgramFile, TheKindComesFromTheTextBeforeItsFirstNul) {
    struct Case {
        std::string text;
        ProgramKind kind;
    };
    // The two texts with a NUL inside pass their length explicitly, because a string built from
    // the bare literal would end at that NUL.
    const Case cases[] = {
        {"!!ARBvp1.0\nEND\n", ProgramKind::Vertex},
        {"!!ARBfp1.0\nEND\n", ProgramKind::Fragment},
        {"# comment first\n!!ARBfp1.0\nEND\n", ProgramKind::Fragment},
        {"!!ARBfp1.0 # mentions !!ARBvp\n", ProgramKind::Vertex},  // the vertex marker wins
        {"!!ARBtp1.0\nEND\n", ProgramKind::None},
        {"!!arbvp1.0\n", ProgramKind::None},
        {"!!ARBv", ProgramKind::None},
        {"", ProgramKind::None},
        {std::string("PADDING\0!!ARBvp1.0\nEND\n", 24), ProgramKind::None},
        {std::string("!!ARBfp1.0\0!!ARBvp1.0", 21), ProgramKind::Fragment},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(programKindOf(c.text), c.kind) << c.text;
    }
}

TEST(ProgramFile, ReadsTheVertexFileFirstInAnyLetterCaseAndKeepsEveryByte) {
    TempFolder data("program_file");
    // Length 25 keeps the NUL and the 0xff byte; the read must return them unchanged.
    const std::string vertex("!!ARBvp1.0\n\0binary\xff tail\n", 25);
    data.write("both.vp", vertex);
    data.write("both.fp", "!!ARBfp1.0\nEND\n");
    // There is no vertex file of this name, so the lookup goes on to the fragment file and matches
    // it despite the capitals.
    data.write("SHOUT.FP", "!!ARBfp1.0\nEND\n");
    // An empty file is still Read; only a name without a regular file is Missing.
    data.write("empty.fp", "");
    std::filesystem::create_directory(data.file("folder.vp"));
    struct Case {
        const char* name;
        ProgramFileResult result;
        std::string text;
    };
    const Case cases[] = {
        {"both", ProgramFileResult::Read, vertex},
        {"shout", ProgramFileResult::Read, "!!ARBfp1.0\nEND\n"},
        {"empty", ProgramFileResult::Read, ""},
        {"folder", ProgramFileResult::Missing, ""},
        {"missing", ProgramFileResult::Missing, ""},
        {"../both", ProgramFileResult::Missing, ""},
        {"", ProgramFileResult::Missing, ""},
    };
    for (const Case& c : cases) {
        // The old contents show that a Missing result clears the text as well.
        std::string text = "left over";
        EXPECT_EQ(readProgramFile(data.path(), c.name, text), c.result) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

}  // namespace
