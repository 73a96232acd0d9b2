#pragma once
// The errors by which an installation step gives up the run. One trap, in
// the start handler, catches them all.

#include <stdexcept>
#include <string>

namespace talora {

// The installer's abort: a step cannot go on. It may carry the reason, in
// French (UTF-8), for the detail of the error box.
class EInstallAbort : public std::exception {
public:
    EInstallAbort() = default;
    explicit EInstallAbort(std::string reason) : reason_(std::move(reason)) {}
    [[nodiscard]] const char* what() const noexcept override { return "EInstallAbort"; }
    [[nodiscard]] const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The file system reported a failure (open, read, write, close, or a write
// that took fewer bytes than it was given). what() is the reason in French
// (UTF-8).
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(std::string what) : std::runtime_error(std::move(what)) {}
};

// A text that should be a signed 32-bit integer is not one. what() is the
// reason in French (UTF-8).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::string what) : std::runtime_error(std::move(what)) {}
};

} // namespace talora
