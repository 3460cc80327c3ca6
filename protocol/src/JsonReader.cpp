/*
 * Reads JSON as a stream: the caller asks for the next value and the reader moves p_ through the
 * text, checking the grammar without building a tree. Containers are entered, then walked with
 * NextItem or NextMember until false, and after each true exactly one value must be read, entered
 * or skipped. The first error sticks and makes later reads fail, so ok() must be asked when a walk
 * ends. The reader does not record which kind of container is open; that is up to the caller.
 */
#include "mirvo/protocol/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mirvo::protocol {

const char* ToString(JsonKind kind) {
    switch (kind) {
        case JsonKind::Null:
            return "null";
        case JsonKind::Bool:
            return "boolean";
        case JsonKind::Number:
            return "number";
        case JsonKind::String:
            return "string";
        case JsonKind::Array:
            return "array";
        case JsonKind::Object:
            return "object";
        case JsonKind::Invalid:
            return "invalid";
    }
    return "invalid";
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gives 0 to 15, or -1, which Hex4 turns into an error.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Expects a code point up to 0x10FFFF that is not a surrogate; String sees to both. U+20AC takes
// the third branch and becomes E2 82 AC.
void AppendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Length of the valid UTF-8 sequence at `q` (a lead byte >= 0x80), or 0.
int Utf8Length(const unsigned char* q, const unsigned char* e) {
    const unsigned c = q[0];
    // Tests the bound before reading the byte, so a sequence cut off by the end of the text counts
    // as invalid.
    auto cont = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return q + i < e && q[i] >= lo && q[i] <= hi;
    };
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    // A second byte below A0 would be an overlong form of a code point under 0x800.
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    // A second byte above 9F would encode a surrogate: ED A0 80 is U+D800.
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    // A second byte below 90 would be an overlong form of a code point under 0x10000.
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    // A second byte above 8F would go past U+10FFFF, as would any lead byte from F5 on.
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// True when none of the eight bytes is a quote, a backslash, a control character or a non-ASCII byte.
bool PlainWord(const char* q) {
    std::uint64_t w;
    // memcpy allows any alignment, but eight bytes must be readable at q. Byte order does not
    // matter, as the answer covers the word as a whole.
    std::memcpy(&w, q, sizeof w);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // The XOR turns a matching byte into zero, which the subtraction below detects.
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    // Each term sets the high bit of an offending byte. A zero byte minus 1 borrows and gives FF;
    // a control character such as 1F minus 20 also gives FF, while a space gives 00 and passes.
    // The last term, w itself, marks non-ASCII bytes.
    const std::uint64_t special =
        ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | ((w - kOnes * 0x20) & ~w) | w;
    return (special & kHigh) == 0;
}

}  // namespace

// Keeps pointers into the text, not a copy, so the text must outlive the reader and the views it
// hands out.
JsonReader::JsonReader(std::string_view text, int maxDepth)
    : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {
    // The length is tested first, so a text shorter than a byte order mark is not read past its
    // end.
    if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
        static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF) {
        p_ += 3;
    }
}

// Keeps the first error, since later ones are only its consequences. Returns false so that callers
// can fail in one statement.
bool JsonReader::Fail(const char* what) {
    if (!error_) error_ = what;
    return false;
}

// Only the four whitespace characters JSON allows; isspace would also accept vertical tab and form
// feed.
void JsonReader::SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
}

// Consumes nothing but whitespace, so asking twice gives the same kind. At the end of the text it
// records an error, so it cannot be used to probe whether more text follows.
JsonKind JsonReader::Peek() {
    if (error_) return JsonKind::Invalid;
    SkipSpace();
    if (p_ == end_) {
        Fail("unexpected end of input");
        return JsonKind::Invalid;
    }
    switch (*p_) {
        case '{':
            return JsonKind::Object;
        case '[':
            return JsonKind::Array;
        case '"':
            return JsonKind::String;
        // The first letter alone decides; Literal checks the rest, so "txt" is a Bool here and
        // fails when read.
        case 't':
        case 'f':
            return JsonKind::Bool;
        case 'n':
            return JsonKind::Null;
        default:
            return JsonKind::Number;  // or garbage, which ReadNumber refuses as "invalid value"
    }
}

