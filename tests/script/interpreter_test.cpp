// The interpreter: float semantics, truth, evaluation order, the store rule, arrays, the
// defined results of the unsafe corners, requests, prints, time, random and sleep.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/stop_signal.h"
#include "script/script_program.h"
#include "script_test_support.h"

namespace {

// A script and the texts it must print, in order. Numbers are printed with six decimals, so a case
// that prints 7 expects "7.000000".
struct RunCase {
    const char* script;
    std::vector<std::string> printed;
};

// Parses and runs each script, comparing what it printed.
void expectPrints(const std::vector<RunCase>& cases) {
    // Each script gets its own capture, sink and program, because a program keeps its variables
    // between runs and a later case would otherwise start from the values of an earlier one.
    for (const RunCase& runCase : cases) {
        ReportCapture capture;
        RecordingSink sink;
        ScriptProgram program;
        // A script that fails to parse ends this helper and leaves the rest of the table untried,
        // while a wrong print below is only recorded and the next case still runs.
        ASSERT_EQ(program.parse(runCase.script), 0) << runCase.script;
        program.run(sink.sink());
        EXPECT_EQ(capture.printed(), runCase.printed) << runCase.script;
    }
}

// 16777216 is 2^24, above which neighbouring floats are 2 apart, so adding 1 rounds back to the
// same number. The remainder works on truncated operands and takes the sign of the left one: 7.9 %
// 2.9 is 7 % 2, which is 1, and -7 % 3 is -1.
TEST(Interpreter, ComputesWithThirtyTwoBitFloats) {
    expectPrints({
        {"print 7 / 2; print 2 - 5 * 3;", {"3.500000", "-13.000000"}},
        {"print 16777216 + 1;", {"16777216.000000"}},
        {"x = 0.1; print x * 3 == 0.3;", {"1.000000"}},  // equal in single precision, not in double
        {"x = 0.1; print x + x + x;", {"0.300000"}},
        {"print 1 / 0; print -1 / 0;", {"inf", "-inf"}},
        {"print -7 % 3; print 7 % -3; print 7.9 % 2.9;", {"-1.000000", "1.000000", "1.000000"}},
        {"print int(-2.7); print int(2.7);", {"-2.000000", "2.000000"}},
        // int() always gives an integer: no negative zero, and 0 for NaN.
        {"print int(0 - 0.5); print int(0 / 0); print int(-(0 / 0)); print int(3000000000);",
         {"0.000000", "0.000000", "0.000000", "3000000000.000000"}},
        {"print sqrt(16); print sin(0); print cos(0); print atan(1) * 4;",
         {"4.000000", "0.000000", "1.000000", "3.141593"}},
        {"print - - 3; print -(2 - 5);", {"3.000000", "3.000000"}},
        {"print 3 > 2; print 2 >= 3; print 2 <= 2; print 1 != 1; print 1 < 2; print 2 == 2;",
         {"1.000000", "0.000000", "1.000000", "0.000000", "1.000000", "1.000000"}},
    });
}

// A bare condition asks whether the value differs from zero, so 0.5 and NaN are true, but &&, ||
// and ! first cut their operands to integers, so 0.5 counts as 0 there. Both sides of && and ||
// are evaluated: with a = 0, `a && (a = 1)` is false and still leaves a at 1. Comparisons with NaN
// are false except !=, so a test may not be turned into a jump on the opposite comparison: n < 1
// and n >= 1 both fail, and the else branch has to run.
TEST(Interpreter, TestsConditionsAgainstZeroButLogicOnTruncatedValues) {
    expectPrints({
        {"if (0.5) print 1; if (0.5 && 1) print 2; if (!0.5) print 3;", {"1.000000", "3.000000"}},
        {"print 0.5 || 0.9; print 2 && -3; print !0;", {"0.000000", "1.000000", "1.000000"}},
        {"n = 0 / 0; if (n) print 1; print n == n; print n != n; print n < 1; print n >= 1;",
         {"1.000000", "0.000000", "1.000000", "0.000000", "0.000000"}},
        {"n = 0 / 0; while (n < 1) { print 9; n = 5; } if (n < 1) print 8; else print 7;",
         {"7.000000"}},
        {"a = 0; if (a && (a = 1)) print 1; print a;", {"1.000000"}},
        {"b = 1; if (b || (b = 5)) print b;", {"5.000000"}},
        {"if (1) print 1; else print 2; if (0) print 3; else print 4;", {"1.000000", "4.000000"}},
        {"if (1) if (0) print 1; else print 2;", {"2.000000"}},
        // Chains of comparisons joined by && or ||, tested without materialising 1 or 0.
        {"a = 1; b = 0; if (a > 0 && b > 0) print 1; else print 2; if (a > 0 || b > 0) print 3;"
         "if (b > 0 || a < 0) print 4; else print 5; if (1 < 2 && 2 < 3 && 3 < 4) print 6;"
         "if (1 > 2 || 2 > 3 || 3 < 4) print 7; if (1 < 2 && 2 > 3 && 3 < 4) print 8;",
         {"2.000000", "3.000000", "5.000000", "6.000000", "7.000000"}},
        {"x = 1; if (x < 2 && (x = 5) > 4) print x; y = 1; if (y > 2 || (y = 5) > 4) print y;",
         {"5.000000", "5.000000"}},
        {"x = 1; if ((x = 5) > 4 && x < 2) print 1; else print x;", {"5.000000"}},
        {"n = 0 / 0; if (n != n && n < 1) print 1; else print 2; if (n == n || n != n) print 3;",
         {"2.000000", "3.000000"}},
        {"i = 0; while (i < 3 && i != 7) i++; print i;", {"3.000000"}},
        {"i = 0; while (i < 3 || i == 10) { i++; if (i == 3) i = 10; } print i;", {"11.000000"}},
        {"i = 0; while (0 > 1 || i > 2) print 3; for (i = 0; i < 2 && i >= 0; i++) print i;",
         {"0.000000", "1.000000"}},
    });
}

// In the loop whose step is `s += i`, the body raises i first, so s gathers 1 + 2 + 3 = 6; with
// the step ahead of the body it would be 0 + 1 + 2 = 3. Assignment binds tighter than a
// comparison, so the last loop stores 1, 2 and 3 in i and stops at the 3.
TEST(Interpreter, RunsLoopsInTheirOrder) {
    expectPrints({
        {"i = 0; s = 0; while (i < 5) { s += i; i++; } print s; print i;",
         {"10.000000", "5.000000"}},
        {"s = 0; for (i = 0; i < 4; i++) s = s * 2 + 1; print s; print i;",
         {"15.000000", "4.000000"}},
        {"for (i = 10; i < 4; i++) print i; print i;", {"10.000000"}},
        {"while (0) print 1; print 2;", {"2.000000"}},
        {"s = 0; for (i = 0; i < 3; s += i) i++; print s;",
         {"6.000000"}},  // the step follows the body
        {"i = 0; while (i = i + 1 < 3) print i;", {"1.000000", "2.000000"}},  // (i = i + 1) < 3
    });
}

// Postfix ++ and -- yield the new value, as the prefix forms do: with x = 5, `y = x++` gives 6. An
// operand is read when its turn comes and keeps that value: with x = 1, `x + (x = 5)` is 1 + 5,
// and `x += (x = 5)` also adds to the old 1. In `x++ + x++` the operands are 2 and 3, which makes
// 5.
TEST(Interpreter, EvaluatesOperandsLeftToRightWithAssignmentsTakingEffectInOrder) {
    expectPrints({
        {"x = 5; y = x++; print x; print y;", {"6.000000", "6.000000"}},
        {"x = 5; y = x--; print y; y = --x; print y;", {"4.000000", "3.000000"}},
        {"x = 1 == 1; print x;", {"1.000000"}},
        {"x = 2; y = x == 3; print x; print y;", {"2.000000", "2.000000"}},  // (y = x) == 3
        {"x = 1; y = x + (x = 5); print y;", {"6.000000"}},
        {"x = 1; x += (x = 5); print x;", {"6.000000"}},
        {"x = 1; y = x++ + x++; print y; print x;", {"5.000000", "3.000000"}},
        {"x = 1; x = (x = 3) + x; print x;", {"6.000000"}},
        {"x = 3; y = x - (x = 1) * 10; print y;", {"-7.000000"}},
        {"a = b = c = 4; print a + b + c;", {"12.000000"}},
        {"x = 10; x -= 3; print x; x *= 2; print x; x /= 4; print x; x %= 2; print x;",
         {"7.000000", "14.000000", "3.500000", "1.000000"}},
        {"x = -7.5; x %= 2; print x;", {"-1.000000"}},
        {"function f(a, b) { } f(x = 3, y = x + 1); print x; print y;", {"3.000000", "4.000000"}},
    });
}

// In `a[x] = x + (x = 2)` with x = 1, the value 3 is ready before the index is read, so it lands
// in a[2]. In the summing loop i++ yields 1 to 4, so the sum is 1 + 4 + 9 plus a read one past the
// end, which gives 0: 14 in all.
TEST(Interpreter, StoresIntoArraysEvaluatingTheIndexAgain) {
    expectPrints({
        {"array a[3]; a[0] = 1; a[1] = 2; a[2] = a[0] + a[1]; print a[2];", {"3.000000"}},
        {"array a[3]; a[1.9] = 4; print a[1]; print a[1.2];", {"4.000000", "4.000000"}},
        // The value first, then the index: i++ runs after 7 and names element 1.
        {"array a[5]; i = 0; a[i++] = 7; print i; print a[1]; print a[0];",
         {"1.000000", "7.000000", "0.000000"}},
        // The index is evaluated twice: read a[1] (i++ yields 1), then store into a[2].
        {"array a[5]; a[0] = 1; a[1] = 10; i = 0; a[i++] += 5; print i; print a[0]; print a[1]; "
         "print a[2];",
         {"2.000000", "1.000000", "10.000000", "15.000000"}},
        {"array a[3]; j = 0; a[j++]++; print j; print a[1]; print a[2];",
         {"2.000000", "0.000000", "1.000000"}},
        {"array a[3]; a[2] = 9; y = a[2]--; print y; print a[2];", {"8.000000", "8.000000"}},
        {"array a[3]; x = 1; a[x] = x + (x = 2); print a[2]; print a[1];",
         {"3.000000", "0.000000"}},
        {"array a[4]; for (i = 0; i < 4; i++) a[i] = i * i; s = 0; i = 0; while (i < 4) s += "
         "a[i++]; print s;",
         {"14.000000"}},
        // An index on a plain variable is ignored and not evaluated.
        {"x = 3; i = 0; print x[i++]; x[i++] = 4; print x; print i;",
         {"3.000000", "4.000000", "0.000000"}},
    });
}

// A store outside the array is dropped and a read there gives 0; neither is moved to the nearest
// element, as the unchanged a[0] and a[2] show. A NaN index counts as outside, not as 0, although
// the remainder operator reads NaN as 0. An array named without an index reads as 0 and ignores
// stores, and an array of no elements has no valid index at all.
TEST(Interpreter, KeepsOutOfRangeArrayAccessInsideTheArray) {
    expectPrints({
        {"array a[3]; a[0] = 1; a[2] = 2; a[3] = 9; a[-1] = 9; a[100000000] = 9; a[1000000 * "
         "1000000] = 9;"
         "print a[3]; print a[-1]; print a[100000000]; print a[1000000 * 1000000]; print a[0]; "
         "print a[1]; print a[2];",
         {"0.000000", "0.000000", "0.000000", "0.000000", "1.000000", "0.000000", "2.000000"}},
        {"array a[2]; a[0] = 5; n = 0 / 0; a[n] = 7; print a[n]; print a[0];",
         {"0.000000", "5.000000"}},
        {"array a[2]; a[0] = 5; print a; a = 3; print a; a += 2; print a; a++; print a[0];",
         {"0.000000", "0.000000", "0.000000", "5.000000"}},
        {"array e[0]; e[0] = 1; print e[0];", {"0.000000"}},
    });
}

// The right operand is truncated before it is tested, so 5 % 0.5 is also a remainder by zero.
// -2147483648 % -1 has its own case because the quotient does not fit an int, which is undefined
// in C++. For random(3, 2) the number of choices would be 2 - 3 + 1 = 0, so the lower bound is
// returned without a division by that count.
TEST(Interpreter, GivesRemaindersByZeroADefinedResult) {
    expectPrints({
        {"print 5 % 0; print 5 % 0.5; print -2147483648 % -1;",
         {"0.000000", "0.000000", "0.000000"}},
        {"x = 5; x %= 0; print x;", {"0.000000"}},
        {"print random(3, 2); print random(-4, -5);", {"3.000000", "-4.000000"}},
        // Integer arithmetic saturates what an int cannot hold (2147483647 % 7 is 1) and
        // reads NaN as 0.
        {"print 100000000000000000000 % 7; print -100000000000000000000 % 7; print (0/0) % 7;",
         {"1.000000", "-2.000000", "0.000000"}},
    });
}

// The full report is checked here, caption and prefix included; the other tests compare just the
// part after "script print: ". A number and a quoted text differ only in that part.
TEST(Interpreter, PrintsValuesAndQuotedNamesUnderTheEngineCaption) {
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("print 2.5; print \"hello\";"), 0);
    program.run(sink.sink());
    std::vector<CapturedReport> reports = capture.all();
    // Stops the test before the indexing below if a print is missing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].caption, "Velorin Engine 2.02");
    EXPECT_EQ(reports[0].text, "script print: 2.500000");
    EXPECT_EQ(reports[1].caption, "Velorin Engine 2.02");
    EXPECT_EQ(reports[1].text, "script print: hello");
}

