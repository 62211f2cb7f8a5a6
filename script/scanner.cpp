#include "script/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "script_parser.h"

namespace {

struct Keyword {
    std::string_view text;
    int token;
};

// Keywords are matched case-sensitively; `rnd` and `random` are the same token.
constexpr Keyword kKeywords[] = {
    {"if", T_IF},         {"else", T_ELSE},         {"print", T_PRINT},       {"while", T_WHILE},
    {"for", T_FOR},       {"function", T_FUNCTION}, {"return", T_RETURN},     {"exit", T_EXIT},
    {"int", T_INT},       {"array", T_ARRAY},       {"time", T_TIME},         {"scene", T_SCENE},
    {"delete", T_DELETE}, {"skybox", T_SKYBOX},     {"fluide", T_FLUIDE},     {"light", T_LIGHT},
    {"bloom", T_BLOOM},   {"framer", T_KEYFR},      {"particle", T_PARTICLE}, {"status", T_STATUS},
    {"csg", T_CSG},       {"sleep", T_SLEEP},       {"sin", T_SIN},           {"cos", T_COS},
    {"tan", T_TAN},       {"asin", T_ASIN},         {"acos", T_ACOS},         {"atan", T_ATAN},
    {"sqrt", T_SQRT},     {"rnd", T_RANDOM},        {"random", T_RANDOM},     {"object", T_OBJECT},
    {"load", T_LOAD},     {"new", T_NEW},           {"radio", T_RADIO},       {"water", T_WATER},
    {"flare", T_FLARE},   {"blur", T_BLUR},         {"texgfx", T_TEXGFX},     {"deform", T_DEFORM},
    {"shadow", T_SHADOW}, {"glow", T_GLOW},
};
// Counts spellings, not tokens, so `rnd` and `random` count as two. Adding or removing a table row
// means changing this number too.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 42, "42 keyword spellings");

struct Operator {
    char first;
    char second;  // 0 for a single-character token
    int token;
};

// Two-character operators come first so that the longest text wins.
constexpr Operator kOperators[] = {
    {'+', '+', T_INCREMENT}, {'-', '-', T_DECREMENT}, {'+', '=', T_ADDTO},    {'-', '=', T_SUBFROM},
    {'/', '=', T_DIVBY},     {'*', '=', T_MULBY},     {'%', '=', T_REMFROM},  {'&', '&', T_AND},
    {'|', '|', T_OR},        {'=', '=', T_EQUAL},     {'!', '=', T_NEQUAL},   {'>', '=', T_GTE},
    {'<', '=', T_LTE},       {'%', 0, T_REMAINDER},   {'!', 0, T_NOT},        {'=', 0, T_ASSIGN},
    {'+', 0, T_ADD},         {'-', 0, T_SUB},         {'*', 0, T_MUL},        {'/', 0, T_DIV},
    {'>', 0, T_GT},          {'<', 0, T_LT},          {';', 0, T_ENDSTMT},    {',', 0, T_COMMA},
    {'"', 0, T_COMMAS},      {'(', 0, T_OPENPAR},     {')', 0, T_CLOSEPAR},   {'{', 0, T_BEGINCS},
    {'}', 0, T_ENDCS},       {'[', 0, T_OPENBRACK},   {']', 0, T_CLOSEBRACK}, {'.', 0, T_DOT},
};

// These tests compare plain ASCII ranges and do not depend on the locale. A byte of an accented
// letter is therefore no word character and reaches scanOperator, where it becomes an error token.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isWordPart(char c) {
    return isWordStart(c) || isDigit(c);
}

}  // namespace

int Scanner::nextToken(TokenValue& value) {
    if (pendingName_.start) {
        value.text = pendingName_;
        pendingName_ = {nullptr, 0};
        return T_ID;
    }
    while (position_ < end_) {
        char c = *position_;
        char next = position_ + 1 < end_ ? position_[1] : 0;
        if (c == ' ' || c == '\t') {
            ++position_;
        } else if (c == '\n') {
            ++line_;
            ++position_;
        } else if (c == '/' && next == '/') {
            skipLineComment();
        } else if (c == '/' && next == '*') {
            skipBlockComment();
        } else if (isDigit(c) || (c == '.' && isDigit(next))) {
            return scanNumber(value);
        } else if (isWordStart(c)) {
            return scanWord(value);
        } else if (c == '"') {
            return scanQuote();
        } else {
            return scanOperator();
        }
    }
    return 0;
}

// line comment: `//` up to and including the line feed, or to the end of the text
void Scanner::skipLineComment() {
    const char* feed = static_cast<const char*>(std::memchr(position_, '\n', end_ - position_));
    position_ = feed ? feed + 1 : end_;
    ++line_;
}

