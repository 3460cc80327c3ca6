/*
 * Builds a Json tree by driving a JsonReader, with one recursive Value call for each JSON value.
 * The reader holds the position, the nesting depth and the first error; the builder only refers to
 * it, so a false result means the reason is in the reader. ParseJsonFast makes its own reader and
 * also requires the text to end after the value, while BuildJson takes one value from the caller's
 * reader and leaves the rest to the caller.
 */
#include "JsonParser.h"

#include <utility>
#include <vector>

#include "mirvo/protocol/JsonReader.h"

namespace mirvo::protocol::detail {

namespace {

// Builds the tree from the reader's walk, so both see the same grammar and the same first error.
class Builder {
  public:
    explicit Builder(JsonReader& reader) : r(reader) {}

    bool Value(Json& out) {
        // Peek consumes only whitespace, so the read or enter call in the chosen branch starts at
        // the same value.
        switch (r.Peek()) {
            case JsonKind::Invalid:
                return false;
            case JsonKind::Object:
                return Object(out);
            case JsonKind::Array:
                return Array(out);
            case JsonKind::String: {
                std::string_view s;
                if (!r.ReadString(s)) return false;
                // Copied because the view may point into the reader's buffer, which a later string
                // overwrites.
                out = std::string(s);
                return true;
            }
            case JsonKind::Bool: {
                bool b = false;
                if (!r.ReadBool(b)) return false;
                out = b;
                return true;
            }
            case JsonKind::Null:
                out = nullptr;
                return r.ReadNull();
            case JsonKind::Number: {
                JsonNumber n;
                if (!r.ReadNumber(n)) return false;
                // The kind is carried into the tree: 5 is stored as unsigned, -5 as signed and 5.0
                // as a float, and type checks on the tree tell them apart.
                switch (n.kind) {
                    case JsonNumber::Kind::Unsigned:
                        out = n.u;
                        break;
                    case JsonNumber::Kind::Signed:
                        out = n.i;
                        break;
                    case JsonNumber::Kind::Float:
                        out = n.d;
                        break;
                }
                return true;
            }
        }
        return false;
    }

  private:
    bool Object(Json& out) {
        if (!r.EnterObject()) return false;
        // Members gather in a list with movable keys, then move into the object once; a repeated key keeps
        // its first position and takes the last value.
        std::vector<std::pair<std::string, Json>> members;
        std::string_view keyView;
        while (r.NextMember(keyView)) {
            // Copied before the value is read, since a nested object may reuse the reader's key
            // buffer.
            std::string key(keyView);
            Json value;
            if (!Value(value)) return false;
            bool replaced = false;
            // For {"a":1,"b":2,"a":3} the members end up as a=3, b=2.
            for (auto& m : members) {
                if (m.first == key) {
                    m.second = std::move(value);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) members.emplace_back(std::move(key), std::move(value));
        }
        // NextMember returns false both at the closing brace and on an error; only ok() tells them
        // apart.
        if (!r.ok()) return false;
        out = Json::object();
        auto& object = out.get_ref<Json::object_t&>();
        object.reserve(members.size());
        // Appends straight to the object's storage without looking for equal keys, so repeats must
        // be resolved by now.
        for (auto& m : members) object.emplace_back(std::move(m.first), std::move(m.second));
        return true;
    }

    bool Array(Json& out) {
        if (!r.EnterArray()) return false;
        Json::array_t items;
        while (r.NextItem()) {
            // The item is filled in place. Nested arrays gather in their own vector, so the
            // reference to this one stays valid meanwhile.
            items.emplace_back();
            if (!Value(items.back())) return false;
        }
        if (!r.ok()) return false;
        out = std::move(items);
        return true;
    }

    JsonReader& r;
};

}  // namespace

bool ParseJsonFast(std::string_view text, int maxDepth, Json& out, std::string& error, bool& tooDeep) {
    JsonReader reader(text, maxDepth);
    Builder builder(reader);
    // "1 2" fails in Finish, after out was already filled, so out means nothing when the result is
    // false.
    if (builder.Value(out) && reader.Finish()) return true;
    error = reader.error().empty() ? "invalid json" : std::string(reader.error());
    tooDeep = reader.tooDeep();
    return false;
}

bool BuildJson(JsonReader& reader, Json& out) {
    Builder builder(reader);
    return builder.Value(out);
}

}  // namespace mirvo::protocol::detail