// One script that sends exactly one request, with what the sink must receive.
struct RequestCase {
    const char* script;
    // The number expected in the slot's state: 0 to 16 for the engine statements, by their
    // keyword, and 50 to 53 for load, delete, new and status.
    uint8_t kind;
    const char* name;
    // The values of a0 to a4. A number after the keyword takes a0 and moves the arguments up by
    // one: `object 1 position (1, 2, 3)` sends 1, 1, 2, 3, 0, while `skybox size (1, 2, 3)` has no
    // number and sends 1, 2, 3, 0, 0.
    float a[5];
    // True for the four expressions, whose answer the script goes on to use; the statements are
    // sent without waiting.
    bool wait;
};

// Arguments left out are sent as 0 in statements, but as -1 for the optional numbers of load,
// delete and new, so that the receiver can tell "none given" from 0. `new cLight(5)` therefore
// sends 5 and -1, and `new cLight` sends -1 twice.
TEST(Interpreter, SendsEngineStatementsAndExpressionsAsRequests) {
    const RequestCase cases[] = {
        {"object 1 position (1, 2, 3);", 1, "position", {1, 1, 2, 3, 0}, false},
        {"object 2 position;", 1, "position", {2, 0, 0, 0, 0}, false},
        {"object 1 rotation (1, 2, 3, 4);", 1, "rotation", {1, 1, 2, 3, 4}, false},
        {"texgfx 0 shift (1, 2);", 2, "shift", {0, 1, 2, 0, 0}, false},
        {"water 3 wave (1, 2, 3);", 3, "wave", {3, 1, 2, 3, 0}, false},
        {"particle 4 total 9;", 4, "total", {4, 9, 0, 0, 0}, false},
        {"flare 5 size 2;", 5, "size", {5, 2, 0, 0, 0}, false},
        {"light 6 position (1, 2, 3);", 6, "position", {6, 1, 2, 3, 0}, false},
        {"skybox size (1, 2, 3);", 7, "size", {1, 2, 3, 0, 0}, false},
        {"skybox (\"sky\");", 7, "sky", {0, 0, 0, 0, 0}, false},
        {"framer 8 addkey (1, 2, 3, 4);", 8, "addkey", {8, 1, 2, 3, 4}, false},
        {"deform 9 speed 1;", 9, "speed", {9, 1, 0, 0, 0}, false},
        {"radio calc (1, 2);", 10, "calc", {1, 2, 0, 0, 0}, false},
        {"bloom 0 active 1;", 11, "active", {0, 1, 0, 0, 0}, false},
        {"blur 0 active;", 12, "active", {0, 0, 0, 0, 0}, false},
        {"shadow 13 color (1, 2, 3, 4);", 13, "color", {13, 1, 2, 3, 4}, false},
        {"csg 14 opmode 2;", 14, "opmode", {14, 2, 0, 0, 0}, false},
        {"fluide 15 speed 3;", 15, "speed", {15, 3, 0, 0, 0}, false},
        {"glow 0 color (1, 2, 3);", 16, "color", {0, 1, 2, 3, 0}, false},
        {"scene draw (1, 2, 3, 4, 5);", 0, "draw", {1, 2, 3, 4, 5}, false},
        {"scene start;", 0, "start", {0, 0, 0, 0, 0}, false},
        {"n = load(\"model\");", 50, "model", {-1, 0, 0, 0, 0}, true},
        {"n = load(\"model\", 4);", 50, "model", {4, 0, 0, 0, 0}, true},
        {"n = delete cObject;", 51, "cObject", {-1, 0, 0, 0, 0}, true},
        {"n = delete cObject(3);", 51, "cObject", {3, 0, 0, 0, 0}, true},
        {"n = new cLight;", 52, "cLight", {-1, -1, 0, 0, 0}, true},
        {"n = new cLight(5);", 52, "cLight", {5, -1, 0, 0, 0}, true},
        {"n = new cLight(5, 6);", 52, "cLight", {5, 6, 0, 0, 0}, true},
        {"n = status cObjPX(3);", 53, "cObjPX", {3, 0, 0, 0, 0}, true},
        // Names are cut to the 22 characters the request holds.
        {"scene abcdefghijklmnopqrstuvwxyz;", 0, "abcdefghijklmnopqrstuv", {0, 0, 0, 0, 0}, false},
    };
    for (const RequestCase& requestCase : cases) {
        ReportCapture capture;
        RecordingSink sink;
        ScriptProgram program;
        ASSERT_EQ(program.parse(requestCase.script), 0) << requestCase.script;
        program.run(sink.sink());
        // One request and no more; this also guards the access to the first element below.
        ASSERT_EQ(sink.requests.size(), 1u) << requestCase.script;
        const CommandSlot& slot = sink.requests[0].slot;
        EXPECT_EQ(slot.state, requestCase.kind) << requestCase.script;
        EXPECT_STREQ(slot.name, requestCase.name) << requestCase.script;
        // A name that fills the slot must still leave room for its terminator, since the name is
        // read as a C string. The case with the 26 letters is the one that puts this to the test.
        EXPECT_EQ(slot.name[kCommandNameSize - 1], '\0') << requestCase.script;
        // Gathered into an array so that a mismatch can be reported with the index of its
        // argument.
        const float sent[5] = {slot.a0, slot.a1, slot.a2, slot.a3, slot.a4};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sent[i], requestCase.a[i]) << requestCase.script << " a" << i;
        EXPECT_EQ(sink.requests[0].wait, requestCase.wait) << requestCase.script;
    }
}

