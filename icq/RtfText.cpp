#include "icq/RtfText.h"

#include "common/TextCodec.h"
#include "wire/TextNumbers.h"

namespace {

constexpr std::string_view kRtfPrefix = "{\\rtf";

bool IsLowerLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBraceOrBackslash(char c)
{
    return c == '\\' || c == '{' || c == '}';
}

// The brace count of a run of RTF, taken a character at a time: a backslash escapes what follows
// it (a second one undoes that), and only an unescaped brace opens or closes a group.
class BraceDepth {
public:
    explicit BraceDepth(int depth) : depth_(depth) {}

    int Step(char c)
    {
        if (c == '\\') {
            escaped_ = !escaped_;
        } else if ((c == '{' || c == '}') && !escaped_) {
            depth_ += c == '{' ? 1 : -1;
        } else {
            escaped_ = false;
        }
        return depth_;
    }

private:
    int depth_;
    bool escaped_ = false;
};

// Steps over a group nested too deep to parse, token by token as the parser would, without recursion.
void SkipTooDeepGroup(std::string_view text, size_t& pos)
{
    int level = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '{') {
            ++level;
        } else if (c == '}') {
            ++pos;
            if (--level == 0) {
                return;
            }
            continue;
        } else if (c == '\\' && pos + 1 < text.size()) {
            ++pos;
            if (text[pos] == '\'') {
                pos += 2;
            } else if (text[pos] == '*') {
                SkipRtfDestination(text, pos);
                continue;
            }
        }
        ++pos;
    }
}

class RtfGroupParser {
public:
    explicit RtfGroupParser(std::string_view text) : text_(text) {}

    // Appends the text of the group at the position (on its "{") to out.
    void ParseGroup(size_t& pos, int depth, std::string& out)
    {
        if (depth > kMaxRtfNesting) {
            SkipTooDeepGroup(text_, pos);
            return;
        }
        ++pos;
        while (pos < text_.size()) {
            const char c = text_[pos];
            if (c == '{') {
                ParseGroup(pos, depth + 1, out);
            } else if (c == '}') {
                ++pos;
                return;
            } else if (c == '\\') {
                ++pos;
                ParseEscape(pos, depth, out);
            } else {
                out += c;
                ++pos;
            }
        }
    }

private:
    // The position is on the character after a backslash (or at the end).
    void ParseEscape(size_t& pos, int depth, std::string& out)
    {
        if (pos >= text_.size()) {
            return;
        }
        const char d = text_[pos];
        if (d == '\'') {
            out += char(uint8_t(HexToInt(text_.substr(pos + 1, 2))));
            pos += 3;
        } else if (d == '*') {
            SkipRtfDestination(text_, pos);
        } else if (IsLowerLetter(d)) {
            ParseControlWord(pos, depth, out);
        } else if (d == '~') {
            out += ' ';
            ++pos;
        } else {
            out += d;
            ++pos;
        }
    }

    std::string_view TakeWhile(size_t& pos, bool (*accept)(char)) const
    {
        const size_t start = pos;
        while (pos < text_.size() && accept(text_[pos])) {
            ++pos;
        }
        return text_.substr(start, pos - start);
    }

    bool At(size_t pos, char c) const { return pos < text_.size() && text_[pos] == c; }

    void ParseControlWord(size_t& pos, int depth, std::string& out)
    {
        const std::string_view word = TakeWhile(pos, IsLowerLetter);
        const size_t paramStart = pos;
        if (At(pos, '-')) {
            ++pos;
        }
        TakeWhile(pos, IsDigit);
        const std::string_view param = text_.substr(paramStart, pos - paramStart);
        if (At(pos, '{')) {
            // A group right after a control word (a font table, say) vanishes with its contents.
            std::string discarded;
            ParseGroup(pos, depth + 1, discarded);
        }
        std::string_view tail;
        if (pos < text_.size() && !IsBraceOrBackslash(text_[pos]) && !IsLowerLetter(text_[pos])) {
            ++pos;  // the delimiter
            tail = TakeWhile(pos, [](char c) { return !IsBraceOrBackslash(c); });
        }
        if (word == "line" || word == "par") {
            out += "\r\n";
        } else if (word == "tab") {
            out += '\t';
        } else if (word == "u") {
            out += CodeUnitToAnsi(uint16_t(TextToInt64(param)));
        } else if (word == "colortbl") {
            tail = {};
        }
        // A tail ending in ";" just before a "}" is a font or style table entry.
        if (!tail.empty() && !(tail.back() == ';' && At(pos, '}'))) {
            out += tail;
        }
    }

    std::string_view text_;
};

}  // namespace

std::string RtfToPlainText(std::string_view text)
{
    std::string workingCopy;
    if (!IsBalancedRtf(text, workingCopy)) {
        return std::string(text);
    }
    size_t position = 0;
    return ParseRtfGroup(workingCopy, position);
}

bool IsBalancedRtf(std::string_view text, std::string& workingCopy)
{
    if (!text.starts_with(kRtfPrefix)) {
        return false;
    }
    workingCopy.clear();
    workingCopy.reserve(text.size());
    BraceDepth braces(0);
    int depth = 0;
    for (size_t i = 0; i < text.size() && depth >= 0; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            continue;
        }
        workingCopy += c;
        depth = braces.Step(c);
    }
    return depth == 0;
}

std::string ParseRtfGroup(std::string_view workingCopy, size_t& position)
{
    std::string out;
    RtfGroupParser(workingCopy).ParseGroup(position, 1, out);
    return out;
}

void SkipRtfDestination(std::string_view workingCopy, size_t& position)
{
    BraceDepth braces(1);
    int depth = 1;
    while (depth > 0) {
        ++position;
        if (position >= workingCopy.size()) {
            position = workingCopy.size();
            return;
        }
        depth = braces.Step(workingCopy[position]);
    }
}

int64_t HexToInt(std::string_view digits)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    // Unsigned arithmetic: a long run of digits wraps instead of overflowing.
    uint64_t value = 0;
    for (char c : digits) {
        const size_t digit = kDigits.find(c);
        value = value * 16 + (digit == std::string_view::npos ? uint64_t(-1) : uint64_t(digit));
    }
    return int64_t(value);
}
