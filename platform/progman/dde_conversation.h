#pragma once
// The client end of a conversation with a command service, and the
// conversation with the program menu's service "PROGMAN".

#include <memory>
#include <string>
#include <string_view>

namespace talora {

// What carries out the command texts sent on a conversation.
class CommandService {
public:
    virtual ~CommandService() = default;
    // One command text (Windows ANSI code page). Never throws; what the
    // service makes of the text is its own affair.
    virtual void execute(std::string_view command) noexcept = 0;
};

class DdeConversation {
public:
    virtual ~DdeConversation() = default;
    // Opens the link; false, and the conversation stays closed, when no
    // service of that name and topic answers.
    virtual bool setLink(std::string_view service, std::string_view topic) = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Hands a command text to the service. The text is sent as at most 255
    // characters and a terminator; longer texts keep their first 255. Does
    // nothing on a closed conversation. The caller never learns the outcome.
    virtual void executeMacro(std::string_view command, bool wait) = 0;
};

// A conversation that the "PROGMAN" service (topic "PROGMAN") answers when a
// service is given; with none, nobody answers and the conversation stays
// closed.
class ProgmanConversation final : public DdeConversation {
public:
    explicit ProgmanConversation(std::unique_ptr<CommandService> service)
        : service_(std::move(service)) {}

    bool setLink(std::string_view service, std::string_view topic) override;
    [[nodiscard]] bool isOpen() const override { return open_; }
    void executeMacro(std::string_view command, bool wait) override;

private:
    std::unique_ptr<CommandService> service_;
    bool open_ = false;
};

} // namespace talora