// The answer stands in for the value of the expression and takes part in the arithmetic around it:
// 7 + 1 is 8 and 7 * 2 is 14.
TEST(Interpreter, UsesTheAnswerOfWaitingRequestsAndZeroForStatements) {
    ReportCapture capture;
    RecordingSink sink;
    sink.answer = 7;
    ScriptProgram program;
    ASSERT_EQ(program.parse("n = load(\"a\") + 1; print n; print status cObjPX(0) * 2;"), 0);
    program.run(sink.sink());
    EXPECT_EQ(capture.printed(), (std::vector<std::string>{"8.000000", "14.000000"}));
}

// The object number is evaluated before the list: it takes i as 1, then i++ yields 2, the plain i
// is still 2, and the last argument stores 9. Each argument keeps the value it had at its turn, so
// the late assignment must not show in a0 or a2, although the print after the request sees it.
TEST(Interpreter, EvaluatesRequestArgumentsInSourceOrderBeforeSending) {
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("i = 1; object i position (i++, i, i = 9); print i;"), 0);
    program.run(sink.sink());
    ASSERT_EQ(sink.requests.size(), 1u);
    const CommandSlot& slot = sink.requests[0].slot;
    EXPECT_EQ(slot.a0, 1);
    EXPECT_EQ(slot.a1, 2);
    EXPECT_EQ(slot.a2, 2);
    EXPECT_EQ(slot.a3, 9);
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"9.000000"});
}

