/*
 * Parses JSON text into trees, dumps trees back to text, and turns the reader's failures into the
 * codec's error codes. ParseJson picks its parser by the depth limit: the recursive one up to
 * kFastParserMaxDepth, nlohmann's above it, with the nesting counted beforehand. ReadsWithoutTree
 * tells callers which side of that line their limits fall on. ReaderError words a JsonReader's
 * failure exactly as ParseJson words one from the recursive parser, so walking in place and
 * building a tree report the same text.
 */
#include "mirvo/protocol/Codec.h"

#include <exception>

#include "JsonParser.h"

namespace mirvo::protocol {

const char* ToString(ErrorCode code) {
    switch (code) {
        case ErrorCode::EmptyFrame:
            return "empty frame";
        case ErrorCode::FrameTooLarge:
            return "frame too large";
        case ErrorCode::BinaryNotSupported:
            return "binary not supported";
        case ErrorCode::UnknownEngineType:
            return "unknown engine packet type";
        case ErrorCode::UnknownPacketType:
            return "unknown packet type";
        case ErrorCode::BadAttachments:
            return "illegal attachments";
        case ErrorCode::BadNamespace:
            return "bad namespace";
        case ErrorCode::BadAckId:
            return "bad ack id";
        case ErrorCode::InvalidJson:
            return "invalid json";
        case ErrorCode::JsonTooDeep:
            return "json too deep";
        case ErrorCode::InvalidPayload:
            return "invalid payload";
        case ErrorCode::BadOpenPacket:
            return "bad open packet";
    }
    // Reached by a value outside the enumerators above, such as one made by a cast.
    return "unknown error";
}

namespace {

// Nesting depth of arrays and objects, counted outside strings. Stops early once over `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Passes over the escaped character, so an escaped quote does not end the string
                // and a bracket after it is not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    // With a limit of 2, "[[[" returns 3 at the third bracket and the rest is not
                    // scanned.
                    if (deepest > limit) return deepest;
                }
                break;
            case ']':
            case '}':
                // A stray closer must not push the depth below zero, or later openers would be
                // undercounted. Refusing such text is left to the parser.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

}  // namespace

Error ReaderError(const JsonReader& reader, const Limits& limits) {
    // Tested first because a reader that went too deep holds an error text as well and would
    // otherwise be reported as InvalidJson.
    if (reader.tooDeep())
        return MakeError(ErrorCode::JsonTooDeep,
                         "json nested deeper than " + std::to_string(limits.maxJsonDepth));
    const std::string_view what = reader.error().empty() ? std::string_view("invalid json") : reader.error();
    return MakeError(ErrorCode::InvalidJson, "payload is not valid json: " + std::string(what));
}

bool ReadJsonTree(JsonReader& reader, Json& out) {
    return detail::BuildJson(reader, out);
}

bool ReadsWithoutTree(const Limits& limits) {
    // The same comparison as in ParseJson: when true, ParseJson itself goes through a JsonReader.
    return limits.maxJsonDepth <= detail::kFastParserMaxDepth;
}

Result<Json> ParseJson(std::string_view text, const Limits& limits) {
    // The parser stops at a NUL byte; JSON text never holds one unescaped.
    if (text.find('\0') != std::string_view::npos) {
        return MakeError(ErrorCode::InvalidJson, "payload is not valid json: NUL byte");
    }
    // The tree builder recurses once per nesting level, so this bound also limits its use of the
    // stack.
    if (limits.maxJsonDepth <= detail::kFastParserMaxDepth) {
        Json value;
        std::string error;
        bool tooDeep = false;
        if (detail::ParseJsonFast(text, limits.maxJsonDepth, value, error, tooDeep)) return value;
        if (tooDeep)
            return MakeError(ErrorCode::JsonTooDeep,
                             "json nested deeper than " + std::to_string(limits.maxJsonDepth));
        return MakeError(ErrorCode::InvalidJson, "payload is not valid json: " + error);
    }
    // Deep limits: nlohmann's parser does not recurse, but the depth is checked before it runs.
    if (NestingDepth(text, limits.maxJsonDepth) > limits.maxJsonDepth) {
        return MakeError(ErrorCode::JsonTooDeep,
                         "json nested deeper than " + std::to_string(limits.maxJsonDepth));
    }
    try {
        // With exceptions off, a syntax error comes back as a discarded value; the catch is for
        // whatever else is thrown, such as a failed allocation.
        Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return MakeError(ErrorCode::InvalidJson, "payload is not valid json");
        return value;
    } catch (const std::exception& e) {
        return MakeError(ErrorCode::InvalidJson, std::string("payload is not valid json: ") + e.what());
    }
}

std::string DumpJson(const Json& value) {
    try {
        // Compact output with non-ASCII text kept as UTF-8. The replace handler puts U+FFFD in
        // place of invalid UTF-8, where the default handler would throw.
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

}  // namespace mirvo::protocol
