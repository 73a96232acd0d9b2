#pragma once
// Free system resources as the old desktop reported them, read from this
// host: each a percentage from 0 to 100 of that resource that is free.
//   GDI heap  = free memory (MemAvailable of MemTotal in /proc/meminfo)
//   USER heap = free file handles of this process (open ones against its limit)
//   system    = the lower of the two

#include <cstdint>
#include <optional>
#include <string_view>

namespace talora {

enum class ResourceKind : int { System = 0, Gdi = 1, User = 2 };

// The percentage of free memory in the text of /proc/meminfo; nullopt when
// MemTotal or MemAvailable is missing or MemTotal is 0.
std::optional<int> freeMemoryPercent(std::string_view meminfo);
// The percentage of free handles, given the open ones and the limit.
int freeHandlesPercent(std::uint64_t open, std::uint64_t limit);

// The host's free resources of one kind, 0 to 100 (100 when the host does not
// tell).
int GetFreeSystemResources(int kind);

} // namespace talora