// Each request carries the line of its keyword, so that the render thread can name the line
// of a command it does not recognise: statements spread over lines, requests nested in a
// statement or in each other, and requests inside loops.
TEST(Interpreter, SendsEachRequestWithTheLineOfItsKeyword) {
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("x = 1;\n"                              // 1
                            "scene\n"                               // 2
                            "  color (1,\n"                         // 3
                            "   0, 0);\n"                           // 4
                            "object new cObject(\n"                 // 5
                            "  load(\"a\")) position (1, 2, 3);\n"  // 6
                            "i = 0; while (i < 2) {\n"              // 7
                            "  light i bogus (1); i = i + 1; }\n"   // 8
                            "n = status cObjPX(\n"                  // 9
                            "  delete cObject(2));\n"),             // 10
              0);
    program.run(sink.sink());
    std::vector<std::pair<std::string, int32_t>> lines;
    for (const RecordedRequest& request : sink.requests) {
        lines.push_back({request.slot.name, request.line});
    }
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int32_t>>{{"color", 2},
                                                                   {"a", 6},
                                                                   {"cObject", 5},
                                                                   {"position", 5},
                                                                   {"bogus", 8},
                                                                   {"bogus", 8},
                                                                   {"cObject", 10},
                                                                   {"cObjPX", 9}}));
}

