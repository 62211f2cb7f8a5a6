// The script scanner: turns the script text into tokens for the parser, skipping white space
// and both comment forms and counting lines for error messages. Hand-written: the token set
// is small and the longest-match rule is easier to read as code than as a flex table.
//
// Token kinds are the parser's token numbers (the generated script_parser.h). An identifier's
// value is a view into the scanned text, which must outlive the parse.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct TokenText {
    const char* start;
    int32_t length;
};

struct TokenValue {
    float number = 0;
    TokenText text = {nullptr, 0};
};

class Scanner {
  public:
    explicit Scanner(std::string_view text)
        : position_(text.data()), end_(text.data() + text.size()) {}

    // The next token kind, 0 at the end of the text; sets `value` for identifiers and numbers.
    int nextToken(TokenValue& value);
    int32_t line() const { return line_; }
    // The spelling of the last reserved word scanned (empty before any).
    std::string_view lastKeyword() const { return lastKeyword_; }
    // Whether a quote was opened and not yet closed, and what follows it up to the next
    // quote or the line end (for the hint of a quoted text of several words).
    bool insideQuotes() const { return insideQuotes_; }
    std::string_view openQuoteText() const;

  private:
    void skipLineComment();
    void skipBlockComment();
    int scanNumber(TokenValue& value);
    int scanWord(TokenValue& value);
    int scanOperator();
    int scanQuote();

    const char* position_;
    const char* end_;
    int32_t line_ = 1;
    std::string_view lastKeyword_;
    bool insideQuotes_ = false;             // the next quote closes a quoted name
    const char* quoteStart_ = nullptr;      // just after the quote that opened it
    TokenText pendingName_ = {nullptr, 0};  // a quoted name, handed out after its quote
};

// Windows text mode delivers CR LF pairs as single line feeds; scripts saved either way must
// scan alike. A lone CR is kept (it scans as an error token).
std::string convertLineEnds(const std::string& text);

// Internal fatal error of the front end (out of memory, unreadable input): message on stderr,
// process ends with status 2.
[[noreturn]] void failFatally(const std::string& message);
