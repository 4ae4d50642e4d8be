#pragma once

#include <cstdint>

// Where the listening server of direct connections may listen, held once for the whole process,
// and the two helpers that choose its port and name this machine's address.

// The first and the last port that FindFreePort may choose.
uint16_t PortRangeFirst();
uint16_t PortRangeLast();
void SetPortRange(uint16_t First, uint16_t Last);

// The IPv4 address (network byte order) that listening sockets bind to: any local address unless
// set otherwise (tests keep it on the loopback address).
uint32_t ListenAddress();
void SetListenAddress(uint32_t Address);

// The first port of the range, in ascending order, that a fresh TCP socket can be bound to on the
// listen address; 0 when none can, when the range is empty (last below first) or when no socket
// can be made. Nothing stays bound.
uint16_t FindFreePort();

// This machine's address in network byte order: the last IPv4 address that a lookup of the local
// host name gives; all bits set when the name or the lookup fails.
uint32_t LocalAddress();
