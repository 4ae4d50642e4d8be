#pragma once

#include <cstdint>
#include <string>

// The address value that stands for "no address" (all bits set), as a failed lookup gives it.
constexpr uint32_t NoAddress = 0xFFFFFFFF;

// The IPv4 address of Host in network byte order. A dotted address is converted without any
// lookup; a name is looked up and its first IPv4 address taken. On failure gives NoAddress and,
// when ErrorCode is given, stores the resolver's error code there.
uint32_t ResolveHost(const std::string& Host, int* ErrorCode = nullptr);