// What follows the word is not checked here: in "nullx" the word matches, and the x is refused by
// the next NextItem, NextMember or Finish.
bool JsonReader::Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
        return Fail("invalid literal");
    }
    p_ += word.size();
    return true;
}

bool JsonReader::ReadNull() {
    if (Peek() == JsonKind::Invalid) return false;
    return Literal("null");
}

bool JsonReader::ReadBool(bool& out) {
    if (Peek() == JsonKind::Invalid) return false;
    // No test of the kind is needed: anything but 't' is compared with "false", so a number or a
    // string ends as "invalid literal".
    out = *p_ == 't';
    return Literal(out ? "true" : "false");
}

bool JsonReader::ReadNumber(JsonNumber& out) {
    // Peek also guarantees that a character is left, which Number reads without checking. A value
    // of another kind fails there as "invalid value".
    if (Peek() == JsonKind::Invalid) return false;
    return Number(&out);
}

bool JsonReader::ReadString(std::string_view& out) {
    // When ok() is false, Peek has already failed and that error stands; otherwise the value is
    // merely of another kind.
    if (Peek() != JsonKind::String) return ok() ? Fail("expected a string") : false;
    ++p_;
    // Without escapes the view points into the text; with them it points into stringBuffer_, and
    // the next string read or skipped may overwrite it.
    return String(out, stringBuffer_);
}

bool JsonReader::Enter() {
    // Counts the new level before comparing: with a limit of 2, the third nested bracket makes 3
    // and fails.
    if (++depth_ > maxDepth_) {
        tooDeep_ = true;
        return Fail("json nested too deep");
    }
    ++p_;
    // Tells the next NextItem or NextMember that no comma is due yet.
    first_ = true;
    return true;
}

bool JsonReader::EnterArray() {
    if (Peek() != JsonKind::Array) return ok() ? Fail("expected an array") : false;
    return Enter();
}

bool JsonReader::EnterObject() {
    if (Peek() != JsonKind::Object) return ok() ? Fail("expected an object") : false;
    return Enter();
}

// True promises only that a value is due, not that one is there. For "[1,]" the call after the 1
// returns true, and reading the value then fails at the bracket as "invalid value".
bool JsonReader::NextItem() {
    if (error_) return false;
    SkipSpace();
    // One flag serves all levels: the outer container clears it before an inner one is entered,
    // and is past its first item once the inner one closes.
    if (first_) {
        first_ = false;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            // Gives the level back, so siblings do not add up: "[[],[]]" reaches depth 2, not 3.
            --depth_;
            return false;
        }
        return true;
    }
    if (p_ == end_) return Fail("unexpected end of input");
    if (*p_ == ',') {
        ++p_;
        return true;
    }
    if (*p_ == ']') {
        ++p_;
        --depth_;
        return false;
    }
    return Fail("expected ',' or ']'");
}

// On true the name and the colon are consumed and the value comes next. Names have a buffer of
// their own, so reading a string value leaves the key intact, but reading an object inside the
// value may overwrite it.
bool JsonReader::NextMember(std::string_view& key) {
    if (error_) return false;
    SkipSpace();
    if (first_) {
        first_ = false;
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            --depth_;
            return false;
        }
    } else {
        if (p_ == end_) return Fail("unexpected end of input");
        if (*p_ == '}') {
            ++p_;
            --depth_;
            return false;
        }
        if (*p_ != ',') return Fail("expected ',' or '}'");
        ++p_;
        SkipSpace();
    }
    // After a comma a name is required, so {"a":1,} is refused here.
    if (p_ == end_ || *p_ != '"') return Fail("expected a member name");
    ++p_;
    if (!String(key, keyBuffer_)) return false;
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return Fail("expected ':'");
    ++p_;
    return true;
}

