#pragma once
// Writing the answer file into the questionnaire's folder: under a temporary
// name in the same folder, flushed to the disk, then given its real name,
// which never replaces an existing file (the next number is taken instead).
// A reviewer reading the folder meanwhile never sees half a file.

#include <string>
#include <string_view>
#include <variant>

namespace talora::taker {

struct WriteFailure {
    int error = 0; // errno
};

class AnswerOutput {
public:
    virtual ~AnswerOutput() = default;
    // Writes bytes as a new file folder/BASE.REP, BASE2.REP...: the name
    // given (no folder), or the failure.
    virtual std::variant<std::string, WriteFailure>
    writeNew(const std::string& folder, std::string_view base, std::string_view bytes) = 0;
};

class HostAnswerOutput final : public AnswerOutput {
public:
    std::variant<std::string, WriteFailure>
    writeNew(const std::string& folder, std::string_view base, std::string_view bytes) override;
};

// Why the answer file could not be written into folder (UTF-8), one French
// sentence; `missing` says what became of a folder that is not there
// ("n'existe plus", "est introuvable").
std::string writeFailureReason(const WriteFailure& failure, std::string_view folder,
                               std::string_view missing);

// The pupil's message at the hand-in: the reason, then what to do; the pass
// is kept.
std::string writeFailureMessage(const WriteFailure& failure, std::string_view folder);

} // namespace talora::taker