// A tick that never moves, so that tests can name the printed time and repeat the random sequence.
// 123456 is below 2^24 and therefore exact as a float.
uint32_t fixedTick() {
    return 123456;
}
// Where recordSleep writes. The clock hooks are plain function pointers and cannot carry a
// context, so the running test lends its vector through this global.
std::vector<uint32_t>* sleeps = nullptr;
// Notes the duration and returns at once, so the test does not really sleep. sleeps must point to
// a vector whenever a script sleeps through this hook.
void recordSleep(uint32_t milliseconds) {
    sleeps->push_back(milliseconds);
}

// The duration is cut to whole milliseconds, so 2.9 sleeps 2. -5 makes no call at all, whereas 0
// still does: five sleep statements leave four entries.
TEST(Interpreter, ReadsTimeFromTheTickAndSleepsOnlyForNonNegativeDurations) {
    std::vector<uint32_t> recorded;
    sleeps = &recorded;
    platform::setClockForTesting(&fixedTick, &recordSleep);
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("print time; sleep 20; sleep -5; sleep 2.9; sleep 0 / 0; sleep 0;"), 0);
    program.run(sink.sink());
    // The hooks are replaced before sleeps is cleared, because recordSleep writes through that
    // pointer without checking it.
    platform::setClockForTesting(nullptr, nullptr);
    sleeps = nullptr;
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"123456.000000"});
    EXPECT_EQ(recorded, (std::vector<uint32_t>{20, 2, 0, 0}));  // NaN sleeps 0 ms
}