// Passes over one value of any kind with the same grammar checks as reading it, so skipping does
// not hide a malformed value. It keeps its own stack instead of recursing, because the reader does
// not know whether an open container is an array or an object.
bool JsonReader::Skip() {
    // Containers opened by this skip, innermost last: 'a' or 'o'.
    char open[64];
    std::string deeper;  // beyond 64 levels (only with a large depth limit)
    // Counts all open containers: the first 64 are in open, the 65th and later in deeper.
    int count = 0;
    auto push = [&](char c) {
        if (count < 64)
            open[count] = c;
        else
            deeper.push_back(c);
        ++count;
    };
    // Needs count above zero. At 64 the innermost is still open[63]; from 65 on it is the last of
    // deeper.
    auto top = [&] { return count <= 64 ? open[count - 1] : deeper.back(); };
    auto pop = [&] {
        // Tested before the decrement, because at a count of 65 the innermost is held in deeper.
        if (count > 64) deeper.pop_back();
        --count;
    };
    do {
        switch (Peek()) {
            case JsonKind::Invalid:
                return false;
            case JsonKind::Object:
                if (!Enter()) return false;
                push('o');
                break;
            case JsonKind::Array:
                if (!Enter()) return false;
                push('a');
                break;
            case JsonKind::String:
                // Peek stopped at the opening quote, and SkipString expects to start after it.
                ++p_;
                if (!SkipString()) return false;
                break;
            case JsonKind::Bool:
                if (!Literal(*p_ == 't' ? "true" : "false")) return false;
                break;
            case JsonKind::Null:
                if (!Literal("null")) return false;
                break;
            case JsonKind::Number:
                if (!Number(nullptr)) return false;
                break;
        }
        // On to the next value inside an open container, closing those that end here.
        while (count > 0) {
            std::string_view key;
            const bool more = top() == 'o' ? NextMember(key) : NextItem();
            // False from NextItem or NextMember may mean an error instead of a closed container,
            // so this comes before the pop.
            if (error_) return false;
            if (more) break;
            pop();
        }
    } while (count > 0);
    return true;
}

// Meant for after the outermost value was read to its end: it looks only at the text left over,
// not at the depth.
bool JsonReader::Finish() {
    if (error_) return false;
    SkipSpace();
    if (p_ != end_) return Fail("unexpected text after the value");
    return true;
}

bool JsonReader::Hex4(unsigned& out) {
    if (end_ - p_ < 4) return Fail("incomplete \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = Hex(p_[i]);
        if (h < 0) return Fail("invalid \\u escape");
        out = out * 16 + static_cast<unsigned>(h);
    }
    // Moves only once all four digits are valid; "00e9" gives 0xE9.
    p_ += 4;
    return true;
}

