// The scanner: token classes, the longest-match rule, number forms, comments and line counts.
#include "script/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_parser.h"

namespace {

// A token as the tests write it: its kind, and the identifier text or number value.
struct Token {
    // One of the parser's T_ values or TT_ERROR. It is never 0 in a scanned list, because scanAll
    // takes 0 as the end.
    int kind;
    // Filled for T_ID alone, so a keyword or operator compares equal by its kind with this left
    // empty.
    std::string text = {};
    float number = 0;

    // Numbers compare exactly, without a tolerance, so an expected value must be the very float
    // the scanner yields: 0.1f, not something near it.
    bool operator==(const Token& other) const {
        return kind == other.kind && text == other.text && number == other.number;
    }
};

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the namespace of Token. Without it a mismatch would be shown as raw bytes.
void PrintTo(const Token& token, std::ostream* out) {
    *out << token.kind;
    if (token.kind == T_ID) *out << "(" << token.text << ")";
    if (token.kind == T_NUM) *out << "(" << token.number << ")";
}

Token id(const char* text) {
    return {T_ID, text};
}
// The empty braces keep the text empty, as scanAll leaves it for numbers; anything else there
// would make every number comparison fail.
Token num(float value) {
    return {T_NUM, {}, value};
}

// Collects every token up to the end of the text. Error tokens are kept in their place and do not
// stop the loop, so "a\rb" gives a, TT_ERROR, b.
std::vector<Token> scanAll(const std::string& text) {
    Scanner scanner(text);
    std::vector<Token> tokens;
    // One value serves all calls, so its fields are read only when the kind just returned says
    // they apply.
    TokenValue value;
    while (int kind = scanner.nextToken(value)) {
        // A fresh token each round keeps the name or number of an earlier one from leaking into
        // this one.
        Token token{kind};
        // The name arrives as a start pointer and a length, so it is copied by length and not up
        // to a terminator.
        if (kind == T_ID)
            token.text.assign(value.text.start, static_cast<std::size_t>(value.text.length));
        if (kind == T_NUM) token.number = value.number;
        tokens.push_back(token);
    }
    return tokens;
}

struct ScanCase {
    const char* name;
    // A std::string and not a C string, because one case holds a zero byte in the middle of what
    // is scanned and passes its length of 5.
    std::string input;
    std::vector<Token> expected;
};

TEST(Scanner, SplitsTextByLongestMatchWithKeywordsBeforeIdentifiers) {
    const std::string longName(300, 'q');
    const ScanCase cases[] = {
        {"dot between names", "a.b", {id("a"), {T_DOT}, id("b")}},
        {"leading minus is an operator",
         "x=-1;",
         {id("x"), {T_ASSIGN}, {T_SUB}, num(1), {T_ENDSTMT}}},
        {"single ampersand", "&", {{TT_ERROR}}},
        {"double ampersand", "&&", {{T_AND}}},
        {"single bar", "|", {{TT_ERROR}}},
        {"double bar", "||", {{T_OR}}},
        {"minus minus is decrement", "a--b", {id("a"), {T_DECREMENT}, id("b")}},
        {"compound then increment", "x+=++y", {id("x"), {T_ADDTO}, {T_INCREMENT}, id("y")}},
        {"spaced plus equals", "+ =", {{T_ADD}, {T_ASSIGN}}},
        {"not equal", "!= ! =", {{T_NEQUAL}, {T_NOT}, {T_ASSIGN}}},
        {"two-character operators",
         "-= /= *= %= == >= <= ++ --",
         {{T_SUBFROM},
          {T_DIVBY},
          {T_MULBY},
          {T_REMFROM},
          {T_EQUAL},
          {T_GTE},
          {T_LTE},
          {T_INCREMENT},
          {T_DECREMENT}}},
        {"single-character tokens",
         "% * / > < ; , \" ( ) { } [ ]",
         {{T_REMAINDER},
          {T_MUL},
          {T_DIV},
          {T_GT},
          {T_LT},
          {T_ENDSTMT},
          {T_COMMA},
          {T_COMMAS},
          {T_OPENPAR},
          {T_CLOSEPAR},
          {T_BEGINCS},
          {T_ENDCS},
          {T_OPENBRACK},
          {T_CLOSEBRACK}}},
        {"keyword prefixes are identifiers", "iffy if1 if", {id("iffy"), id("if1"), {T_IF}}},
        {"keywords are case-sensitive", "If OBJECT object", {id("If"), id("OBJECT"), {T_OBJECT}}},
        {"rnd and random are one token", "rnd random", {{T_RANDOM}, {T_RANDOM}}},
        {"framer is the key-frame keyword", "framer fluide", {{T_KEYFR}, {T_FLUIDE}}},
        {"underscores and digits", "_a1 _ a_b2", {id("_a1"), id("_"), id("a_b2")}},
        {"identifiers of any length", longName, {id(longName.c_str())}},
        {"decimal number", "1.5", {num(1.5f)}},
        {"point needs digits after it", "1.", {num(1), {T_DOT}}},
        {"number starting with a point", ".5", {num(0.5f)}},
        {"second point starts a number", "12.34.5", {num(12.34f), num(0.5f)}},
        {"no exponent", "1e5", {num(1), id("e5")}},
        {"no hexadecimal", "0x1F", {num(0), id("x1F")}},
        {"number rounded to float", "0.1 16777217", {num(0.1f), num(16777216.0f)}},
        {"block comment opens inside a/*b", "a/*b", {id("a")}},
        {"comment closer outside a comment", "*/", {{T_MUL}, {T_DIV}}},
        {"empty block comment", "/**/x", {id("x")}},
        {"opening star does not close", "/*/x", {}},
        {"line comment", "a // b c\nd", {id("a"), id("d")}},
        {"line comment at the end without line feed", "a // b", {id("a")}},
        {"unclosed block comment", "a /* b\n c", {id("a")}},
        {"empty text", "", {}},
        {"white space only", " \t\n\n", {}},
        {"lone carriage return", "a\rb", {id("a"), {TT_ERROR}, id("b")}},
        {"other punctuation", "$@#'?:^~`\\", std::vector<Token>(10, Token{TT_ERROR})},
        {"control characters and high bytes", std::string("\x01\x7f\x80\xff\0", 5),
         std::vector<Token>(5, Token{TT_ERROR})},
        {"quoted name",
         "print \"hello\";",
         {{T_PRINT}, {T_COMMAS}, id("hello"), {T_COMMAS}, {T_ENDSTMT}}},
    };
    // EXPECT_EQ does not end the test, so one run reports each failing row by its name.
    for (const ScanCase& scanCase : cases) {
        EXPECT_EQ(scanAll(scanCase.input), scanCase.expected) << scanCase.name;
    }
}

TEST(Scanner, AQuotedNameHoldsAnyCharacterButBlanksQuotesAndLineEnds) {
    const Token quote{T_COMMAS};
    // The whole name is one T_ID only when a closing quote follows on the same line with blanks at
    // most around the name. Otherwise ordinary scanning applies: "a-b without its closing quote
    // gives a, T_SUB, b. In the last row the quote after x closes a pair, so -y splits into T_SUB
    // and y although another quote follows it.
    const ScanCase cases[] = {
        {"minus and digits", "\"stanford-bunny\"", {quote, id("stanford-bunny"), quote}},
        {"reserved word", "\"light\"", {quote, id("light"), quote}},
        {"leading digit and punctuation", "\"2nd.try$\"", {quote, id("2nd.try$"), quote}},
        {"blanks around the name", "\" \tcrate \"", {quote, id("crate"), quote}},
        {"two names on one line",
         "\"a-1\",\"b-2\"",
         {quote, id("a-1"), quote, {T_COMMA}, quote, id("b-2"), quote}},
        // forms that are not one quoted name scan token by token, as they always did
        {"a blank inside", "\"two words\"", {quote, id("two"), id("words"), quote}},
        {"line feed before the closing quote", "\"\ncrate\n\"", {quote, id("crate"), quote}},
        {"comment inside", "\"a/*x*/\"", {quote, id("a"), quote}},
        {"no closing quote", "\"a-b", {quote, id("a"), {T_SUB}, id("b")}},
        {"empty quotes", "\"\" x", {quote, quote, id("x")}},
        {"a closing quote opens nothing",
         "\"\nx\" -y\"",
         {quote, id("x"), quote, {T_SUB}, id("y"), quote}},
    };
    for (const ScanCase& scanCase : cases) {
        EXPECT_EQ(scanAll(scanCase.input), scanCase.expected) << scanCase.name;
    }
}

TEST(Scanner, RecognisesEveryKeyword) {
    // Two spellings may share a kind, as rnd and random do.
    const std::pair<const char*, int> keywords[] = {
        {"if", T_IF},
        {"else", T_ELSE},
        {"print", T_PRINT},
        {"while", T_WHILE},
        {"for", T_FOR},
        {"function", T_FUNCTION},
        {"return", T_RETURN},
        {"exit", T_EXIT},
        {"int", T_INT},
        {"array", T_ARRAY},
        {"time", T_TIME},
        {"scene", T_SCENE},
        {"delete", T_DELETE},
        {"skybox", T_SKYBOX},
        {"fluide", T_FLUIDE},
        {"light", T_LIGHT},
        {"bloom", T_BLOOM},
        {"framer", T_KEYFR},
        {"particle", T_PARTICLE},
        {"status", T_STATUS},
        {"csg", T_CSG},
        {"sleep", T_SLEEP},
        {"sin", T_SIN},
        {"cos", T_COS},
        {"tan", T_TAN},
        {"asin", T_ASIN},
        {"acos", T_ACOS},
        {"atan", T_ATAN},
        {"sqrt", T_SQRT},
        {"rnd", T_RANDOM},
        {"random", T_RANDOM},
        {"object", T_OBJECT},
        {"load", T_LOAD},
        {"new", T_NEW},
        {"radio", T_RADIO},
        {"water", T_WATER},
        {"flare", T_FLARE},
        {"blur", T_BLUR},
        {"texgfx", T_TEXGFX},
        {"deform", T_DEFORM},
        {"shadow", T_SHADOW},
        {"glow", T_GLOW},
    };
    // Each word is the entire input, so it must also be recognised when the text ends right behind
    // it.
    for (const auto& [text, kind] : keywords) {
        EXPECT_EQ(scanAll(text), std::vector<Token>{Token{kind}}) << text;
    }
}

TEST(Scanner, CountsLineFeedsIncludingThoseInsideComments) {
    struct LineCase {
        const char* name;
        std::string input;
        // Lines count from 1: "a\nb\n\nc" has three line feeds before c, which gives 4.
        int lineOfLastToken;
    };
    const LineCase cases[] = {
        {"plain line feeds", "a\nb\n\nc", 4},
        {"block comment lines", "/* one\ntwo\nthree */ x", 3},
        {"line comment counts its line feed once", "// c\nx", 2},
        {"consecutive line comments", "// a\n// b\nx", 3},
        {"carriage returns do not count", "a\r\r\rb", 1},
    };
    for (const LineCase& lineCase : cases) {
        // A new scanner for each case starts the count again.
        Scanner scanner(lineCase.input);
        TokenValue value;
        // Taken inside the loop, after each real token, so whatever the final call does to the
        // counter stays out of the result.
        int line = 0;
        while (scanner.nextToken(value)) line = scanner.line();
        EXPECT_EQ(line, lineCase.lineOfLastToken) << lineCase.name;
    }
}

// Here the counter is read after the loop has reached the end. The comment adds one to the
// starting 1 though the text has no line feed.
TEST(Scanner, LineCommentAtEndOfTextStillRaisesTheCounter) {
    Scanner scanner("x // no line feed");
    TokenValue value;
    while (scanner.nextToken(value)) {
    }
    EXPECT_EQ(scanner.line(), 2);
}

TEST(Scanner, ConvertsCarriageReturnLineFeedPairsOnly) {
    EXPECT_EQ(convertLineEnds("a\r\nb\r\n"), "a\nb\n");
    // Only the second of the two carriage returns touches the line feed and is dropped. The pair
    // left in the result is not converted again, so this is a single pass.
    EXPECT_EQ(convertLineEnds("a\rb\r\r\n"), "a\rb\r\n");
    EXPECT_EQ(convertLineEnds("\n\r"), "\n\r");
}

}  // namespace
