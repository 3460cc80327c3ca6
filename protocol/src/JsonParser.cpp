#include "JsonParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

namespace mirvo::protocol::detail {

namespace {

class Parser {
  public:
    Parser(std::string_view text, int maxDepth)
        : p(text.data()), end(text.data() + text.size()), maxDepth(maxDepth) {}

    bool Document(Json& out) {
        if (end - p >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
            static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
            p += 3;
        }
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        if (p != end) return Fail("unexpected text after the value");
        return true;
    }

    std::string error;
    bool tooDeep = false;

  private:
    bool Fail(const char* what) {
        if (error.empty()) error = what;
        return false;
    }

    void SkipSpace() {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }

    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) {
            return Fail("invalid literal");
        }
        p += word.size();
        return true;
    }

    bool Value(Json& out, int depth) {
        if (p == end) return Fail("unexpected end of input");
        switch (*p) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return Literal("true");
            case 'f':
                out = false;
                return Literal("false");
            case 'n':
                out = nullptr;
                return Literal("null");
            default:
                return Number(out);
        }
    }

    bool Enter(int depth) {
        if (depth > maxDepth) {
            tooDeep = true;
            return Fail("json nested too deep");
        }
        return true;
    }

    bool Object(Json& out, int depth) {
        if (!Enter(depth)) return false;
        ++p;  // '{'
        // Members gather in a list with movable keys, then move into the object once.
        std::vector<std::pair<std::string, Json>> members;
        SkipSpace();
        if (p != end && *p == '}') {
            ++p;
            out = Json::object();
            return true;
        }
        while (true) {
            SkipSpace();
            if (p == end || *p != '"') return Fail("expected a member name");
            std::string key;
            if (!String(key)) return false;
            SkipSpace();
            if (p == end || *p != ':') return Fail("expected ':'");
            ++p;
            SkipSpace();
            Json value;
            if (!Value(value, depth)) return false;
            bool replaced = false;
            for (auto& m : members) {
                if (m.first == key) {
                    m.second = std::move(value);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) members.emplace_back(std::move(key), std::move(value));
            SkipSpace();
            if (p == end) return Fail("unexpected end of input");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '}') {
                ++p;
                break;
            }
            return Fail("expected ',' or '}'");
        }
        out = Json::object();
        auto& object = out.get_ref<Json::object_t&>();
        object.reserve(members.size());
        for (auto& m : members) object.emplace_back(std::move(m.first), std::move(m.second));
        return true;
    }

    bool Array(Json& out, int depth) {
        if (!Enter(depth)) return false;
        ++p;  // '['
        Json::array_t items;
        SkipSpace();
        if (p != end && *p == ']') {
            ++p;
            out = Json::array();
            return true;
        }
        while (true) {
            SkipSpace();
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            SkipSpace();
            if (p == end) return Fail("unexpected end of input");
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == ']') {
                ++p;
                break;
            }
            return Fail("expected ',' or ']'");
        }
        out = std::move(items);
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool Hex4(unsigned& out) {
        if (end - p < 4) return Fail("incomplete \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(p[i]);
            if (h < 0) return Fail("invalid \\u escape");
            out = out * 16 + static_cast<unsigned>(h);
        }
        p += 4;
        return true;
    }

    static void AppendUtf8(std::string& s, unsigned cp) {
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
    static int Utf8Length(const unsigned char* q, const unsigned char* e) {
        const unsigned c = q[0];
        auto cont = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return q + i < e && q[i] >= lo && q[i] <= hi;
        };
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    bool String(std::string& s) {
        ++p;  // opening quote
        while (true) {
            const char* run = p;
            while (p != end) {
                const auto c = static_cast<unsigned char>(*p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p;
            }
            s.append(run, p);
            if (p == end) return Fail("unterminated string");
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                return true;
            }
            if (c < 0x20) return Fail("control character in string");
            if (c >= 0x80) {
                const int n = Utf8Length(reinterpret_cast<const unsigned char*>(p),
                                         reinterpret_cast<const unsigned char*>(end));
                if (n == 0) return Fail("invalid UTF-8 in string");
                s.append(p, static_cast<std::size_t>(n));
                p += n;
                continue;
            }
            // escape
            ++p;
            if (p == end) return Fail("unterminated string");
            const char e = *p++;
            switch (e) {
                case '"':
                    s.push_back('"');
                    break;
                case '\\':
                    s.push_back('\\');
                    break;
                case '/':
                    s.push_back('/');
                    break;
                case 'b':
                    s.push_back('\b');
                    break;
                case 'f':
                    s.push_back('\f');
                    break;
                case 'n':
                    s.push_back('\n');
                    break;
                case 'r':
                    s.push_back('\r');
                    break;
                case 't':
                    s.push_back('\t');
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low = 0;
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                            return Fail("lone surrogate in string");
                        p += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate in string");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail("lone surrogate in string");
                    }
                    AppendUtf8(s, cp);
                    break;
                }
                default:
                    return Fail("invalid escape in string");
            }
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool Number(Json& out) {
        const char* start = p;
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        if (p == end || !IsDigit(*p)) return Fail("invalid value");
        if (*p == '0') {
            ++p;
        } else {
            while (p != end && IsDigit(*p)) ++p;
        }
        bool isFloat = false;
        if (p != end && *p == '.') {
            ++p;
            if (p == end || !IsDigit(*p)) return Fail("invalid number");
            while (p != end && IsDigit(*p)) ++p;
            isFloat = true;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !IsDigit(*p)) return Fail("invalid number");
            while (p != end && IsDigit(*p)) ++p;
            isFloat = true;
        }
        if (!isFloat) {
            if (negative) {
                std::int64_t v = 0;
                const auto r = std::from_chars(start, p, v);
                if (r.ec == std::errc() && r.ptr == p) {
                    out = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                const auto r = std::from_chars(start, p, v);
                if (r.ec == std::errc() && r.ptr == p) {
                    out = v;
                    return true;
                }
            }
        }
        // Floats, and integers too large for 64 bits, as strtod reads them; beyond the double range is an
        // error.
        double d = 0;
        const auto r = std::from_chars(start, p, d);
        if (r.ec != std::errc() || r.ptr != p) {
            const std::string copy(start, p);
            d = std::strtod(copy.c_str(), nullptr);
        }
        if (!std::isfinite(d)) return Fail("number overflow");
        out = d;
        return true;
    }

    const char* p;
    const char* end;
    int maxDepth;
};

}  // namespace

bool ParseJsonFast(std::string_view text, int maxDepth, Json& out, std::string& error, bool& tooDeep) {
    Parser parser(text, maxDepth);
    const bool ok = parser.Document(out);
    if (!ok) {
        error = parser.error.empty() ? "invalid json" : parser.error;
        tooDeep = parser.tooDeep;
    }
    return ok;
}

}  // namespace mirvo::protocol::detail
