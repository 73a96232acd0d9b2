#include "dde_conversation.h"

#include "paths.h"

#include <algorithm>
#include <array>

namespace talora {

bool ProgmanConversation::setLink(std::string_view service, std::string_view topic) {
    // Service and topic names are compared without regard to case.
    open_ =
        service_ != nullptr && asciiUpper(service) == "PROGMAN" && asciiUpper(topic) == "PROGMAN";
    return open_;
}

void ProgmanConversation::executeMacro(std::string_view command, bool /*wait*/) {
    if (!open_) {
        return;
    }
    // The text travels in a buffer of 255 characters and a terminator: a
    // zero byte ends it, and it is never longer than 255.
    std::array<char, 256> buffer{};
    const std::size_t length =
        std::min(command.find('\0'), std::min<std::size_t>(command.size(), 255));
    std::copy_n(command.data(), length, buffer.data());
    service_->execute(std::string_view(buffer.data(), length));
}

} // namespace talora
