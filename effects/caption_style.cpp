// Caption style files and the range checks of each caption setting.
#include "effects/caption_style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace {

// Stream formatting keeps messages short: 48 prints as "48" and 1.2 as "1.2", where std::to_string
// would pad both to six decimals.
std::string number(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// True means rejected, so the setters return false when this returns true. Both bounds are allowed
// values, and `problem` is written only on rejection.
bool outside(float value, float low, float high, const char* what, std::string& problem) {
    // strtof accepts the words "nan" and "inf", so the finite test is what keeps them out of a
    // style.
    if (std::isfinite(value) && value >= low && value <= high) return false;
    problem = std::string(what) + " " + number(value) + " is outside " + number(low) + ".." +
              number(high);
    return true;
}

// '\r' counts as a blank because getline leaves it at the end of each line of a file with CRLF
// endings.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The numbers of a value, false when any word is not a number.
bool readNumbers(const std::string& value, std::vector<float>& numbers) {
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        char* end = nullptr;
        float parsed = std::strtof(word.c_str(), &end);
        // The whole word must be used up: "48px" stops at 'p' and fails. An empty value has no
        // words, so it succeeds with no numbers and the caller has to check for that.
        if (end == word.c_str() || *end != '\0') return false;
        numbers.push_back(parsed);
    }
    return true;
}

// A colour of three or four numbers (alpha 1 when left out) starting at `from`.
bool readColor(const std::vector<float>& numbers, std::size_t from, float* color,
               std::string& problem) {
    // The subtraction is unsigned, so `from` must not exceed the size; callers pass 0, or check
    // the size first. For "shadow: 3 3 4 0 0 0 0.6" it is 7 - 3 = 4, a colour with alpha.
    const std::size_t count = numbers.size() - from;
    if (count != 3 && count != 4) {
        problem = "a colour is red, green, blue and an optional alpha";
        return false;
    }
    float rgba[4] = {numbers[from], numbers[from + 1], numbers[from + 2],
                     count == 4 ? numbers[from + 3] : 1.0f};
    return setCaptionColor(color, rgba, problem);
}

// Applies one trimmed setting. Every rejected value leaves its reason in `problem`, which is what
// readCaptionStyle looks at, and leaves `style` unchanged.
bool applySetting(const std::string& key, const std::string& value, CaptionStyle& style,
                  std::string& problem) {
    if (key == "font") {
        if (value.empty()) {
            problem = "font names no font";
            return false;
        }
        style.font = value;
        return true;
    }
    if (key == "align") {
        // The index is the alignment number that setCaptionAlign takes, so the order here must
        // stay that of its 0..3.
        static const char* const kNames[] = {"left", "center", "right", "justify"};
        for (int i = 0; i < 4; ++i) {
            if (value == kNames[i]) return setCaptionAlign(style, float(i), problem);
        }
        if (value == "centre") return setCaptionAlign(style, 1, problem);
        problem = "align is left, center, right or justify, not '" + value + "'";
        return false;
    }
    // Unknown names are turned away before the value is parsed, so a misspelt setting is reported
    // as such and not as bad numbers. Each name listed here needs its own branch below.
    static const char* const kNumberSettings[] = {"size",  "width",   "spacing",
                                                  "color", "outline", "shadow"};
    if (std::find(std::begin(kNumberSettings), std::end(kNumberSettings), key) ==
        std::end(kNumberSettings)) {
        problem = "unknown setting '" + key + "'";
        return false;
    }
    std::vector<float> n;
    // The empty check also protects the reads of n[0] below, since "outline:" with no value parses
    // without error.
    if (!readNumbers(value, n) || n.empty()) {
        problem = key + " takes numbers, not '" + value + "'";
        return false;
    }
    auto expect = [&](std::size_t count) {
        if (n.size() == count) return true;
        problem = key + " takes " + std::to_string(count) + " number" + (count > 1 ? "s" : "");
        return false;
    };
    if (key == "size") return expect(1) && setCaptionSize(style, n[0], problem);
    if (key == "width") return expect(1) && setCaptionWidth(style, n[0], problem);
    if (key == "spacing") return expect(1) && setCaptionSpacing(style, n[0], problem);
    if (key == "color") return readColor(n, 0, style.color, problem);
    if (key == "outline") {
        // Width and colour are set on a copy so that they take effect together. With "outline: 2 5
        // 0 0" the width passes but red 5 is out of range, and the style keeps its old width too.
        // A width alone keeps the current outline colour.
        CaptionStyle trial = style;
        if (!setCaptionOutline(trial, n[0], problem) ||
            (n.size() > 1 && !readColor(n, 1, trial.outlineColor, problem)))
            return false;
        style = trial;
        return true;
    }
    if (key == "shadow") {
        if (n.size() < 3) {
            problem = "shadow takes right, down and blur, then an optional colour";
            return false;
        }
        CaptionStyle trial = style;
        if (!setCaptionShadow(trial, n[0], n[1], n[2], problem)) return false;
        // A colour that is given is taken as it is, even with alpha 0; only without one does an
        // invisible current colour get the default alpha, and a visible one stays.
        if (n.size() > 3) {
            if (!readColor(n, 3, trial.shadowColor, problem)) return false;
        } else if (trial.shadowColor[3] <= 0) {
            trial.shadowColor[3] = 0.6f;  // a shadow asked for without a colour shows
        }
        style = trial;
        return true;
    }
    return false;
}

}  // namespace

