// Packets a stranger sends to the listening port: the peer init and message packets, both as they
// come (almost never passing the check word) and scrambled first, so the reader of an unscrambled
// message is reached too.
#include "direct/PeerPackets.h"
#include "direct/PeerScramble.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto length = static_cast<uint32_t>(size);
    TPeerInit init;
    ReadPeerInit(data, length, init);
    TPeerMessage message;
    ReadPeerMessage(data, length, message);
    if (size > 1) {
        std::vector<uint8_t> scrambled(data, data + size);
        ScramblePeerBytes(scrambled.data() + 1, length - 1, 0, 0);
        ReadPeerMessage(scrambled.data(), length, message);
    }
    return 0;
}