// Starts just after the opening quote and ends just past the closing one. A string without escapes
// is returned as a view of the text; the first escape switches to collecting the content in
// buffer.
bool JsonReader::String(std::string_view& out, std::string& buffer) {
    const char* start = p_;
    bool built = false;
    while (true) {
        // Marks where this pass began; the bytes from here to p_ need no decoding and are copied
        // in one piece once the content is being built.
        const char* run = p_;
        while (end_ - p_ >= 8 && PlainWord(p_)) p_ += 8;
        // Covers the last few bytes of the text and finds the exact stop inside a word that
        // PlainWord refused.
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p_;
        }
        if (p_ == end_) return Fail("unterminated string");
        const auto c = static_cast<unsigned char>(*p_);
        if (c >= 0x80) {
            const int n = Utf8Length(reinterpret_cast<const unsigned char*>(p_),
                                     reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) return Fail("invalid UTF-8 in string");
            p_ += n;
            // Without an escape so far nothing is copied, as the view from start will cover these
            // bytes.
            if (built) buffer.append(run, p_);
            continue;
        }
        if (built) buffer.append(run, p_);
        if (c == '"') {
            out = built ? std::string_view(buffer)
                        : std::string_view(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return true;
        }
        if (c < 0x20) return Fail("control character in string");
        // An escape: from here on the content is built.
        if (!built) {
            // Takes everything before the first escape, this pass included. The append above was
            // skipped for it, so nothing is added twice.
            buffer.assign(start, p_);
            built = true;
        }
        ++p_;
        if (p_ == end_) return Fail("unterminated string");
        const char e = *p_++;
        switch (e) {
            case '"':
                buffer.push_back('"');
                break;
            case '\\':
                buffer.push_back('\\');
                break;
            case '/':
                buffer.push_back('/');
                break;
            case 'b':
                buffer.push_back('\b');
                break;
            case 'f':
                buffer.push_back('\f');
                break;
            case 'n':
                buffer.push_back('\n');
                break;
            case 'r':
                buffer.push_back('\r');
                break;
            case 't':
                buffer.push_back('\t');
                break;
            case 'u': {
                unsigned cp = 0;
                if (!Hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                        return Fail("lone surrogate in string");
                    p_ += 2;
                    if (!Hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate in string");
                    // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return Fail("lone surrogate in string");
                }
                AppendUtf8(buffer, cp);
                break;
            }
            default:
                return Fail("invalid escape in string");
        }
    }
}

bool JsonReader::SkipString() {
    std::string_view ignored;
    // Runs the full check and may overwrite stringBuffer_, which ends the life of a view
    // ReadString gave from it.
    return String(ignored, stringBuffer_);
}

// Reads one number at p_, which must not be the end of the text. With a null out it only checks
// the number.
bool JsonReader::Number(JsonNumber* out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    // Also catches the garbage that Peek reported as a Number.
    if (p_ == end_ || !IsDigit(*p_)) return Fail("invalid value");
    // A leading zero stands alone: "012" reads as 0, and the "12" left over is refused by the step
    // that follows.
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ != end_ && IsDigit(*p_)) ++p_;
    }
    bool isFloat = false;
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return Fail("invalid number");
        while (p_ != end_ && IsDigit(*p_)) ++p_;
        isFloat = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return Fail("invalid number");
        while (p_ != end_ && IsDigit(*p_)) ++p_;
        isFloat = true;
    }
    if (!isFloat) {
        // Up to 18 digits always fit; a skipped one needs no value.
        if (!out && p_ - start <= 18) return true;
        // The sign picks the type: 9223372036854775808 still fits as unsigned, while
        // -9223372036854775809 does not fit as signed and goes on to the double below.
        if (negative) {
            std::int64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec == std::errc() && r.ptr == p_) {
                if (out) *out = JsonNumber{JsonNumber::Kind::Signed, 0, v, 0};
                return true;
            }
        } else {
            std::uint64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec == std::errc() && r.ptr == p_) {
                if (out) *out = JsonNumber{JsonNumber::Kind::Unsigned, v, 0, 0};
                return true;
            }
        }
    }
    // Floats, and integers too large for 64 bits, as strtod reads them; beyond the double range is an error.
    double d = 0;
    const auto r = std::from_chars(start, p_, d);
    // from_chars reports both too large and too small as out of range, so strtod settles it: 1e400
    // becomes infinity and is refused below, 1e-400 comes out as zero and is accepted.
    if (r.ec != std::errc() || r.ptr != p_) {
        // strtod needs a terminating NUL, which the text does not promise after the number.
        const std::string copy(start, p_);
        d = std::strtod(copy.c_str(), nullptr);
    }
    if (!std::isfinite(d)) return Fail("number overflow");
    if (out) *out = JsonNumber{JsonNumber::Kind::Float, 0, 0, d};
    return true;
}

}  // namespace mirvo::protocol
