#pragma once
// The client end of a conversation with a command service, and the
// conversation with the program menu's service "PROGMAN".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

// What carries out the command texts sent on a conversation.
class CommandService {
public:
    virtual ~CommandService() = default;
    // One command text (Windows ANSI code page). Never throws; what the
    // service makes of the text is its own affair.
    virtual void execute(std::string_view command) noexcept = 0;
    // The files it has written so far (host paths), for whoever must be able
    // to take them away again.
    [[nodiscard]] virtual std::vector<std::string> filesWritten() const { return {}; }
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
    // The files the service has written for the commands (host paths).
    [[nodiscard]] virtual std::vector<std::string> filesWritten() const { return {}; }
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
    [[nodiscard]] std::vector<std::string> filesWritten() const override {
        return service_ ? service_->filesWritten() : std::vector<std::string>{};
    }

private:
    std::unique_ptr<CommandService> service_;
    bool open_ = false;
};

} // namespace talora
