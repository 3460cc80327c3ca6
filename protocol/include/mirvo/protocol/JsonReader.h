#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvo::protocol {

// What the value at a reader's cursor is, told by its first byte. Invalid: the reader has failed, or no
// value starts there.
enum class JsonKind : std::uint8_t { Null, Bool, Number, String, Array, Object, Invalid };

const char* ToString(JsonKind kind);

// A JSON number as the tree parser classifies it: a non-negative integer that fits 64 bits is Unsigned, a
// negative one that fits is Signed, anything else (a fraction, an exponent, a larger integer) is Float.
struct JsonNumber {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;

    double AsDouble() const {
        return kind == Kind::Unsigned ? static_cast<double>(u)
               : kind == Kind::Signed ? static_cast<double>(i)
                                      : d;
    }
};

// A strict (RFC 8259) pull parser over one JSON text: the caller walks the values in order and reads what it
// needs; nothing is built. Every value passed over is checked as thoroughly as a read one (syntax, UTF-8,
// escapes, number range, depth), so a walk that reaches Finish() has seen a valid document, and the first
// error met is the one the tree parser (ParseJson) reports for the same text.
//
//   JsonReader r(text, limits.maxJsonDepth);
//   if (r.EnterObject()) {
//       std::string_view key;
//       while (r.NextMember(key)) {
//           if (key == "id") r.ReadNumber(n); else r.Skip();
//       }
//   }
//   if (!r.Finish()) ... r.error() ...
//
// Errors are sticky: after the first, every read fails and every loop ends. A key's view lives until the
// next NextMember; a string's view until the next ReadString. Not thread-safe.
class JsonReader {
  public:
    // A leading UTF-8 byte-order mark is skipped, as the tree parser does.
    JsonReader(std::string_view text, int maxDepth);

    bool ok() const { return error_ == nullptr; }
    // The first error ("expected ':'", "json nested too deep", ...); empty while ok.
    std::string_view error() const { return error_ ? std::string_view(error_) : std::string_view(); }
    bool tooDeep() const { return tooDeep_; }
    // Where the cursor stands, as an offset into the text.
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
    // Arrays and objects entered and not yet closed.
    int depth() const { return depth_; }

    // The kind of the next value, without reading it (white space before it is passed over).
    JsonKind Peek();

    bool ReadNull();
    bool ReadBool(bool& out);
    bool ReadNumber(JsonNumber& out);
    // The string's content: a view into the text, or into the reader's buffer when it held escapes.
    bool ReadString(std::string_view& out);
    // Passes over the next value, checking it.
    bool Skip();

    // Arrays: EnterArray, then NextItem before each item (false at the closing bracket or on an error).
    bool EnterArray();
    bool NextItem();
    // Objects: EnterObject, then NextMember before each member's value.
    bool EnterObject();
    bool NextMember(std::string_view& key);

    // After the top value: true when only white space follows and nothing failed.
    bool Finish();

    // Marks the reader failed with `what` (a string literal), unless it already failed.
    bool Fail(const char* what);

  private:
    void SkipSpace();
    bool Enter();
    bool Literal(std::string_view word);
    // Reads a string after its opening quote; builds into `buffer` only when the string holds escapes.
    bool String(std::string_view& out, std::string& buffer);
    bool SkipString();
    bool Number(JsonNumber* out);
    bool Hex4(unsigned& out);

    const char* begin_;
    const char* p_;
    const char* end_;
    int maxDepth_;
    int depth_ = 0;
    bool first_ = false;  // right after EnterArray / EnterObject
    bool tooDeep_ = false;
    const char* error_ = nullptr;
    std::string keyBuffer_;
    std::string stringBuffer_;
};

}  // namespace mirvo::protocol
