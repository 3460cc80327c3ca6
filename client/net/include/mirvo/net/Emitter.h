#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "mirvo/platform/Json.h"

namespace mirvo {

// The two real-time connections: the global one (root namespace) and the table one (the table's namespace).
enum class Channel { Global, Table };

const char* ToString(Channel channel);

// Receives the arguments of an acknowledgement (a JSON array).
using AckHandler = std::function<void(const Json& args)>;

// Where the message catalogues send their events. `payload` is the event's single argument (none when
// empty); `ack` set asks the server for an acknowledgement, whose arguments go to the handler. Sending on a
// channel without a socket does nothing.
class MessageEmitter {
  public:
    virtual ~MessageEmitter() = default;
    virtual void Emit(Channel channel, std::string_view event, std::optional<Json> payload,
                      std::optional<AckHandler> ack) = 0;
    virtual bool HasSocket(Channel channel) const = 0;
};

}  // namespace mirvo