// block comment: `/*` up to and including the next `*/`, or to the end of the text; not nested
void Scanner::skipBlockComment() {
    position_ += 2;
    while (position_ < end_) {
        char c = *position_++;
        if (c == '\n') {
            ++line_;
        } else if (c == '*' && position_ < end_ && *position_ == '/') {
            ++position_;
            return;
        }
    }
}

// number: digits [ `.` digits ] | `.` digits, converted as a double and stored as a float
int Scanner::scanNumber(TokenValue& value) {
    const char* start = position_;
    while (position_ < end_ && isDigit(*position_)) ++position_;
    // The dot is taken only with a digit behind it: `1.` gives the number 1 and then T_DOT, and
    // `1.2.3` gives 1.2 and then .3. For `.5` the loop above takes nothing and this branch reads
    // the whole number.
    if (position_ + 1 < end_ && *position_ == '.' && isDigit(position_[1])) {
        ++position_;
        while (position_ < end_ && isDigit(*position_)) ++position_;
    }
    // strtod needs a closing zero and also accepts forms this scanner does not. The copy holds
    // just the characters accepted above, so `1e5` is the number 1 followed by the identifier
    // `e5`.
    std::string text(start, position_);
    value.number = static_cast<float>(std::strtod(text.c_str(), nullptr));
    return T_NUM;
}

// identifier or keyword: a letter or underscore, then letters, digits and underscores
int Scanner::scanWord(TokenValue& value) {
    const char* start = position_;
    while (position_ < end_ && isWordPart(*position_)) ++position_;
    std::string_view word(start, static_cast<std::size_t>(position_ - start));
    for (const Keyword& keyword : kKeywords) {
        if (keyword.text == word) {
            lastKeyword_ = keyword.text;
            return keyword.token;
        }
    }
    value.text = {start, static_cast<int32_t>(word.size())};
    return T_ID;
}

// quoted name: `"` name `"` on one line, the name any run of characters but blanks, quotes
// and line ends, with blanks allowed around it. The name becomes an identifier token even
// when it spells a reserved word or holds other characters ("stanford-bunny", "light"), so a
// file name need not be an identifier; which names reach a file is the data folder's rule.
// Anything else between the quotes scans as before, token by token, so that every quoted
// name an earlier script wrote keeps its meaning.
int Scanner::scanQuote() {
    ++position_;
    if (insideQuotes_) {
        insideQuotes_ = false;
        return T_COMMAS;
    }
    insideQuotes_ = true;
    quoteStart_ = position_;
    const char* start = position_;
    while (start < end_ && (*start == ' ' || *start == '\t')) ++start;
    const char* stop = start;
    while (stop < end_ && *stop != '"' && *stop != '\n' && *stop != '\r' && *stop != ' ' &&
           *stop != '\t')
        ++stop;
    const char* close = stop;
    while (close < end_ && (*close == ' ' || *close == '\t')) ++close;
    std::string_view name(start, static_cast<std::size_t>(stop - start));
    bool commentInside =
        name.find("//") != std::string_view::npos || name.find("/*") != std::string_view::npos;
    if (close < end_ && *close == '"' && !name.empty() && !commentInside) {
        pendingName_ = {start, static_cast<int32_t>(name.size())};
        position_ = close;
    }
    return T_COMMAS;
}

std::string_view Scanner::openQuoteText() const {
    if (!insideQuotes_ || !quoteStart_) return {};
    const char* stop = quoteStart_;
    while (stop < end_ && *stop != '"' && *stop != '\n' && *stop != '\r') ++stop;
    return std::string_view(quoteStart_, static_cast<std::size_t>(stop - quoteStart_));
}

// operators and punctuation; any other byte is an error token of its own
int Scanner::scanOperator() {
    char c = position_[0];
    char next = position_ + 1 < end_ ? position_[1] : 0;
    for (const Operator& op : kOperators) {
        if (op.first != c) continue;
        if (op.second == 0) {
            position_ += 1;
            return op.token;
        }
        // On a mismatch the search goes on to the single-character rows: `+++` gives T_INCREMENT,
        // then T_ADD. A lone `&` or `|` has no such row and ends as an error token.
        if (op.second == next) {
            position_ += 2;
            return op.token;
        }
    }
    // The unknown byte must be passed as well, or the next call would return the same error
    // forever.
    position_ += 1;
    return TT_ERROR;
}

std::string convertLineEnds(const std::string& text) {
    std::string converted;
    converted.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only directly before an LF: CR CR LF becomes CR LF, with the first CR kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        converted += text[i];
    }
    return converted;
}

void failFatally(const std::string& message) {
    std::fprintf(stderr, "velorin: %s\n", message.c_str());
    platform::exitProcess(2);
}
