#pragma once
// Random numbers a test can foresee: a fixed step from a seed, so that join
// codes and tokens come out the same at every run.

#include "pupil_order.h"

#include <cstdint>

namespace talora::testing {

class CountingRandom final : public taker::RandomSource {
public:
    explicit CountingRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() override { return state_ += 0x9E3779B97F4A7C15ull; }

private:
    std::uint64_t state_;
};

} // namespace talora::testing
