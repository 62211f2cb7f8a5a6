// The parser: trees of the tricky grammar, engine statement forms, symbols and scopes, the
// call check, syntax errors with recovery, and the parse stack limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "script/script_program.h"
#include "script_test_support.h"

namespace {

// Feeds short scripts to ScriptProgram::parse and compares its return value, the number of
// problems reported, with what was captured, the statement tree as text, or the symbol table. A
// ReportCapture is created ahead of the parse so that the reports land in it. Valid scripts go
// through expectTrees, while tests of wrong ones turn the captured reports into strings with
// reportTexts. The quit request lives outside the program object and outlasts it, so a test that
// checks it first takes whatever is pending, then parses, then takes it again.
struct TreeCase {
    const char* script;
    // Expected text of the top-level statements, joined by "; ". Definitions and array
    // declarations appear in it as Empty, so they still need a place in the list.
    const char* statements;
};

// The script is streamed into both checks because the cases share one loop: without it a failure
// would not tell which entry broke. A nonzero parse result does not stop the loop, so the tree
// text is compared as well and later cases still run.
void expectTrees(const std::vector<TreeCase>& cases) {
    for (const TreeCase& treeCase : cases) {
        // A new capture and program per case keep symbols and reports of one script from reaching
        // the next.
        ReportCapture capture;
        ScriptProgram program;
        EXPECT_EQ(program.parse(treeCase.script), 0) << treeCase.script;
        EXPECT_EQ(statementsText(program), treeCase.statements) << treeCase.script;
    }
}

// Caption and text are joined by "|" in capture order, so one string comparison also tells syntax
// errors (caption "Test") from the call check, which uses another caption and layout.
std::vector<std::string> reportTexts(const ReportCapture& capture) {
    std::vector<std::string> texts;
    for (const CapturedReport& report : capture.all())
        texts.push_back(report.caption + "|" + report.text);
    return texts;
}

// The precedence differs from C in two ways that scripts may rely on. Assignment binds tighter
// than comparison, so `x = 1 == 1` stores 1 in x and then compares. `&&` and `||` share one level
// and group from the left, so `a || b && c` becomes And(Or(a, b), c), where C would give Or(a,
// And(b, c)). Prefix and postfix `++` yield the same Inc node, and unary plus leaves no node.
TEST(Parser, LayersOperatorsWithAssignmentInsideComparison) {
    expectTrees({
        {"x = 1 == 1;", "ExprStmt(Eq(Assign(LValue:x, 1), 1))"},
        {"a == b = 3;", "ExprStmt(Eq(a, Assign(LValue:b, 3)))"},
        {"a && b || c && d;", "ExprStmt(And(Or(And(a, b), c), d))"},
        {"a || b && c;", "ExprStmt(And(Or(a, b), c))"},
        {"a < b > c != d;", "ExprStmt(Ne(Gt(Lt(a, b), c), d))"},
        {"a + b * c - d % e / f;", "ExprStmt(Sub(Add(a, Mul(b, c)), Div(Mod(d, e), f)))"},
        {"-a * b;", "ExprStmt(Mul(Neg(a), b))"},
        {"- - 3;", "ExprStmt(Neg(Neg(3)))"},
        {"+a;", "ExprStmt(a)"},
        {"!a + 1;", "ExprStmt(Add(Not(a), 1))"},
        {"x = (a + b) * c;", "ExprStmt(Assign(LValue:x, Mul(Add(a, b), c)))"},
        {"x = y += 2;", "ExprStmt(Assign(LValue:x, AddAssign(LValue:y, 2)))"},
        {"x -= 1; x *= 2; x /= 3; x %= 4;",
         "ExprStmt(SubAssign(LValue:x, 1)); ExprStmt(MulAssign(LValue:x, 2)); "
         "ExprStmt(DivAssign(LValue:x, 3)); ExprStmt(ModAssign(LValue:x, 4))"},
        {"x++; ++x; x--; --a[i];",
         "ExprStmt(Inc(LValue:x)); ExprStmt(Inc(LValue:x)); ExprStmt(Dec(LValue:x)); "
         "ExprStmt(Dec(LValue:a(i)))"},
        {"a[i + 1] = b[2];", "ExprStmt(Assign(LValue:a(Add(i, 1)), Var:b(2)))"},
        {"int(a); sin(1); cos(1); tan(1); asin(1); acos(1); atan(1); sqrt(1);",
         "ExprStmt(Int(a)); ExprStmt(Sin(1)); ExprStmt(Cos(1)); ExprStmt(Tan(1)); "
         "ExprStmt(Asin(1)); "
         "ExprStmt(Acos(1)); ExprStmt(Atan(1)); ExprStmt(Sqrt(1))"},
        {"x = random; y = rnd(1, 6); t = time;",
         "ExprStmt(Assign(LValue:x, Random)); ExprStmt(Assign(LValue:y, Random(1, 6))); "
         "ExprStmt(Assign(LValue:t, Time))"},
        {"n = load(\"model\"); n = load(\"model\", 2);",
         "ExprStmt(Assign(LValue:n, Load:model)); ExprStmt(Assign(LValue:n, Load:model(2)))"},
        {"b = load (\"stanford-bunny\"); w = load (\"water\", 1); print \"x-1\";",
         "ExprStmt(Assign(LValue:b, Load:stanford-bunny)); "
         "ExprStmt(Assign(LValue:w, Load:water(1))); Print:x-1"},
        {"new cLight; new cLight(5); new cLight(5, 6);",
         "ExprStmt(New:cLight); ExprStmt(New:cLight(5)); ExprStmt(New:cLight(5, 6))"},
        {"delete cObject; delete cObject(3); status cObjPX(3);",
         "ExprStmt(Delete:cObject); ExprStmt(Delete:cObject(3)); ExprStmt(Status:cObjPX(3))"},
    });
}

// A braced block grows to the left from an Empty node: `{ a; b; }` is Seq(Seq(Empty, a), b), and
// `{}` is that Empty alone. Braces also decide which `if` takes the `else`, as the first two cases
// show. Call arguments nest to the right instead: three become ArgList(1, ArgList(2, 3)), one
// stands without a list, and none is Empty.
TEST(Parser, BuildsStatementsWithElseOnTheNearestIf) {
    expectTrees({
        {"if (a) if (b) x = 1; else x = 2;",
         "If(a, IfElse(b, ExprStmt(Assign(LValue:x, 1)), ExprStmt(Assign(LValue:x, 2))))"},
        {"if (a) { if (b) x = 1; } else x = 2;",
         "IfElse(a, Seq(Empty, If(b, ExprStmt(Assign(LValue:x, 1)))), ExprStmt(Assign(LValue:x, "
         "2)))"},
        {"while (i < 3) i++;", "While(Lt(i, 3), ExprStmt(Inc(LValue:i)))"},
        {"for (i = 0; i < 3; i++) ;", "For(Assign(LValue:i, 0), Lt(i, 3), Inc(LValue:i), Empty)"},
        {"{ a; b; } {}", "Seq(Seq(Empty, ExprStmt(a)), ExprStmt(b)); Empty"},
        {"; sleep 10; exit; print x; print \"hello\";",
         "Empty; Sleep(10); Exit; Print(x); Print:hello"},
        {"array a[10]; return 1;", "Empty; Empty"},
        {"function f(p, q) { return p; } f(1, 2);", "Empty; ExprStmt(Call:f(ArgList(1, 2)))"},
        {"function k(a, b, c) { } k(1, 2, 3);",
         "Empty; ExprStmt(Call:k(ArgList(1, ArgList(2, 3))))"},
        {"function g() { } g();", "Empty; ExprStmt(Call:g(Empty))"},
        {"function h(p) { } h(p + 1);", "Empty; ExprStmt(Call:h(Add(p, 1)))"},
    });
}

// The object number comes first in the printed form, followed by the values; radio, skybox and
// scene take no number. A single value needs no parentheses, and an opening parenthesis may just
// start an expression: `blend (1) + 2` passes the one value Add(1, 2), whereas `position (1, 2)`
// passes two. Several forms accept different value counts, such as texgfx shift with two or three,
// so both are listed.
TEST(Parser, AcceptsEveryEngineStatementForm) {
    expectTrees({
        {"object 1 position;", "object:position(1)"},
        {"object i+1 position(1, 2);", "object:position(Add(i, 1), 1, 2)"},
        {"object 1 position(1);", "object:position(1, 1)"},
        {"object 1 position (1, 2, 3, 4);", "object:position(1, 1, 2, 3, 4)"},
        {"object 1 position -1;", "object:position(1, Neg(1))"},
        {"object 1 blend (1) + 2;", "object:blend(1, Add(1, 2))"},
        {"deform 0 speed (1, 2); flare 0 size 3;", "deform:speed(0, 1, 2); flare:size(0, 3)"},
        {"framer 0 start; fluide 0 go; shadow 0 go; blur 0 go; bloom 0 go; glow 0 go; csg 0 go;",
         "framer:start(0); fluide:go(0); shadow:go(0); blur:go(0); bloom:go(0); glow:go(0); "
         "csg:go(0)"},
        {"framer 0 addkey (1, 2, 3, 4); csg 0 settings 2;",
         "framer:addkey(0, 1, 2, 3, 4); csg:settings(0, 2)"},
        {"light 0 position (1, 2, 3); light 0 active 1;",
         "light:position(0, 1, 2, 3); light:active(0, 1)"},
        {"texgfx 0 shift (1, 2); texgfx 0 shift (1, 2, 3); texgfx 0 active 1;",
         "texgfx:shift(0, 1, 2); texgfx:shift(0, 1, 2, 3); texgfx:active(0, 1)"},
        {"water 0 active; water 0 wave (1, 2, 3);", "water:active(0); water:wave(0, 1, 2, 3)"},
        {"particle 0 rgb1 (1, 2, 3); particle 0 rgb1 (1, 2, 3, 4); particle 0 total 9;",
         "particle:rgb1(0, 1, 2, 3); particle:rgb1(0, 1, 2, 3, 4); particle:total(0, 9)"},
        {"radio calc; radio calc (1); radio lmsize (1, 2);",
         "radio:calc; radio:calc(1); radio:lmsize(1, 2)"},
        {"skybox size (1, 2, 3); skybox active 1; skybox (\"sky\");",
         "skybox:size(1, 2, 3); skybox:active(1); skybox:sky"},
        {"scene start; scene fov 45; scene color (1, 2); scene draw (1, 2, 3, 4, 5);",
         "scene:start; scene:fov(45); scene:color(1, 2); scene:draw(1, 2, 3, 4, 5)"},
    });
}

// Cases with too few or too many values mark the bounds of the forms accepted above: light
// position stops at `)` after two values, object position at the comma before a fifth. `--3` fails
// because the two signs are read as one decrement, which needs a name, while `- - 3` with a blank
// is a double negation.
TEST(Parser, ReportsEachSyntaxErrorWithItsLineAndPostsQuit) {
    // The token found and, when few would fit there, those expected; hints where they apply.
    const struct {
        const char* script;
        const char* detail;  // after "syntax error"
    } cases[] = {
        {"deform 1 x;", ": found `;`"},
        {"for (;;) x;", ": found `;`"},
        {"print \"two words\";",
         ": found the name `words`, expected `\"`\nhint: a quoted name holds one word, with no "
         "blanks, on one line, such as \"two-words\""},
        {"print \"slide 2 loaded\";",
         ": found the number 2, expected `\"`\nhint: a quoted name holds one word, with no "
         "blanks, on one line, such as \"slide-2-loaded\""},
        {"light 0 position (1, 2);", ": found `)`, expected `,`"},
        {"particle 0 size (1, 2);", ": found `)`, expected `,`"},
        {"object 1 position (1, 2, 3, 4, 5);", ": found `,`, expected `)`"},
        {"texgfx 0 shift (1, 2, 3, 4);", ": found `,`, expected `)`"},
        {"scene draw (1, 2, 3, 4, 5, 6);", ": found `,`, expected `)`"},
        {"radio calc 1;", ": found the number 1, expected `;` or `(`"},
        {"skybox sky;", ": found `;`"},
        {"a.b;", ": found `.`, expected `&&`, `||` or `;`"},
        {"x = 1 y = 2;", ": found the name `y`, expected `&&`, `||` or `;`"},
        {"--3;", ": found the number 3, expected a name"},
        {"if x;", ": found the name `x`, expected `(`"},
        {"x = a & b;", ": found a character the script does not use, expected `&&`, `||` or `;`"},
        {"array a[n];", ": found the name `n`, expected a number"},
        {"else x;", ": found `else`"},
        {"x = 1 $;", ": found a character the script does not use, expected `&&`, `||` or `;`"},
    };
    for (const auto& test : cases) {
        ReportCapture capture;
        // Drops a request left by an earlier parse. Other tests here parse wrong scripts without
        // taking the request, so without this line the check after the parse could pass on an old
        // one.
        platform::takeQuitRequest();
        ScriptProgram program;
        EXPECT_EQ(program.parse(test.script), 1) << test.script;
        // The whole list is compared, so a second report caused by the same mistake would fail the
        // case too.
        EXPECT_EQ(reportTexts(capture),
                  std::vector<std::string>{std::string("Test|Script error\nline 1: syntax error") +
                                           test.detail})
            << test.script;
        EXPECT_TRUE(platform::takeQuitRequest()) << test.script;
    }
}

// A statement without its `;` shows as an error at the next line's first token: the message
// names that token and the hint names the line that lacks the `;`.
TEST(Parser, NamesTheLineOfAMissingSemicolon) {
    const struct {
        const char* script;
        const char* report;
    } cases[] = {
        {"x = 1\ny = 2;",
         "Test|Script error\nline 2: syntax error: found the name `y`, expected `&&`, `||` or "
         "`;`\nhint: is the `;` at the end of line 1 missing?"},
        {"object 1 position (1, 2, 3)\n\n  object 1 active (1);",
         "Test|Script error\nline 3: syntax error: found `object`, expected `;`\nhint: is the "
         "`;` at the end of line 1 missing?"},
        {"sleep 20;\nexit",
         "Test|Script error\nline 2: syntax error: found the end of the script, expected `;`"},
        {"x = 1\n",
         "Test|Script error\nline 2: syntax error: found the end of the script, "
         "expected `&&`, `||` or `;`\nhint: is the `;` at the end of line 1 missing?"},
    };
    for (const auto& test : cases) {
        ReportCapture capture;
        ScriptProgram program;
        EXPECT_EQ(program.parse(test.script), 1) << test.script;
        EXPECT_EQ(reportTexts(capture), std::vector<std::string>{test.report}) << test.script;
    }
}

TEST(Parser, RecoversAtTheNextSemicolonAndReportsLaterErrors) {
    ReportCapture capture;
    ScriptProgram program;
    EXPECT_EQ(program.parse("x = ;\ny = 1;\n/* two\nlines */ z = ) ;\nw = 2;\n"), 2);
    EXPECT_EQ(reportTexts(capture),
              (std::vector<std::string>{"Test|Script error\nline 1: syntax error: found `;`",
                                        "Test|Script error\nline 4: syntax error: found `)`"}));
    // A discarded statement leaves one ErrorStmt in its place, so the good statements around it
    // keep their order.
    EXPECT_EQ(statementsText(program),
              "ErrorStmt; ExprStmt(Assign(LValue:y, 1)); ErrorStmt; ExprStmt(Assign(LValue:w, 2))");
}

TEST(Parser, StaysQuietUntilThreeTokensFollowTheLastError) {
    ReportCapture capture;
    ScriptProgram program;
    // After the error at `b`, the rest up to `;` is skipped. Then `;`, `x` and `=` are three
    // accepted tokens, so the second `=` is reported again, giving 2. The third `=` falls into the
    // skipped part and adds nothing.
    EXPECT_EQ(program.parse("a b c d e;\nx = = = ;"), 2);
    // The missing `;` after c comes only two tokens after the recovery: not reported.
    EXPECT_EQ(program.parse("a b; c"), 1);
    // One capture covers both parses, hence 2 + 1 reports. The second parse returned 1 and not 3,
    // so the count starts afresh with each call even on the same program.
    EXPECT_EQ(capture.all().size(), 3u);
}

// Each open parenthesis stays on the parse stack until its partner is read, so nesting depth
// drives its size. Depth 3000 must pass and 12000 must fail; moving the limit outside that range
// breaks one of the two halves.
TEST(Parser, GrowsTheParseStackToItsLimitThenReportsMemoryExhausted) {
    {
        ReportCapture capture;
        ScriptProgram program;
        std::string deep = "x = " + std::string(3000, '(') + "1" + std::string(3000, ')') + ";";
        EXPECT_EQ(program.parse(deep), 0);
    }
    ReportCapture capture;
    platform::takeQuitRequest();
    ScriptProgram program;
    std::string tooDeep = "x = " + std::string(12000, '(') + "1" + std::string(12000, ')') + ";";
    // Running out of stack counts as one error and posts quit, like a syntax error, and the many
    // unread tokens cause no further reports.
    EXPECT_EQ(program.parse(tooDeep), 1);
    EXPECT_EQ(reportTexts(capture),
              std::vector<std::string>{"Test|Script error\nline 1: memory exhausted"});
    EXPECT_TRUE(platform::takeQuitRequest());
}

// A wrong argument count adds to parse's result but, unlike a syntax error, posts no quit. The
// check runs when the call is read, not at the end of the script: `g(1, 2)` ahead of its
// definition is measured against the 0 parameters known so far, although g later gets two.
TEST(Parser, ChecksArgumentCountsOfCallsWithoutPostingQuit) {
    struct CallCase {
        const char* script;
        // Expected reports in order; their number is also the expected return value, so an empty
        // list demands that parse returns 0.
        std::vector<std::string> reports;
    };
    const CallCase cases[] = {
        {"function f(a, b) { } f(1);",
         {"Velorin Engine 2.02|script error\nline 1\nwrong number of arguments in call to 'f' (1 "
          "instead of 2)"}},
        {"g(1, 2);\nfunction g(a, b) { }",
         {"Velorin Engine 2.02|script error\nline 1\nwrong number of arguments in call to 'g' (2 "
          "instead of 0)"}},
        {"function k(a) { }\n\nx = k(1) + k();",
         {"Velorin Engine 2.02|script error\nline 3\nwrong number of arguments in call to 'k' (0 "
          "instead of 1)"}},
        // A trailing comma adds no parameter but does add an argument (an empty one).
        {"function h(a,) { } h(1,);",
         {"Velorin Engine 2.02|script error\nline 1\nwrong number of arguments in call to 'h' (2 "
          "instead of 1)"}},
        {"function f(a, b) { } f(1, 2); function g() { } g(); function h(a,) { } h(1);", {}},
    };
    for (const CallCase& callCase : cases) {
        ReportCapture capture;
        platform::takeQuitRequest();
        ScriptProgram program;
        // The cast matches parse's int result, avoiding a comparison of signed with unsigned.
        EXPECT_EQ(program.parse(callCase.script), static_cast<int>(callCase.reports.size()))
            << callCase.script;
        EXPECT_EQ(reportTexts(capture), callCase.reports) << callCase.script;
        EXPECT_FALSE(platform::takeQuitRequest()) << callCase.script;
    }
}

TEST(Parser, GivesEachFunctionItsOwnScopeAndResetsItAfterNestedDefinitions) {
    ReportCapture capture;
    ScriptProgram program;
    // An ASSERT ends the test here if the script fails to parse, since the lookups below would
    // then say nothing about scopes.
    ASSERT_EQ(program.parse("x = 1;\n"
                            "function f(a) {\n"
                            "  x = a;\n"
                            "  function g(b) { y = b; }\n"
                            "  z = 2;\n"
                            "}\n"
                            "w = 3;\n"),
              0);
    const SyntaxTree& tree = program.tree();
    Symbol* f = tree.findSymbol("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, SymbolKind::Function);
    ASSERT_EQ(f->parameters.size(), 1u);
    // Compares pointers: the parameter list and the scope lookup must lead to the same Symbol, not
    // to two with equal names.
    EXPECT_EQ(f->parameters[0], tree.findSymbol("a", f));

    Symbol* topX = tree.findSymbol("x");
    Symbol* innerX = tree.findSymbol("x", f);
    ASSERT_NE(innerX, nullptr);
    // Using `x` inside f makes a new symbol instead of reaching the top-level one, so the
    // assignment in f's body leaves the outer x alone.
    EXPECT_NE(topX, innerX);
    EXPECT_EQ(innerX->line, 3);

    Symbol* g = tree.findSymbol("g", f);  // named in f's body, so it belongs to f
    ASSERT_NE(g, nullptr);
    // A lookup without a scope searches the top level only and does not descend into functions.
    EXPECT_EQ(tree.findSymbol("g"), nullptr);
    EXPECT_EQ(g->kind, SymbolKind::Function);
    ASSERT_EQ(g->parameters.size(), 1u);
    EXPECT_EQ(g->parameters[0]->scope, g);
    EXPECT_NE(tree.findSymbol("y", g), nullptr);

    // After g's definition the scope is the top level again, even inside f's body.
    Symbol* z = tree.findSymbol("z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->line, 5);
    // The reverse also holds: a lookup in f does not fall back to the top level, where z does
    // exist.
    EXPECT_EQ(tree.findSymbol("z", f), nullptr);
    EXPECT_NE(tree.findSymbol("w"), nullptr);
}

TEST(Parser, ClosesTheScopeOfAFunctionDefinitionThrownAwayByRecovery) {
    ReportCapture capture;
    ScriptProgram program;
    // The error comes at `b`, when f's parameter list is already open. The next semicolon is the
    // one after `g(1)`, so that call is skipped together with the definition, and `x = 2` is the
    // first statement read afterwards.
    EXPECT_EQ(program.parse("function g(a) { }\nfunction f(a b) { }\ng(1);\nx = 2;"), 1);
    EXPECT_EQ(reportTexts(capture),
              std::vector<std::string>{
                  "Test|Script error\nline 2: syntax error: found the name `b`, expected `)`"});
    // If f's scope were still open, x would belong to f and this top-level lookup would return
    // null.
    EXPECT_NE(program.tree().findSymbol("x"), nullptr);
}

TEST(Parser, KeepsSymbolsInCreationOrderWithTheirLines) {
    ReportCapture capture;
    ScriptProgram program;
    ASSERT_EQ(program.parse("a = 1;\nb = a;\n\nc = b;\narray d[2.9];\narray e[0];"), 0);
    std::vector<std::string> names;
    std::vector<int> lines;
    for (const Symbol& symbol : program.tree().symbols()) {
        names.push_back(symbol.name);
        lines.push_back(symbol.line);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(program.tree().findSymbol("d")->kind, SymbolKind::Array);
    EXPECT_EQ(program.tree().findSymbol("d")->elementCount, 2);
    EXPECT_EQ(program.tree().findSymbol("e")->elementCount, 0);
}

TEST(Parser, ReadsCarriageReturnLineFeedScriptsLikeLineFeedScripts) {
    const std::string lf = "x = 1;\n/* a\nb */\nif (x) y = 2;\nz = ;\nobject 1 position (1, 2);\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    ReportCapture lfCapture;
    ScriptProgram lfProgram;
    lfProgram.parse(lf);
    // Copied out before the second capture starts, so the list holds the reports of the line-feed
    // parse alone.
    std::vector<std::string> lfReports = reportTexts(lfCapture);

    ReportCapture crlfCapture;
    ScriptProgram crlfProgram;
    crlfProgram.parse(crlf);
    EXPECT_EQ(reportTexts(crlfCapture), lfReports);
    // Pins the actual report, because the comparison above would also pass if both lists were
    // empty or equally wrong.
    EXPECT_EQ(lfReports,
              std::vector<std::string>{"Test|Script error\nline 5: syntax error: found `;`"});
    EXPECT_EQ(statementsText(crlfProgram), statementsText(lfProgram));
}

TEST(Parser, TreatsALoneCarriageReturnAsAnError) {
    ReportCapture capture;
    ScriptProgram program;
    // Only a carriage return followed by a line feed passes as a line end. Here `y` follows, so
    // the character is an error, and recovery skips to the semicolon after `y = 2`, leaving a
    // single report.
    EXPECT_EQ(program.parse("x = 1;\ry = 2;\n"), 1);
}

// Far more statements than the nesting depth that exhausts the parse stack, so a list of
// statements must not keep stack entries for those already read. The tree of this size is also
// destroyed when the test ends.
TEST(Parser, ParsesAHundredThousandStatements) {
    ReportCapture capture;
    std::string script;
    for (int i = 0; i < 100000; ++i) script += "x = x + 1;\n";
    ScriptProgram program;
    EXPECT_EQ(program.parse(script), 0);
}

}  // namespace
