#pragma once

#include <array>
#include <cstdint>

// The SOCKS5 proxy's replies (RFC 1928 with the authentication of RFC 1929), judged byte by byte
// as they arrive and without any connection, so that the handshake and its fuzz target read them
// alike: the method selection, the authentication status when the proxy asked for it, and the
// connect reply, whose length its address type gives. Only the first five bytes of a reply are
// ever looked at, so only they are kept.
class TSocks5ReplyReader {
public:
    enum class Step {
        NeedMore,            // the reply is not complete yet
        SendAuthentication,  // the proxy chose user name and password
        SendConnectRequest,  // the proxy needs no (more) authentication
        Refused,             // RefusalText says why; nothing more is read
        Connected,           // the whole connect reply is in
    };

    // Waits for the method selection again.
    void Restart();
    Step Feed(uint8_t Byte);
    // The error text of the refusal: 16 (method), 17 (authentication) or 18 (connect).
    int RefusalText() const { return refusalText; }

private:
    enum class Stage { MethodSelection, Authentication, ConnectReply, Done };

    Step JudgeMethodSelection();
    Step JudgeAuthentication();
    Step JudgeConnectReply();
    // The length of the connect reply read so far from its address type: 0 while not yet known,
    // -1 for an address type that the protocol does not have.
    int ConnectReplySize() const;
    Step Refuse(int Text);

    Stage stage = Stage::MethodSelection;
    std::array<uint8_t, 5> head{};
    uint32_t count = 0;
    int refusalText = 0;
};
