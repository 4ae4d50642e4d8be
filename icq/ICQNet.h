#pragma once

#include "common/ICQTypes.h"
#include "icq/PacketBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TEventSocket;

// The client's connection to the server: owns the socket, cuts the incoming byte stream into whole
// FLAP frames and sends ready-built ones. It never looks inside a SNAC.
class TICQNet {
public:
    TICQNet();
    ~TICQNet();
    TICQNet(const TICQNet&) = delete;
    TICQNet& operator=(const TICQNet&) = delete;

    // Drops any existing connection, then connects to Host:Port with the current configuration.
    void OpenConnection();
    // Sends one complete frame, header included; dropped silently when there is no connection.
    void SendFrame(const void* Buffer, size_t Length);
    // Releases the connection and reports OnNetDisconnect.
    void CloseConnection();
    // Releases the connection without any report.
    void ReleaseSockets();

    std::string Host;
    std::string GatewayHost;
    uint16_t Port = 0;
    TProxyType ProxyType = P_NONE;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    std::string ProxyUserID;
    std::string ProxyPass;
    bool ProxyAuth = false;
    bool ProxyResolve = false;
    TICQLangType ErrorLanguage = LANG_EN;

    std::function<void(TICQNet*, TErrorType ErrorType, std::string ErrorMsg)> OnNetError;
    // The data pointer is valid only during the call.
    std::function<void(const TFlapHeader& Header, const uint8_t* Data)> OnFrame;
    std::function<void(TICQNet*)> OnNetDisconnect;
    std::function<void(TICQNet*)> OnNetConnectError;
    std::function<void(TICQNet*, const void* Buffer, uint32_t BufLen, bool Incoming)> OnFrameDump;

private:
    void BindSocketEvents(TEventSocket& Socket);
    void HandleSocketError(TErrorType ErrorType, const std::string& ErrorMsg);
    void HandleSocketConnectError();
    void HandleSocketDisconnect();
    // Collects bytes into whole frames; stops at the first protocol error.
    void Reassemble(const uint8_t* Bytes, size_t Count);
    void ReportProtocolError(int TextNumber);

    uint8_t RecvBuffer[FlapHeaderSize + PacketCapacity] = {};
    uint16_t RecvCount = 0;
    TFlapHeader RecvHeader;
    bool HeaderParsed = false;
    uint32_t SocketGeneration = 0;  // advanced by every release
    std::unique_ptr<TEventSocket> MainSocket;
};
