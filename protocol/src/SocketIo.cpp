/*
 * Turns Socket.IO packets into text frames and back. Decoding splits a frame's header from its
 * payload without touching JSON, so a caller can stop at the head, build a full packet from it, or
 * stream an EVENT payload through the reader. Encoding applies matching rules for namespace, ack
 * id and payload shape before it writes, and the event and ack builders write the frame directly,
 * falling back to a packet when serializing fails. Errors come back as values. The reader holds
 * state: Begin comes first, then the arguments, then Finish.
 */
#include "mirvo/protocol/SocketIo.h"

#include <exception>

namespace mirvo::protocol {

// Returns string literals, so the result needs no freeing. A value outside the enumerators falls
// out of the switch and gives "UNKNOWN", which keeps error messages printable.
const char* ToString(PacketType type) {
    switch (type) {
        case PacketType::Connect:
            return "CONNECT";
        case PacketType::Disconnect:
            return "DISCONNECT";
        case PacketType::Event:
            return "EVENT";
        case PacketType::Ack:
            return "ACK";
        case PacketType::Error:
            return "ERROR";
        case PacketType::BinaryEvent:
            return "BINARY_EVENT";
        case PacketType::BinaryAck:
            return "BINARY_ACK";
    }
    return "UNKNOWN";
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBinary(PacketType type) {
    return type == PacketType::BinaryEvent || type == PacketType::BinaryAck;
}

// Binary types are left out because both the decoder and the encoder refuse them before they ask
// this.
bool AllowsAckId(PacketType type) {
    return type == PacketType::Event || type == PacketType::Ack;
}

// Looks at the payload's shape alone. An absent payload differs from a JSON null: a DISCONNECT
// without data passes, one whose data is null is refused.
std::optional<Error> CheckPayload(PacketType type, const std::optional<Json>& data) {
    const auto bad = [type](const char* what) {
        return MakeError(ErrorCode::InvalidPayload,
                         std::string("invalid payload: ") + ToString(type) + " " + what);
    };
    switch (type) {
        case PacketType::Connect:
            if (data && !data->is_object()) return bad("must carry an object or nothing");
            return std::nullopt;
        case PacketType::Disconnect:
            if (data) return bad("must carry nothing");
            return std::nullopt;
        case PacketType::Event:
        case PacketType::BinaryEvent:
            // The order matters: front() may be called only once the value is known to be a
            // non-empty array.
            if (!data || !data->is_array() || data->empty() || !data->front().is_string()) {
                return bad("must carry an array starting with the event name");
            }
            return std::nullopt;
        case PacketType::Ack:
        case PacketType::BinaryAck:
            // Unlike an event, an ack may carry an empty array, since it has no name to hold.
            if (!data || !data->is_array()) return bad("must carry an array");
            return std::nullopt;
        case PacketType::Error:
            if (!data || !(data->is_string() || data->is_object()))
                return bad("must carry a string or an object");
            return std::nullopt;
    }
    return bad("unknown");
}

std::optional<Error> CheckNamespace(PacketType type, std::string_view nsp, std::string_view query) {
    if (nsp.empty() || nsp.front() != '/') {
        return MakeError(ErrorCode::BadNamespace, "namespace must start with '/'");
    }
    // The decoder ends the namespace at the first ',' and starts the query at the first '?', so
    // either character inside the name would be read back as something else.
    if (nsp.find_first_of(",?") != std::string_view::npos) {
        return MakeError(ErrorCode::BadNamespace, "namespace must not contain ',' or '?'");
    }
    if (!query.empty()) {
        if (type != PacketType::Connect) {
            return MakeError(ErrorCode::BadNamespace, "only CONNECT may carry a query");
        }
        // A '?' inside the query is harmless, as the decoder splits at the first one: "/a?x=1?2"
        // gives the namespace "/a" and the query "x=1?2". A ',' would end the query early.
        if (query.find(',') != std::string_view::npos) {
            return MakeError(ErrorCode::BadNamespace, "query must not contain ','");
        }
    }
    return std::nullopt;
}

std::optional<Error> CheckNamespace(const Packet& p) {
    return CheckNamespace(p.type, p.nsp, p.query);
}

}  // namespace

namespace {

// The header of a message packet (the text after the '4'), with the checks that need no JSON.
Result<FrameHead> DecodeHead(std::string_view text, const Limits& limits) {
    if (text.size() > limits.maxFrameBytes) {
        return MakeError(ErrorCode::FrameTooLarge, "packet of " + std::to_string(text.size()) +
                                                       " bytes exceeds " +
                                                       std::to_string(limits.maxFrameBytes));
    }
    if (text.empty()) return MakeError(ErrorCode::EmptyFrame, "empty message");
    const char t = text.front();
    // This range check is what makes the cast to PacketType below valid.
    if (t < '0' || t > '6') return MakeError(ErrorCode::UnknownPacketType, "unknown packet type");
    FrameHead h;
    h.engine = EngineType::Message;
    h.type = static_cast<PacketType>(t - '0');
    std::size_t i = 1;

    // Every binary packet ends in an error here; the checks only choose which one. "51-[]" is well
    // formed and gives BinaryNotSupported, "5[]" lacks its count and gives BadAttachments.
    if (IsBinary(h.type)) {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]) && i - start < 3) ++i;
        // The scan takes at most three digits, so with four the character here is a digit, not
        // '-', and the packet is refused. The cap also keeps count at 999 or less.
        if (i == start || i >= text.size() || text[i] != '-') {
            return MakeError(ErrorCode::BadAttachments, "illegal attachments");
        }
        int count = 0;
        for (std::size_t k = start; k < i; ++k) count = count * 10 + (text[k] - '0');
        if (count > kMaxAttachments) return MakeError(ErrorCode::BadAttachments, "too many attachments");
        return MakeError(ErrorCode::BinaryNotSupported, "binary not supported");
    }

    // For "0/chat?x=1,{}" the comma is at 10, full is "/chat?x=1", the query becomes "x=1", the
    // namespace "/chat", and i moves to 11, where the payload starts. Without a comma the whole
    // rest is the namespace and the payload is empty.
    if (i < text.size() && text[i] == '/') {
        const std::size_t comma = text.find(',', i);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::string_view full = text.substr(i, end - i);
        const std::size_t q = full.find('?');
        if (q != std::string_view::npos) {
            if (h.type != PacketType::Connect) {
                return MakeError(ErrorCode::BadNamespace, "only CONNECT may carry a query");
            }
            h.query = full.substr(q + 1);
            full = full.substr(0, q);
        }
        h.nsp = full;
        i = comma == std::string_view::npos ? text.size() : comma + 1;
    }

    // In "212[\"a\"]" the type is 2, the id is 12 and the payload starts at '['. For a type that
    // takes no id, a leading digit is refused here, before any JSON is parsed.
    if (i < text.size() && IsDigit(text[i])) {
        if (!AllowsAckId(h.type)) {
            return MakeError(ErrorCode::BadAckId, std::string(ToString(h.type)) + " cannot carry an ack id");
        }
        std::uint64_t id = 0;
        while (i < text.size() && IsDigit(text[i])) {
            id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
            // Tested after each digit, so a long run of digits stops as soon as it passes the
            // limit instead of being summed to its end.
            if (id > kMaxAckId) return MakeError(ErrorCode::BadAckId, "ack id out of range");
            ++i;
        }
        h.ackId = id;
    } else if (h.type == PacketType::Ack) {
        return MakeError(ErrorCode::BadAckId, "ACK without an ack id");
    }
    h.json = text.substr(i);
    return h;
}

}  // namespace

