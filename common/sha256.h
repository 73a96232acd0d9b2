#pragma once
// SHA-256 (FIPS 180-4), for checking installed files against the list that
// the diskette-set builder writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talora {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    // The digest of everything given; the object is then spent.
    [[nodiscard]] Sha256Digest finish();

private:
    void block(const std::uint8_t* data);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

// 64 small hexadecimal digits.
std::string toHex(const Sha256Digest& digest);
// The digest of 64 hexadecimal digits (either case); nullopt otherwise.
std::optional<Sha256Digest> digestFromHex(std::string_view hex);

} // namespace talora
