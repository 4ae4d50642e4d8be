#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parrox::test {

enum class OscarLink { Login, Service };

// One frame the client sent, exactly as it arrived.
struct RecordedFrame {
    OscarLink Link = OscarLink::Login;
    int ConnectionId = 0;  // counts the accepted connections of both ports from 1
    uint8_t Channel = 0;
    uint16_t Sequence = 0;
    std::string Bytes;  // the whole frame, header included
    std::chrono::steady_clock::time_point Arrived;

    std::string Data() const { return Bytes.substr(6); }
    // For channel-2 frames: the SNAC family and subtype, and the bytes after the 10-byte SNAC header.
    uint16_t Family() const;
    uint16_t SubType() const;
    std::string SnacBody() const;
    bool IsSnac(uint16_t family, uint16_t subType) const;
    bool IsSnac(uint32_t snac) const;  // a SnacId
};

// A channel-1 text message (SNAC 4,6) the client sent, decoded.
struct ReceivedText {
    uint32_t UIN = 0;
    std::string Text;
    std::chrono::steady_clock::time_point Arrived;
};

// A message the server keeps for the account while it is offline.
struct OscarStoredMessage {
    uint32_t From = 0;
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
    uint16_t Kind = 1;  // 1 a text, 4 a URL
    std::string Text;
};

// How the service server treats its rate classes.
enum class OscarRates {
    None,       // it announces no class, so the client limits nothing
    Announced,  // it announces the classic classes but counts nothing (the default)
    // It also counts each service connection's levels as a real server does: a rate change notice
    // when a class falls below its alert or limit level and when it climbs back above its clear
    // level, SNACs below the limit level refused (not acted on), and the session dropped when a
    // class falls below its disconnect level.
    Enforced
};

// One rate class the service server announces.
struct OscarRateClass {
    uint16_t Id = 0;
    uint32_t Window = 0;
    uint32_t Clear = 0;
    uint32_t Alert = 0;
    uint32_t Limit = 0;
    uint32_t Disconnect = 0;
    uint32_t Max = 0;
    std::vector<uint32_t> Members;  // SnacIds; what no class lists counts in class 1
};

// An OSCAR login server and service server on 127.0.0.1 with free ports, run by one thread of its own.
// The login server greets, checks the login packet (UIN and protected password) and redirects to the
// service server with a cookie; the service server checks the cookie and drives the set-up in the
// service's order. Tests script further server packets from the main thread (they are queued and sent
// by the server thread, so no call blocks) and read back every frame the client sent, in order.
class OscarTestServer {
public:
    // A login port of 0 picks a free one; a given one lets a test start the server again where a
    // client expects it.
    explicit OscarTestServer(uint16_t loginPort = 0);
    ~OscarTestServer();
    OscarTestServer(const OscarTestServer&) = delete;
    OscarTestServer& operator=(const OscarTestServer&) = delete;

    uint16_t LoginPort() const { return LoginPortNumber; }
    uint16_t ServicePort() const { return ServicePortNumber; }

    // The one account the login server accepts.
    void AcceptAccount(uint32_t uin, const std::string& password);
    // The cookie the redirect carries (binary, with zero bytes).
    static std::string Cookie();

    // ---- Behaviour of the login and service servers ----
    // When false, the login server accepts connections but never speaks.
    void SetLoginHello(bool send);
    // Replaces the login reply to every login packet with these channel-4 data bytes.
    void SetLoginReply(const std::string& channel4Data);
    // The "host:port" the redirect names; by default 127.0.0.1 and the service port.
    void SetServiceAddress(const std::string& hostPort);
    // When false, the service server leaves the privacy-rights request unanswered and the set-up unfinished.
    void SetFinishSetup(bool finish);
    // For the connections that ask for the rate classes from now on.
    void SetRates(OscarRates rates);
    // The classes the service server announces: the classic values, the message SNAC (4,6) in class 1.
    static const std::vector<OscarRateClass>& RateClasses();

    // ---- Scripted replies to the client's requests, on either server ----
    // Answers each server-side information request of the meta type whose subtype is `requestSubType`
    // with these SNACs (15, 03), in order; each reply is given as its bytes after the echoed request
    // sequence (subtype, status, fields), and the server wraps it with the request's own UIN and sequence.
    void ScriptInfoReplies(uint16_t requestSubType, const std::vector<std::string>& replies);
    // Answers each SNAC (family, subType) the client sends with the SNAC (replyFamily, replySubType).
    void ScriptSnacReply(uint16_t family, uint16_t subType, uint16_t replyFamily, uint16_t replySubType,
                         uint16_t flags, const std::string& body);