// Second half of decoding: copies the header fields into strings the packet owns, parses the
// payload and checks its shape. It does not look at h.engine, so the caller must pass the head of
// a message frame.
Result<Packet> ToPacket(const FrameHead& h, const Limits& limits) {
    Packet p;
    p.type = h.type;
    p.nsp = std::string(h.nsp);
    p.query = std::string(h.query);
    p.ackId = h.ackId;
    // An empty payload leaves data unset, which CheckPayload accepts for CONNECT and DISCONNECT
    // only.
    if (!h.json.empty()) {
        auto json = ParseJson(h.json, limits);
        if (!json) return json.error();
        p.data = std::move(json).value();
    }
    if (auto err = CheckPayload(p.type, p.data)) return *err;
    return p;
}

// Header errors win over payload errors, because the JSON is parsed only after the whole head has
// been accepted.
Result<Packet> DecodePacket(std::string_view text, const Limits& limits) {
    auto head = DecodeHead(text, limits);
    if (!head) return head.error();
    return ToPacket(*head, limits);
}

Result<FrameHead> DecodeFrameHead(std::string_view frame, const Limits& limits) {
    // An oversized message skips this branch so that the check below reports the size of the whole
    // frame, including the leading '4'.
    if (!frame.empty() && frame.front() == '4' && frame.size() <= limits.maxFrameBytes) {
        return DecodeHead(frame.substr(1), limits);
    }
    if (frame.size() > limits.maxFrameBytes) {
        return MakeError(ErrorCode::FrameTooLarge, "frame of " + std::to_string(frame.size()) +
                                                       " bytes exceeds " +
                                                       std::to_string(limits.maxFrameBytes));
    }
    if (frame.empty()) return MakeError(ErrorCode::EmptyFrame, "empty frame");
    const char c = frame.front();
    // A '4' does not get this far: it was decoded above or refused for its size. Other engine
    // packets keep the text after the type character as raw data.
    if (c < '0' || c > '6') return MakeError(ErrorCode::UnknownEngineType, "unknown engine packet type");
    FrameHead h;
    h.engine = static_cast<EngineType>(c - '0');
    h.engineData = frame.substr(1);
    return h;
}

