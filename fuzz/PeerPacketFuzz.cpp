// Packets a stranger sends to the listening port: the peer init and scrambled message packets.
#include "direct/PeerPackets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<uint32_t>(size);
    TPeerInit init;
    ReadPeerInit(data, length, init);
    TPeerMessage message;
    ReadPeerMessage(data, length, message);
    return 0;
}
