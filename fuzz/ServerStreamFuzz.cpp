// The client's receive path from the server: bytes through frame reassembly, the SNAC header and
// the message decoder. The input is cut into chunks whose sizes it chooses itself (one length byte
// before each chunk), and the bytes after a protocol error are fed on as a socket would.
#include "icq/ICQNet.h"
#include "icq/ServerMessageParser.h"
#include "wire/PacketBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TICQNet net;
    net.OnFrame = [](const TFlapHeader& header, const uint8_t* frame) {
        if (header.Channel != 2) {
            return;
        }
        TPacketBuffer packet;
        LoadPacket(packet, frame, header.Length);
        const TSnacHeader snac = ReadSnacHeader(packet);
        DecodeServerSnac(snac, packet, header.Length, true);
    };
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = std::min<size_t>(1 + data[pos] * 8u, size - pos - 1);
        ++pos;
        net.Receive(data + pos, chunk);
        pos += chunk;
    }
    return 0;
}