EventPayloadReader::EventPayloadReader(std::string_view json, const Limits& limits)
    : limits_(limits), reader_(json, limits.maxJsonDepth) {
    // The tree parser refuses a NUL byte anywhere before it parses.
    nul_ = json.find('\0') != std::string_view::npos;
}

bool EventPayloadReader::Refuse(Error error) {
    error_ = std::move(error);
    return false;
}

// The payload is not an EVENT's. The rest of the text has been passed over: a malformed text is an
// InvalidJson, as DecodePacket parses before it checks the shape.
bool EventPayloadReader::ShapeError() {
    // Finish looks at what follows the value already passed over, so trailing rubbish is reported
    // as bad JSON rather than as a wrong shape.
    if (reader_.ok()) reader_.Finish();
    if (!reader_.ok()) return Refuse(ReaderError(reader_, limits_));
    return Refuse(MakeError(ErrorCode::InvalidPayload,
                            "invalid payload: EVENT must carry an array starting with the event name"));
}

// On success the reader stands inside the array just after the name, ready for the first argument.
// The name is a view into the payload text or into name_, so it must not outlive either. On
// failure the reason is left in error_.
bool EventPayloadReader::Begin(std::string_view& name) {
    if (nul_) return Refuse(MakeError(ErrorCode::InvalidJson, "payload is not valid json: NUL byte"));
    if (reader_.text().empty()) return ShapeError();  // no payload at all
    const JsonKind kind = reader_.Peek();
    if (kind != JsonKind::Array) {
        if (kind != JsonKind::Invalid) reader_.Skip();
        return ShapeError();
    }
    if (!reader_.EnterArray()) return Refuse(ReaderError(reader_, limits_));
    if (!reader_.NextItem()) return ShapeError();  // an empty array, or malformed
    if (reader_.Peek() != JsonKind::String) {
        // The shape is already wrong, but the remaining items are still walked so that a syntax
        // error further on takes precedence.
        reader_.Skip();
        while (reader_.NextItem()) reader_.Skip();
        return ShapeError();
    }
    std::string_view view;
    if (!reader_.ReadString(view)) return Refuse(ReaderError(reader_, limits_));
    const char* text = reader_.text().data();
    // A view that starts inside the payload text stays valid while the arguments are read and
    // needs no copy.
    if (view.data() < text || view.data() >= text + reader_.text().size()) {
        name_.assign(view);  // built from escapes in the reader's buffer, which the arguments reuse
        view = name_;
    }
    name = view;
    return true;
}

// Skips the arguments the caller left unread, so a syntax error in them is still found. Later
// calls do no more reading and give the reader's result again.
std::optional<Error> EventPayloadReader::Finish() {
    if (!finished_) {
        finished_ = true;
        while (reader_.depth() > 0 && reader_.NextItem()) reader_.Skip();
        if (reader_.ok()) reader_.Finish();
    }
    if (!reader_.ok()) return ReaderError(reader_, limits_);
    return std::nullopt;
}

// Checks everything before writing, so no partial text is returned. The order of the checks
// decides which error a packet with several faults gets.
Result<std::string> EncodePacket(const Packet& p) {
    if (IsBinary(p.type)) return MakeError(ErrorCode::BinaryNotSupported, "binary not supported");
    if (static_cast<int>(p.type) > static_cast<int>(PacketType::BinaryAck)) {
        return MakeError(ErrorCode::UnknownPacketType, "unknown packet type");
    }
    if (auto err = CheckNamespace(p)) return *err;
    if (p.ackId) {
        if (!AllowsAckId(p.type)) {
            return MakeError(ErrorCode::BadAckId, std::string(ToString(p.type)) + " cannot carry an ack id");
        }
        if (*p.ackId > kMaxAckId) return MakeError(ErrorCode::BadAckId, "ack id out of range");
    } else if (p.type == PacketType::Ack) {
        return MakeError(ErrorCode::BadAckId, "ACK without an ack id");
    }
    if (auto err = CheckPayload(p.type, p.data)) return *err;

    std::string out;
    out.push_back(static_cast<char>('0' + static_cast<int>(p.type)));
    // The root namespace is left out unless a query needs it to hang on: the root with the query
    // "a=1" is written as "/?a=1,". The comma is written even when no payload follows.
    if (p.nsp != "/" || !p.query.empty()) {
        out += p.nsp;
        if (!p.query.empty()) {
            out.push_back('?');
            out += p.query;
        }
        out.push_back(',');
    }
    // The digits need no separator: CheckPayload has made sure that a type with an id carries an
    // array, so '[' ends the number.
    if (p.ackId) out += std::to_string(*p.ackId);
    if (p.data) out += DumpJson(*p.data);
    return out;
}