// The script runs on this test's own thread, so seeding the same generator again with the same
// tick replays the numbers the script drew.
TEST(Interpreter, DrawsRandomNumbersFromTheThreadGeneratorSeededWithTheTick) {
    platform::setClockForTesting(&fixedTick, nullptr);
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("print random; print random(10, 20); print rnd;"), 0);
    program.run(sink.sink());
    platform::setClockForTesting(nullptr, nullptr);

    // Back to the start of the sequence. The three draws below must follow the script's order, and
    // each is a statement of its own because C++ leaves the order of function arguments open.
    platform::seedRandom(fixedTick());
    char expected[3][32];
    // Plain `random` and `rnd` divide the draw by 32767 in single precision, as the script
    // computes; the cast to double is only for the %f format.
    std::snprintf(expected[0], 32, "%f", static_cast<double>(platform::nextRandom() / 32767.0f));
    // Both bounds can be drawn: 20 - 10 + 1 = 11 values, so the remainder 0 to 10 is added to 10.
    std::snprintf(expected[1], 32, "%f", static_cast<double>(10 + platform::nextRandom() % 11));
    std::snprintf(expected[2], 32, "%f", static_cast<double>(platform::nextRandom() / 32767.0f));
    EXPECT_EQ(capture.printed(), (std::vector<std::string>{expected[0], expected[1], expected[2]}));
}

TEST(Interpreter, KeepsRandomNumbersWithinTheirBounds) {
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    // bad counts draws outside the bounds or with a fraction, and seen marks 3, 4 and 5, so a sum
    // of 3 means that each came up, both ends included. low and high start at the opposite ends so
    // that draws can move them. With 3000 evenly spread draws, the chance that none falls below
    // 0.01 is 0.99^3000, less than one in a trillion.
    ASSERT_EQ(
        program.parse(
            "array seen[3]; low = 1; high = 0; bad = 0;"
            "for (i = 0; i < 3000; i++) {"
            "  r = random(3, 5); if (r < 3 || r > 5 || r != int(r)) bad++; else seen[r - 3] = 1;"
            "  u = random; if (u < low) low = u; if (u > high) high = u; if (u < 0 || u > 1) bad++;"
            "}"
            "print bad; print seen[0] + seen[1] + seen[2]; print low < 0.01; print high > 0.99;"),
        0);
    program.run(sink.sink());
    EXPECT_EQ(capture.printed(),
              (std::vector<std::string>{"0.000000", "3.000000", "1.000000", "1.000000"}));
}

// A variable that was never set starts at 0. The second run does not parse again and goes on from
// the value the first one left, so n++ gives 1 and then 2.
TEST(Interpreter, KeepsSymbolValuesBetweenRunsAndSkipsScriptsWithErrors) {
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse("n++; print n;"), 0);
    program.run(sink.sink());
    program.run(sink.sink());
    EXPECT_EQ(capture.printed(), (std::vector<std::string>{"1.000000", "2.000000"}));

    // The statement before the mistake is valid, yet it must not run either: one error disables
    // the whole script, and the number of prints stays at 2.
    ScriptProgram broken;
    ASSERT_EQ(broken.parse("print 1; x = ;"), 1);
    broken.run(sink.sink());
    EXPECT_EQ(capture.printed().size(), 2u);
}

// The process is not ended from the script thread: the run ends through the render thread's
// shut-down, after the requests made before `exit`, and the script goes no further.
TEST(Interpreter, ExitAsksToEndTheRunAfterItsRequestsAndEndsTheScript) {
    ScriptProgram program;
    // The endless loop is there to be missed: if the script went past exit, the run would not
    // return.
    ASSERT_EQ(program.parse("object 1 active 1; exit; while (1) ;"), 0);
    RecordingSink sink;
    program.run(sink.sink());
    ASSERT_EQ(sink.requests.size(), 1u);
    // The end of the run was asked for after one request, which places it behind the object
    // statement in the sink's order.
    EXPECT_EQ(sink.endOfRunAfter, 1);
}

TEST(Interpreter, RunsTheDeepestExpressionTheParserAccepts) {
    std::string script = "x = ";
    // The number of signs is even, so they cancel out and leave 2. The space after each keeps two
    // of them from being read as the decrement operator.
    for (int i = 0; i < 9990; ++i) script += "- ";
    script += "2; print x;";
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    ASSERT_EQ(program.parse(script), 0);
    program.run(sink.sink());
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"2.000000"});
}

