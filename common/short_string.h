#pragma once
// A byte string of bounded length in the Windows ANSI code page: a stored
// field of capacity N takes N + 1 bytes (length byte, then the characters).
// Any operation whose result would be longer keeps its first N bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace talora {

template <std::size_t N> class BasicShortString {
    static_assert(N >= 1 && N <= 255, "a ShortString holds at most 255 characters");

public:
    static constexpr std::size_t capacity = N;

    BasicShortString() = default;
    BasicShortString(std::string_view text) { assign(text); } // NOLINT: implicit on purpose
    BasicShortString(const char* text) : BasicShortString(std::string_view(text)) {}
    BasicShortString(const std::string& text) : BasicShortString(std::string_view(text)) {}
    template <std::size_t M>
    BasicShortString(const BasicShortString<M>& other) : BasicShortString(other.view()) {}

    void assign(std::string_view text) { bytes_.assign(text.substr(0, std::min(text.size(), N))); }
    // Appends, keeping the first N bytes of the result.
    BasicShortString& append(std::string_view text) {
        const std::size_t room = N - bytes_.size();
        bytes_.append(text.substr(0, std::min(room, text.size())));
        return *this;
    }
    BasicShortString& operator+=(std::string_view text) { return append(text); }
    BasicShortString& operator+=(char c) { return append(std::string_view(&c, 1)); }

    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }
    [[nodiscard]] std::string_view view() const { return bytes_; }
    [[nodiscard]] const std::string& str() const { return bytes_; }
    // Byte i counting from 0; the caller checks i < size().
    [[nodiscard]] std::uint8_t byteAt(std::size_t i) const {
        return static_cast<std::uint8_t>(bytes_[i]);
    }
    operator std::string_view() const { return bytes_; } // NOLINT

    // One comparison for every right-hand side that views as bytes.
    friend bool operator==(const BasicShortString& a, std::string_view b) { return a.view() == b; }

private:
    std::string bytes_;
};

using ShortString = BasicShortString<255>;

// Concatenation keeps the first N bytes of the result, N of the left operand.
template <std::size_t N>
BasicShortString<N> operator+(BasicShortString<N> left, std::string_view right) {
    left.append(right);
    return left;
}

// Would the text fit into a ShortString of capacity N without a cut?
template <std::size_t N = 255> constexpr bool fitsShortString(std::string_view text) {
    return text.size() <= N;
}

} // namespace talora