Result<std::string> EncodeMessageFrame(const Packet& packet, const Limits& limits) {
    auto body = EncodePacket(packet);
    if (!body) return body.error();
    // The extra byte is the engine type character put in front of the packet.
    if (body->size() + 1 > limits.maxFrameBytes) {
        return MakeError(ErrorCode::FrameTooLarge, "frame of " + std::to_string(body->size() + 1) +
                                                       " bytes exceeds " +
                                                       std::to_string(limits.maxFrameBytes));
    }
    return EncodeEngineFrame(EngineType::Message, *body);
}

Result<Frame> DecodeFrame(std::string_view frame, const Limits& limits) {
    Frame out;
    // An oversized message fails this test and goes to DecodeEngineFrame with the other engine
    // packets. Only this branch sets out.packet.
    if (!frame.empty() && frame.front() == '4' && frame.size() <= limits.maxFrameBytes) {
        // A message: decode its packet straight from the frame, without copying the engine data.
        out.engine.type = EngineType::Message;
        auto packet = DecodePacket(frame.substr(1), limits);
        if (!packet) return packet.error();
        out.packet = std::move(packet).value();
        return out;
    }
    auto engine = DecodeEngineFrame(frame, limits);
    if (!engine) return engine.error();
    out.engine = std::move(engine).value();
    return out;
}

