// The client's receive path from the server: bytes through frame reassembly, the frame's line in
// the log (secrets masked), the SNAC header and the decoder the client hands the SNAC to (the
// session's, or the directory services'). The input is cut into chunks whose sizes it chooses
// itself (one length byte before each chunk), and the bytes after a protocol error are fed on as a
// socket would.
#include "icq/DirectoryReplies.h"
#include "icq/ICQNet.h"
#include "icq/IcqLog.h"
#include "icq/ServerMessageParser.h"
#include "wire/PacketBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TICQNet net;
    net.OnFrameDump = [](TICQNet*, const void* frame, uint32_t length, bool incoming) {
        LoggedFrame(static_cast<const uint8_t*>(frame), length, incoming);
    };
    net.OnFrame = [](const TFlapHeader& header, const uint8_t* frame) {
        if (header.Channel != 2) {
            return;
        }
        TPacketBuffer packet;
        LoadPacket(packet, frame, header.Length);
        const TSnacHeader snac = ReadSnacHeader(packet);
        if (IsDirectoryReply(snac, packet))
            DecodeDirectoryReply(snac, packet, header.Length);
        else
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