// A return inside a loop leaves the whole function: first(20) stops at i = 5, as 25 is the first
// square to reach 20, while first(200) runs out at 81 and returns -1. In g(1, 2, 1) the inner call
// swaps a and b and gives 2 * 10 + 1 = 21; if a were bound before the second argument was read,
// both would be 2 and the result 22.
TEST(Interpreter, RunsFunctionBodiesWithTheirParametersAndReturnValues) {
    expectPrints({
        {"function show(o) { print o; } show(3); show(4);", {"3.000000", "4.000000"}},
        {"function sq(x) { return x * x; } print sq(3) + 1; y = sq(sq(2)); print y;",
         {"10.000000", "16.000000"}},
        // Without a return (or before reaching one) a call gives 0; a return ends the body.
        {"function f(a) { a = 5; } print f(1) + 1;", {"1.000000"}},
        {"function f() { return 1; print 9; } print f();", {"1.000000"}},
        {"function first(n) { for (i = 0; i < 10; i++) if (i * i >= n) return i; return -1; }"
         " print first(20); print first(200);",
         {"5.000000", "-1.000000"}},
        // A function's names are its own, start at 0 in each call and leave the top level's
        // alone.
        {"x = 7; function f(a) { print x; x = a; return x; } print f(2); print f(3); print x;",
         {"0.000000", "2.000000", "0.000000", "3.000000", "7.000000"}},
        // Every argument is read before a parameter is bound.
        {"function d(a, b) { return a - b; } function s(a, b) { return d(b, a); } print s(1, 5);",
         {"4.000000"}},
        {"function g(a, b, n) { if (n == 0) return a * 10 + b; return g(b, a, n - 1); }"
         " print g(1, 2, 1);",
         {"21.000000"}},
        // Functions defined before call one another; calls sit in any expression.
        {"function sq(x) { return x * x; } function sum(a, b) { return sq(a) + sq(b); }"
         " if (sum(3, 4) == 25) print sum(1, 1) * 2;",
         {"4.000000"}},
        // A value read before a call that changes it is the old one.
        {"function bump() { n = 1; } x = 2; y = x + bump(); print y;", {"2.000000"}},
        // A top-level return does nothing, as before.
        {"return 5; print 1;", {"1.000000"}},
    });
}

// Each call needs its own variables as well as its own parameters: in f(3) the inner calls set
// their k to 2, 1 and 0, and the outer k must still be 3 afterwards. With shared storage it would
// come back as 0.
TEST(Interpreter, GivesEachRecursiveCallValuesOfItsOwn) {
    expectPrints({
        {"function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); } print fact(5);",
         {"120.000000"}},
        // Partial results held in scratch cells across both calls.
        {"function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } print fib(15);",
         {"610.000000"}},
        {"function f(n) { k = n; if (n > 0) f(n - 1); return k; } print f(3);", {"3.000000"}},
        {"function even(n) { if (n == 0) return 1; return 1 - even(n - 1); } print even(7);",
         {"0.000000"}},
    });
}

TEST(Interpreter, SendsTheRequestsOfAFunctionBodyWithItsArguments) {
    ReportCapture capture;
    RecordingSink sink;
    sink.answer = 6;
    ScriptProgram program;
    ASSERT_EQ(program.parse("function show(o) {\n"
                            "  object o active (1);\n"
                            "  return status cObjPX (o);\n"
                            "}\n"
                            "q = 4;\n"
                            "x = show(q) + show(q + 1);\n"
                            "print x;\n"),
              0);
    program.run(sink.sink());
    ASSERT_EQ(sink.requests.size(), 4u);
    EXPECT_EQ(sink.requests[0].slot.a0, 4);
    EXPECT_EQ(sink.requests[0].line, 2);
    EXPECT_EQ(sink.requests[1].slot.state, 53);
    EXPECT_EQ(sink.requests[2].slot.a0, 5);
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"12.000000"});
}

// A recursion that never ends stops the script with a message naming the call, instead of
// exhausting the stack or the memory; under --watch it does not ask the program to quit.
TEST(Interpreter, StopsARecursionWithoutEndWithAScriptError) {
    for (bool quit : {true, false}) {
        ReportCapture capture;
        RecordingSink sink;
        // Clears a quit request that an earlier test or turn may have left, so that the check at
        // the end sees only what this run asked for.
        platform::takeQuitRequest();
        ScriptProgram program;
        ASSERT_EQ(
            program.parse("function f(n) {\n  return f(n + 1) + 1;\n}\nf(0);\nprint 1;", quit), 0);
        program.run(sink.sink());
        ASSERT_EQ(capture.all().size(), 1u);
        EXPECT_EQ(capture.all()[0].text,
                  "script error\nline 2: more than 10000 calls open at once, at a call of 'f': "
                  "does a function call itself without end?");
        EXPECT_TRUE(capture.printed().empty());
        EXPECT_EQ(platform::takeQuitRequest(), quit);
    }
}