    // ---- Scripted packets to the newest service connection (dropped when there is none) ----
    void SendRaw(const std::string& bytes);
    void SendFrame(uint8_t channel, const std::string& data);
    void SendSnac(uint16_t family, uint16_t subType, uint16_t flags, const std::string& body);
    void SendSnac(uint32_t snac, uint16_t flags, const std::string& body);  // a SnacId
    void SendChannel1Message(uint32_t from, const std::string& text, uint16_t charset = 0);
    // The same message count times, queued at once.
    void SendChannel1Burst(uint32_t from, const std::string& text, int count);
    // A rendezvous message; type 0xE8 with flags 3 asks for the away message.
    void SendChannel2Message(uint32_t from, const std::string& text, uint8_t type = 1, uint8_t flags = 0,
                             uint16_t messageSeq = 0xFFFE);
    void SendChannel4Message(uint32_t from, const std::string& text, uint16_t kind = 1);
    void SendOfflineMessage(uint32_t from, int year, int month, int day, int hour, int minute, uint16_t kind,
                            const std::string& text);
    void SendOfflineMessagesEnd();
    // Keeps a message for the account, as the service does while the account is offline: every
    // stored-messages request (0x003C) of a service connection is answered with all of them and
    // the end marker, until a delete request (0x003E) removes them.
    void StoreMessage(const OscarStoredMessage& message);
    int StoredMessageCount() const;
    void SendOnlineNotice(uint32_t uin, uint32_t status);
    void SendOfflineNotice(uint32_t uin);
    void SendAddedYou(uint32_t uin);
    void SendIcbmError(uint16_t code);
    void SendDisconnectNotice(uint16_t reason, const std::string& description);
    // Closes every client connection at once.
    void DropConnections();
    // Ends every client connection with a reset, as a server that forgot them answers: over a
    // path that loses packets the client hears nothing at all.
    void ResetConnections();

    // ---- What the client sent ----
    std::vector<RecordedFrame> Frames() const;
    std::vector<RecordedFrame> ServiceSnacs() const;
    std::vector<ReceivedText> TextMessages() const;
    int TextMessageCount() const;  // cheap, for polling loops
    // An event descriptor that becomes readable whenever frames from the client have arrived, so a
    // waiting main loop can sleep on it (reading it is the waiter's business).
    int ArrivalDescriptor() const { return ArrivalSignal; }
    // When the server last wrote bytes to a client.
    std::chrono::steady_clock::time_point LastSent() const;
    int LoginPackets() const;   // login packets received (right or wrong)
    int ClientReadyCount() const;  // client-ready SNACs (1,2) received
    int ConnectionCount() const;
    int OpenConnections() const;
    // With OscarRates::Enforced: the lowest level any class of any connection reached (the largest
    // number before any SNAC was counted), the SNACs refused below the limit level and the sessions
    // dropped below the disconnect level.
    uint32_t LowestRateLevel() const;
    int RateRefusals() const;
    int RateDisconnects() const;
    void ClearRecord();

private:
    struct Connection;

    void Run();
    void AcceptOn(int listener, OscarLink link);
    bool ReadFrom(Connection& connection);
    enum class RateVerdict { Accept, Refuse, Drop };
    // Counts an arriving SNAC in its class, with OscarRates::Enforced.
    RateVerdict CountRate(Connection& connection, const RecordedFrame& frame);
    void QueueRateChange(Connection& connection, uint16_t code, const OscarRateClass& rates, uint32_t level);
    void WriteTo(Connection& connection);
    void HandleFrame(Connection& connection, const RecordedFrame& frame);
    void HandleLoginFrame(Connection& connection, const RecordedFrame& frame);
    void HandleServiceFrame(Connection& connection, const RecordedFrame& frame);
    void HandleServiceSnac(Connection& connection, const RecordedFrame& frame);
    void QueueFrame(Connection& connection, uint8_t channel, const std::string& data);
    void QueueSnac(Connection& connection, uint32_t snac, uint16_t flags, const std::string& body);
    Connection* NewestService();
    bool AnswerScripted(Connection& connection, const RecordedFrame& frame);
    // Answers the stored-messages request and the delete request; returns whether the SNAC was one.
    bool AnswerStoredMessages(Connection& connection, const RecordedFrame& frame);
    void Wake();

    mutable std::mutex Lock;
    std::vector<std::unique_ptr<Connection>> Connections;
    std::vector<RecordedFrame> Record;
    uint32_t AccountUin = 0;
    std::string AccountPassword;
    bool LoginHello = true;
    bool HasLoginReply = false;
    std::string LoginReply;
    std::string ServiceAddress;
    bool FinishSetup = true;
    OscarRates Rates = OscarRates::Announced;
    uint32_t LowestLevel = UINT32_MAX;
    int RateRefusalTotal = 0;
    int RateDisconnectTotal = 0;
    std::map<uint16_t, std::vector<std::string>> InfoScripts;
    std::map<uint32_t, std::string> SnacScripts;
    std::vector<OscarStoredMessage> StoredMessages;
    int LoginPacketCount = 0;
    int ClientReadyTotal = 0;
    int TextMessageTotal = 0;
    int ConnectionTotal = 0;
    bool DropRequested = false;
    bool ResetRequested = false;
    bool StopRequested = false;

    int LoginListener = -1;
    int ServiceListener = -1;
    int WakeDescriptor = -1;
    int ArrivalSignal = -1;
    std::chrono::steady_clock::time_point LastSendTime;
    uint16_t LoginPortNumber = 0;
    uint16_t ServicePortNumber = 0;
    std::thread Worker;
};

}  // namespace parrox::test