namespace {

// Appends `value` as DumpJson writes it. False when the serializer threw (DumpJson then writes "null").
bool AppendJson(std::string& out, const Json& value) {
    try {
        // Writes straight to the end of out, compact and without escaping non-ASCII text; invalid
        // UTF-8 is replaced instead of throwing. After a throw out may hold half a value, so the
        // caller must discard it.
        nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                  Json::error_handler_t::replace);
        writer.dump(value, false, false, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Appends `text` as a JSON string when it needs no escaping; false otherwise.
bool AppendPlainString(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Bytes from 0x80 up are refused whether char is signed (negative, below 0x20) or unsigned
        // (above 0x7e). The whole text is checked before the first append, so on false out is
        // unchanged and AppendJson can follow.
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return true;
}

// "4", the packet type, the namespace unless the root, and the ack id: a message frame up to its payload.
std::string MessageHead(PacketType type, std::string_view nsp, std::optional<std::uint64_t> ackId,
                        std::size_t payloadHint) {
    std::string out;
    // Three single characters (engine type, packet type, comma) and up to 20 digits of a 64-bit
    // id. This is only a reservation; a longer payload makes the string grow.
    out.reserve(3 + nsp.size() + 20 + payloadHint);
    out.push_back(static_cast<char>('0' + static_cast<int>(EngineType::Message)));
    out.push_back(static_cast<char>('0' + static_cast<int>(type)));
    if (nsp != "/") {
        out.append(nsp);
        out.push_back(',');
    }
    if (ackId) out += std::to_string(*ackId);
    return out;
}

std::optional<Error> CheckFrameSize(const std::string& frame, const Limits& limits) {
    if (frame.size() <= limits.maxFrameBytes) return std::nullopt;
    return MakeError(ErrorCode::FrameTooLarge, "frame of " + std::to_string(frame.size()) +
                                                   " bytes exceeds " + std::to_string(limits.maxFrameBytes));
}

// As EncodeMessageFrame of the packet, for the builders' fast path when the serializer threw.
Result<std::string> EncodeThroughPacket(PacketType type, std::string_view nsp,
                                        std::optional<std::uint64_t> ackId, Json data, const Limits& limits) {
    Packet p;
    p.type = type;
    p.nsp = std::string(nsp);
    p.ackId = ackId;
    p.data = std::move(data);
    return EncodeMessageFrame(p, limits);
}

}  // namespace

// The frame is written in one string; the checks and the text are those of EncodeMessageFrame.
Result<std::string> EventFrame(std::string_view nsp, std::string_view name, const Json& args,
                               std::optional<std::uint64_t> ackId, const Limits& limits) {
    // The namespace "/chat", name "say", arguments ["hi"] and id 7 give 42/chat,7["say","hi"].
    // CheckPayload is not needed on this path, since the array written here starts with the name
    // by construction.
    if (!args.is_array()) return MakeError(ErrorCode::InvalidPayload, "event arguments must be an array");
    if (auto err = CheckNamespace(PacketType::Event, nsp, {})) return *err;
    if (ackId && *ackId > kMaxAckId) return MakeError(ErrorCode::BadAckId, "ack id out of range");
    std::string out = MessageHead(PacketType::Event, nsp, ackId, name.size() + 16);
    out.push_back('[');
    bool written = AppendPlainString(out, name) || AppendJson(out, Json(std::string(name)));
    for (const auto& a : args) {
        if (!written) break;
        out.push_back(',');
        written = AppendJson(out, a);
    }
    // The partly written text is dropped and the payload rebuilt as one value, so the result
    // matches what EncodeMessageFrame gives for the same packet.
    if (!written) {
        Json data = Json::array();
        data.push_back(std::string(name));
        for (const auto& a : args) data.push_back(a);
        return EncodeThroughPacket(PacketType::Event, nsp, ackId, std::move(data), limits);
    }
    out.push_back(']');
    if (auto err = CheckFrameSize(out, limits)) return *err;
    return out;
}

Result<std::string> AckFrame(std::string_view nsp, std::uint64_t ackId, const Json& args,
                             const Limits& limits) {
    if (!args.is_array()) return MakeError(ErrorCode::InvalidPayload, "ack arguments must be an array");
    if (auto err = CheckNamespace(PacketType::Ack, nsp, {})) return *err;
    if (ackId > kMaxAckId) return MakeError(ErrorCode::BadAckId, "ack id out of range");
    std::string out = MessageHead(PacketType::Ack, nsp, ackId, 16);
    // The arguments are already the whole payload, so they are written as they stand: the root
    // namespace, id 12 and no arguments give 4312[].
    if (!AppendJson(out, args)) return EncodeThroughPacket(PacketType::Ack, nsp, ackId, args, limits);
    if (auto err = CheckFrameSize(out, limits)) return *err;
    return out;
}

Result<std::string> ConnectFrame(std::string_view nsp, std::string_view query, std::optional<Json> data) {
    Packet p;
    p.type = PacketType::Connect;
    p.nsp = std::string(nsp);
    p.query = std::string(query);
    p.data = std::move(data);
    // The namespace, query and payload are checked inside EncodePacket, so a bad argument comes
    // back from here as an error.
    return EncodeMessageFrame(p);
}

Result<std::string> DisconnectFrame(std::string_view nsp) {
    Packet p;
    p.type = PacketType::Disconnect;
    p.nsp = std::string(nsp);
    return EncodeMessageFrame(p);
}

// The data must be a string or an object; other kinds come back as InvalidPayload.
Result<std::string> ErrorFrame(std::string_view nsp, const Json& data) {
    Packet p;
    p.type = PacketType::Error;
    p.nsp = std::string(nsp);
    p.data = data;
    return EncodeMessageFrame(p);
}

Result<Event> ToEvent(Packet packet) {
    if (packet.type != PacketType::Event) {
        return MakeError(ErrorCode::InvalidPayload, std::string("not an EVENT: ") + ToString(packet.type));
    }
    // The packet may not come from the decoder, so its shape is checked again. The dereference,
    // front() and the string conversion below rely on it.
    if (auto err = CheckPayload(packet.type, packet.data)) return *err;
    Event e;
    e.nsp = std::move(packet.nsp);
    e.ackId = packet.ackId;
    Json& data = *packet.data;
    e.name = data.front().get<std::string>();
    // Removing the name leaves the arguments: ["say","hi"] becomes ["hi"], and ["say"] becomes an
    // empty array.
    data.erase(data.begin());
    e.args = std::move(data);
    return e;
}

// A string is returned without its quotes, and an object gives its "message" when that is a
// string. Anything else is shown as JSON, so {"code":1} comes back as that text; no data gives an
// empty string.
std::string ErrorText(const std::optional<Json>& data) {
    if (!data) return {};
    if (data->is_string()) return data->get<std::string>();
    if (data->is_object()) {
        if (const auto m = data->find("message"); m != data->end() && m->is_string())
            return m->get<std::string>();
    }
    return DumpJson(*data);
}

}  // namespace mirvo::protocol