// The script thread's stack is 64,000 bytes; a long script must fit in it.
struct ThreadRun {
    // The program and the sink belong to the test. The thread works on them until it sets done,
    // and the test reads the sink only after that.
    ScriptProgram* program;
    RecordingSink* sink;
    std::mutex mutex;
    std::condition_variable finished;
    // Guarded by the mutex. It lets the waiting test tell a real finish from a spurious wake-up,
    // and a thread that finishes before the wait begins is still noticed.
    bool done = false;
};

void runOnScriptThread(void* raw) {
    auto* run = static_cast<ThreadRun*>(raw);
    run->program->run(run->sink->sink());
    // Taken only after the run, so the lock is not held while the script works. The notification
    // is sent under it, so the waiting test cannot go on and destroy the condition variable before
    // notify_one has been called.
    std::lock_guard<std::mutex> lock(run->mutex);
    run->done = true;
    run->finished.notify_one();
}

TEST(Interpreter, RunsAHundredThousandStatementsOnTheScriptThreadsStack) {
    std::string script = "x = 0;\n{ { {\n";
    // Every thousandth statement is a request, which gives 100 requests and 99,900 additions; the
    // final x counts the additions alone.
    for (int i = 0; i < 100000; ++i)
        script += i % 1000 == 0 ? "object x position (x, 1);\n" : "x = x + 1;\n";
    script += "} } }\nprint x;\n";
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    // Parsing happens on the test's own stack; only the run has to fit the small one.
    ASSERT_EQ(program.parse(script), 0);

    // Built in place, since a mutex and a condition variable can be neither copied nor moved; the
    // thread receives the address of this very object.
    ThreadRun run{&program, &sink, {}, {}, false};
    ASSERT_TRUE(platform::startThread(&runOnScriptThread, &run, 64000));
    std::unique_lock<std::mutex> lock(run.mutex);
    // The wait gives up the lock until done is set, and taking it again makes what the thread
    // wrote visible to the checks below. A run that takes longer than 30 seconds counts as a
    // failure.
    ASSERT_TRUE(run.finished.wait_for(lock, std::chrono::seconds(30), [&] { return run.done; }));
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"99900.000000"});
    ASSERT_EQ(sink.requests.size(), 100u);
    EXPECT_EQ(sink.requests[99].slot.a0, 98901);  // 99,000 statements, 99 of them requests
}

// A stopped script (a replaced scene's) ends at its next call, as at a loop turn: a call tree
// of 2^60 calls without a loop or a request still lets its thread go.
TEST(Interpreter, AStoppedScriptEndsAtItsNextCall) {
    ReportCapture capture;
    platform::StopSignal stop;
    // Raised before the run, so the script is already stopped when it reaches its first call.
    stop.raise();
    RecordingSink recording;
    // Built by hand because the sink needs the stop signal as well. The lambda captures nothing
    // and reaches the recording through the context pointer, passing each request on unchanged.
    CommandSink sink(
        [](void* context, const CommandSlot& request, bool wait, int32_t line) {
            return static_cast<RecordingSink*>(context)->sink().submit(request, wait, line);
        },
        &recording, &stop);
    ScriptProgram program;
    // At most 61 of these calls are open at once, far below the limit of 10000, so it is the stop
    // signal that has to end the tree and not the recursion error.
    ASSERT_EQ(program.parse("function f(n) { if (n > 0) { f(n - 1); f(n - 1); } }\n"
                            "f(60);\nprint 1;\n"),
              0);
    program.run(sink);
    EXPECT_TRUE(capture.printed().empty());
}

// Calls keep their frames off the C++ stack: a recursion 9000 calls deep runs on the script
// thread's.
TEST(Interpreter, RunsDeepRecursionOnTheScriptThreadsStack) {
    ReportCapture capture;
    RecordingSink sink;
    ScriptProgram program;
    // The calls for 9000 down to 0 are all open together, 9001 of them, which stays under the
    // limit of 10000. Each level but the last has an addition waiting for the inner result, so the
    // printed 9000 shows that none of these pending values was lost.
    ASSERT_EQ(program.parse("function down(n) { if (n == 0) return 0; return 1 + down(n - 1); }\n"
                            "print down(9000);\n"),
              0);
    ThreadRun run{&program, &sink, {}, {}, false};
    ASSERT_TRUE(platform::startThread(&runOnScriptThread, &run, 64000));
    std::unique_lock<std::mutex> lock(run.mutex);
    ASSERT_TRUE(run.finished.wait_for(lock, std::chrono::seconds(30), [&] { return run.done; }));
    EXPECT_EQ(capture.printed(), std::vector<std::string>{"9000.000000"});
}

}  // namespace
