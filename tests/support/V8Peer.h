#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parrox::test {

// The other end of a direct connection, as a real ICQ client (peer protocol version 8) speaks it:
// it connects to a loopback port, sends framed packets (16-bit little-endian length first) and
// collects the framed packets that come back. Its socket never blocks the caller, so tests spin the
// Qt loop with WaitUntil while the bot answers.
class V8Peer {
public:
    struct Identity {
        uint32_t Uin = 0;
        uint32_t Cookie = 0;  // as the service announced it for this peer
        uint16_t Port = 0;    // the peer's own listening port
    };

    explicit V8Peer(uint16_t port);
    ~V8Peer();
    V8Peer(const V8Peer&) = delete;
    V8Peer& operator=(const V8Peer&) = delete;

    bool Connected() const { return connected; }

    // The peer init as a client sends it (command 0xFF, 48 bytes).
    static std::string PeerInit(const Identity& self, uint32_t receiverUin, uint16_t version = 8,
                                uint8_t connectionType = 4);
    static std::string PeerInitAck();
    // The peer init 2 of the connecting side.
    static std::string PeerInit2();
    // A scrambled message packet: subcommand, sequence, type, and for texts the text.
    static std::string Message(uint16_t subcommand, uint16_t sequence, uint16_t type, const std::string& text);

    // Sends the packet with its length in front.
    void Send(const std::string& packet);
    // Sends bytes as they are, one write per byte when split.
    void SendRaw(const std::string& bytes, bool oneByteAtATime = false);
    void Close();

    // Every whole packet received so far (without the length field), in order.
    const std::vector<std::string>& Packets();
    // Whether the other side has closed the connection.
    bool Closed();

    // The handshake of a connecting client up to both peer init 2 packets: init, then (after the
    // acknowledgement and the bot's init) acknowledgement and init 2. Returns whether the bot's
    // init 2 arrived.
    bool Handshake(const Identity& self, uint32_t botUin);

private:
    void ReadAvailable();

    int handle = -1;
    bool connected = false;
    bool closed = false;
    std::string pending;
    std::vector<std::string> packets;
};

}  // namespace parrox::test