// Changes `style` in place, line by line: settings the text does not name keep the values passed
// in, a later line overrides an earlier one, and a bad line does not stop the rest. Messages are
// added to `problems`, which is not cleared.
void readCaptionStyle(const std::string& text, const std::string& fileName, CaptionStyle& style,
                      std::vector<std::string>& problems) {
    std::istringstream lines(text);
    std::string line;
    // Skipped lines are counted too, so the number reported is the line's place in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        // Only the first colon separates, so a value may contain more of them.
        std::size_t colon = line.find(':');
        std::string problem;
        if (colon == std::string::npos) {
            problem = "expected 'setting: value'";
        } else {
            applySetting(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)), style,
                         problem);
        }
        if (!problem.empty()) {
            problems.push_back(fileName + " line " + std::to_string(number) + ": " + problem);
        }
    }
}

bool setCaptionSize(CaptionStyle& style, float size, std::string& problem) {
    if (outside(size, kCaptionSizeMin, kCaptionSizeMax, "size", problem)) return false;
    style.size = size;
    return true;
}

bool setCaptionWidth(CaptionStyle& style, float width, std::string& problem) {
    // The range check comes before the conversion because turning a float that does not fit into
    // an int is undefined. Fractions are cut off: 800.9 becomes 800.
    if (outside(width, 0, float(kCaptionWidthMax), "width", problem)) return false;
    style.width = int(width);
    return true;
}

bool setCaptionAlign(CaptionStyle& style, float align, std::string& problem) {
    // 1.5 is within 0..3 but differs from its floor, so it is refused as well. The message from
    // `outside` is replaced by one that lists the choices.
    if (outside(align, 0, 3, "align", problem) || align != std::floor(align)) {
        problem = "align is 0 (left), 1 (center), 2 (right) or 3 (justify), not " + number(align);
        return false;
    }
    style.align = CaptionAlign(int(align));
    return true;
}

bool setCaptionSpacing(CaptionStyle& style, float spacing, std::string& problem) {
    if (outside(spacing, kCaptionSpacingMin, kCaptionSpacingMax, "spacing", problem)) return false;
    style.spacing = spacing;
    return true;
}

// Both arrays hold four floats. All parts are checked before the first is written, so a bad alpha
// cannot leave a half-changed colour.
bool setCaptionColor(float* target, const float* rgba, std::string& problem) {
    for (int c = 0; c < 4; ++c) {
        if (outside(rgba[c], 0, 1, "a colour's part", problem)) return false;
    }
    for (int c = 0; c < 4; ++c) target[c] = rgba[c];
    return true;
}

bool setCaptionOutline(CaptionStyle& style, float width, std::string& problem) {
    if (outside(width, 0, kCaptionOutlineMax, "outline width", problem)) return false;
    style.outlineWidth = width;
    return true;
}

bool setCaptionShadow(CaptionStyle& style, float right, float down, float blur,
                      std::string& problem) {
    // Offsets may be negative, which moves the shadow left or up; blur may not. The first value
    // out of range supplies the message, and nothing is stored until all three pass.
    if (outside(right, -kCaptionShadowMax, kCaptionShadowMax, "shadow offset", problem) ||
        outside(down, -kCaptionShadowMax, kCaptionShadowMax, "shadow offset", problem) ||
        outside(blur, 0, kCaptionShadowMax, "shadow blur", problem))
        return false;
    style.shadowOffset[0] = right;
    style.shadowOffset[1] = down;
    style.shadowBlur = blur;
    return true;
}
