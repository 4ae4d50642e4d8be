/*
 * Plays a version-8 peer client over a loopback TCP connection. The static builders join
 * little-endian fields into packets. Send puts a 2-byte length in front and SendRaw writes the
 * bytes. Packets and Closed both drain the socket without blocking through ReadAvailable, which
 * cuts the stream into whole packets kept in arrival order. Handshake chains these steps, spinning
 * WaitUntil between them until enough packets or a close arrive.
 */
#include "support/V8Peer.h"

#include "direct/PeerScramble.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <initializer_list>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parrox::test {

namespace {

// Least significant byte first, keeping only the low size bytes: LE(0x1234, 2) gives 34 12.
std::string LE(uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

// Most significant byte first: BE(0x1234, 2) gives 12 34.
std::string BE(uint32_t value, int size)
{
    std::string bytes;
    for (int i = size - 1; i >= 0; --i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

// Appending part by part: GCC 12 misreads a chain of + starting at a literal as overlapping copies.
std::string Joined(std::initializer_list<std::string> parts)
{
    std::string bytes;
    for (const std::string& part : parts)
        bytes += part;
    return bytes;
}

}  // namespace

V8Peer::V8Peer(uint16_t port) : handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // connected holds only connect's result; a failed socket() leaves handle at -1, so connect
    // fails too.
    connected = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

V8Peer::~V8Peer()
{
    Close();
}

std::string V8Peer::PeerInit(const Identity& self, uint32_t receiverUin, uint16_t version, uint8_t connectionType)
{
    const std::string loopback("\x7F\x00\x00\x01", 4);
    // Every field is little-endian except the cookie, which goes out big-endian.
    return Joined({"\xFF", LE(version, 2), LE(43, 2), LE(receiverUin, 4), LE(0, 2), LE(self.Port, 4), LE(self.Uin, 4),
                   loopback, loopback, std::string(1, static_cast<char>(connectionType)), LE(self.Port, 4),
                   BE(self.Cookie, 4), LE(0x50, 4), LE(3, 4), LE(0, 4)});
}

std::string V8Peer::PeerInitAck()
{
    return LE(1, 4);
}

std::string V8Peer::PeerInit2()
{
    return Joined({"\x03", LE(10, 4), LE(1, 4), LE(0, 4), LE(0, 4), LE(0, 4), LE(0, 4), LE(0, 4), LE(0x00040001, 4)});
}

std::string V8Peer::Message(uint16_t subcommand, uint16_t sequence, uint16_t type, const std::string& text)
{
    // The text length counts the closing NUL, so "hi" gives 3. Only the bytes after the leading
    // command byte are scrambled.
    std::string packet = Joined({"\x02", LE(0, 4), LE(subcommand, 2), LE(14, 2), LE(sequence, 2), std::string(12, '\0'),
                                 LE(type, 2), LE(0, 2), LE(0, 2), LE(text.size() + 1, 2), text, std::string(1, '\0'),
                                 LE(0, 4), LE(0x00FFFFFF, 4)});
    ScramblePeerBytes(reinterpret_cast<uint8_t*>(packet.data()) + 1, packet.size() - 1);
    return packet;
}

void V8Peer::Send(const std::string& packet)
{
    // The prefix counts the packet but not itself: a 5-byte packet goes out as 05 00 and then the
    // packet.
    SendRaw(LE(packet.size(), 2) + packet);
}

void V8Peer::SendRaw(const std::string& bytes, bool oneByteAtATime)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // In one-byte mode each send carries a single byte with a 1 ms pause after it, so the
        // receiver gets the bytes in separate reads.
        const std::size_t count = oneByteAtATime ? 1 : bytes.size() - at;
        const ssize_t sent = ::send(handle, bytes.data() + at, count, MSG_NOSIGNAL);
        // On an error or a zero-byte send the rest is dropped without a report.
        if (sent <= 0)
            return;
        at += sent;
        if (oneByteAtATime)
            WaitUntil([] { return false; }, std::chrono::milliseconds(1));
    }
}

void V8Peer::Close()
{
    if (handle >= 0)
        ::close(handle);
    // Resetting handle lets the destructor call Close again after an explicit Close without
    // closing twice.
    handle = -1;
}

const std::vector<std::string>& V8Peer::Packets()
{
    ReadAvailable();
    return packets;
}

bool V8Peer::Closed()
{
    ReadAvailable();
    return closed;
}

bool V8Peer::Handshake(const Identity& self, uint32_t botUin)
{
    Send(PeerInit(self, botUin));
    // The first two packets are the bot's acknowledgement and its own init. A timeout or a close
    // ends the handshake with false.
    if (!WaitUntil([&] { return Packets().size() >= 2 || closed; }) || closed)
        return false;
    Send(PeerInitAck());
    Send(PeerInit2());
    // The third packet is the bot's init 2.
    return WaitUntil([&] { return Packets().size() >= 3 || closed; }) && !closed;
}

void V8Peer::ReadAvailable()
{
    char bytes[4096];
    while (handle >= 0 && !closed) {
        const ssize_t got = ::recv(handle, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got > 0) {
            pending.append(bytes, got);
            continue;
        }
        // A zero read is an orderly close; any error other than EAGAIN also ends reading for good.
        if (got == 0 || errno != EAGAIN)
            closed = true;
        break;
    }
    while (pending.size() >= 2) {
        // The length is little-endian (05 00 means 5). A packet is taken only when all length + 2
        // bytes are there; a partial one stays in pending for the next call.
        const std::size_t length = static_cast<uint8_t>(pending[0]) | static_cast<uint8_t>(pending[1]) << 8;
        if (pending.size() < length + 2)
            break;
        packets.push_back(pending.substr(2, length));
        pending.erase(0, length + 2);
    }
}

}  // namespace parrox::test
