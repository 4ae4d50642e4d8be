#pragma once

#include "common/ICQTypes.h"
#include "transport/NetBuffer.h"
#include "transport/TunnelProtocol.h"
#include "wire/PacketBuffer.h"

#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TEventSocket;

// The client's connection to the server: owns the socket, cuts the incoming byte stream into whole
// FLAP frames and sends ready-built ones. It never looks inside a SNAC.
//
// With a SOCKS or HTTPS proxy only the socket's class differs. With the HTTP tunnel (P_HTTP) the
// session runs over short HTTP requests through a proxy to the gateway GatewayHost: the main
// socket carries the hello and then one monitor request after another, which bring the server's
// bytes in tunnel records; a second socket posts what the client sends, one data request per
// connection. A gateway answer that leaves no valid session (no session start, or one whose host
// is no host name) ends the attempt like the gateway's close record. A monitor request goes out
// only once the previous one is answered, and after an answer that brought neither data nor a
// session no sooner than EmptyAnswerPause after the previous one.
class TICQNet {
public:
    static constexpr std::chrono::milliseconds EmptyAnswerPause{1000};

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
    // Bytes as the main socket hands them over; the fuzz targets feed the receive path here.
    void Receive(const uint8_t* Data, size_t Length);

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
    // The main socket's limits for a peer that stops answering; the tunnel's sockets have none.
    std::chrono::seconds DeadPeerLimit{0};

    // ErrorNumber is the text's number in the error table.
    std::function<void(TICQNet*, TErrorType ErrorType, std::string ErrorMsg, int ErrorNumber)> OnNetError;
    // The data pointer is valid only during the call.
    std::function<void(const TFlapHeader& Header, const uint8_t* Data)> OnFrame;
    std::function<void(TICQNet*)> OnNetDisconnect;
    std::function<void(TICQNet*)> OnNetConnectError;
    std::function<void(TICQNet*, const void* Buffer, uint32_t BufLen, bool Incoming)> OnFrameDump;

private:
    // The main socket of the configured kind, not yet connected; null for an unknown kind.
    std::unique_ptr<TEventSocket> NewMainSocket() const;
    // A request socket of the tunnel towards the proxy, for the gateway's session, not yet connected.
    std::unique_ptr<TEventSocket> NewTunnelSocket();
    void BindSocketEvents(TEventSocket& Socket);
    TunnelProxyCredentials Credentials() const;
    // The tunnel's two sockets: an error, failure or end of one of them releases the other.
    void ReleaseOtherSocket(const TEventSocket* Sender);
    void HandleSocketConnect(const TEventSocket* Sender);
    void HandleSocketError(const TEventSocket* Sender, TErrorType ErrorType, const std::string& ErrorMsg);
    void HandleSocketConnectError(const TEventSocket* Sender);
    void HandleSocketDisconnect(const TEventSocket* Sender);
    void HandleSocketReceive(const TEventSocket* Sender, const uint8_t* Data, uint32_t Length);
    void ReadTunnelBody(const uint8_t* Data, uint32_t Length);
    // False for a session-start record that cannot be read or names no proper host.
    bool StartTunnelSession(const TunnelRecord& Record);
    // Ends the attempt as a failed connection with the proxy's text.
    void EndTunnelSession();
    void RequestMonitor();
    // The next monitor request after an answer that brought nothing.
    void PaceMonitor();
    // Posts the login record, or what the queue holds, when the data socket is free.
    void FlushTunnelQueue();
    void FailConnection(TErrorType Type, int TextNumber);
    // Collects bytes into whole frames; stops at the first protocol error.
    void Reassemble(const uint8_t* Bytes, size_t Count);
    void ReportProtocolError(int TextNumber);

    uint8_t RecvBuffer[FlapHeaderSize + PacketCapacity] = {};
    uint16_t RecvCount = 0;
    TFlapHeader RecvHeader;
    bool HeaderParsed = false;
    uint32_t SocketGeneration = 0;  // advanced by every release
    std::unique_ptr<TEventSocket> MainSocket;

    std::unique_ptr<TEventSocket> DataSocket;
    bool DataSocketReady = false;
    TNetBuffer TunnelQueue;
    bool HelloSent = false;
    std::string SessionId;
    std::string SessionHost;
    uint16_t SessionPort = 0;
    uint16_t TunnelSeq = 0;
    bool LoginRecordPending = false;
    std::chrono::steady_clock::time_point LastMonitorRequest;
    QTimer MonitorPause;
};
