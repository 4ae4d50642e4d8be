/*
 * Simulates the login and service servers of the OSCAR protocol on loopback, driven by one worker
 * thread. Run polls both listeners, every open connection and a wake eventfd. ReadFrom cuts
 * incoming bytes into FLAP frames, records each one, puts it through CountRate, and hands accepted
 * frames to HandleLoginFrame or HandleServiceFrame; the replies are queued in the connection's
 * Outgoing. All state is guarded by Lock. Test-thread methods change it under the lock and call
 * Wake so the worker sends the new output or sees the request.
 */
#include "support/OscarTestServer.h"

#include "wire/InfoServiceNumbers.h"
#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace parrox::test {

namespace {

// Big-endian byte writing for the server's packets.
class Bytes {
public:
    Bytes& U8(uint32_t value)
    {
        // Only the low byte is kept, so each wider writer emits its value one byte at a time, most
        // significant first.
        Text.push_back(static_cast<char>(value & 0xFF));
        return *this;
    }
    Bytes& U16(uint32_t value) { return U8(value >> 8).U8(value); }
    Bytes& U32(uint32_t value) { return U16(value >> 16).U16(value); }
    Bytes& U16LE(uint32_t value) { return U8(value).U8(value >> 8); }
    Bytes& U32LE(uint32_t value) { return U16LE(value).U16LE(value >> 16); }
    Bytes& Raw(const std::string& bytes)
    {
        Text += bytes;
        return *this;
    }
    Bytes& Zeros(size_t count)
    {
        Text.append(count, '\0');
        return *this;
    }
    // The length goes out as one byte, so text longer than 255 bytes gets a wrong length.
    Bytes& ByteText(const std::string& text) { return U8(text.size()).Raw(text); }
    Bytes& Tlv(uint16_t type, const std::string& value) { return U16(type).U16(value.size()).Raw(value); }
    // A SNAC header for the command `snac` (a SnacId), request id 0.
    Bytes& SnacHeader(uint32_t snac, uint16_t flags) { return U16(FamilyOf(snac)).U16(SubTypeOf(snac)).U16(flags).U32(0); }
    // Little-endian length that counts the terminating zero.
    Bytes& ZText(const std::string& text) { return U16LE(text.size() + 1).Raw(text).U8(0); }
    std::string Text;
};

// Reads past the end give 0 rather than an error, so callers can pass short frames without
// checking.
uint16_t BigEndian16(const std::string& bytes, size_t at)
{
    if (at + 2 > bytes.size())
        return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

uint16_t LittleEndian16(const std::string& bytes, size_t at)
{
    // Swaps the two bytes that BigEndian16 read. An out-of-range position still gives 0.
    return static_cast<uint16_t>(BigEndian16(bytes, at) >> 8 | (BigEndian16(bytes, at) & 0xFF) << 8);
}

// The TLVs of a run, by type (the first of each type wins).
std::map<uint16_t, std::string> ParseTlvs(const std::string& bytes, size_t from)
{
    std::map<uint16_t, std::string> tlvs;
    while (from + 4 <= bytes.size()) {
        const uint16_t type = BigEndian16(bytes, from);
        const uint16_t length = BigEndian16(bytes, from + 2);
        // A TLV whose length runs past the end ends the parse, and the TLVs before it are kept.
        if (from + 4 + length > bytes.size())
            break;
        // emplace leaves an existing key alone, which is why the first TLV of each type wins.
        tlvs.emplace(type, bytes.substr(from + 4, length));
        from += 4 + length;
    }
    return tlvs;
}

// An information reply (15,03): TLV 1 around the chunk with its little-endian length.
std::string InfoReply(const std::string& chunk)
{
    // The length inside TLV 1 is little-endian and covers only the chunk.
    return Bytes().Tlv(TlvMetaData, Bytes().U16LE(chunk.size()).Raw(chunk).Text).Text;
}

std::string StoredMessageReply(uint32_t own, uint16_t sequence, const OscarStoredMessage& m)
{
    Bytes chunk;
    // The chunk begins with the owner's UIN, the reply type and the request's sequence. The type
    // is big-endian while the fields around it are little-endian, just as in the requests that
    // AnswerScripted and AnswerStoredMessages parse.
    chunk.U32LE(own).U16(InfoReplyStoredMessage).U16LE(sequence).U32LE(m.From).U16LE(m.Year);
    chunk.U8(m.Month).U8(m.Day).U8(m.Hour).U8(m.Minute).U16LE(m.Kind).ZText(m.Text);
    return InfoReply(chunk.Text);
}

std::string StoredMessagesEndReply(uint32_t own, uint16_t sequence)
{
    return InfoReply(Bytes().U32LE(own).U16(InfoReplyStoredMessagesEnd).U16LE(sequence).U8(0).Text);
}

std::string Unprotect(const std::string& protectedPassword)
{
    std::string password = protectedPassword;
    for (size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<char>(password[i] ^ PasswordTable[i % PasswordTable.size()]);
    return password;
}

std::string UinText(uint32_t uin)
{
    return std::to_string(uin);
}

// The head every incoming-message SNAC (4,7) starts with: cookie, message channel, sender.
Bytes MessageHead(uint16_t channel, uint32_t from)
{
    Bytes head;
    // Eight cookie bytes come first, then the message channel, then the sender's UIN as
    // length-prefixed text. TextMessages reads the client's messages with the same layout, with
    // the UIN length at offset 10.
    head.U32(0x12345678).U32(0x9ABC0000 | channel).U16(channel).ByteText(UinText(from));
    return head;
}

// The body of an incoming channel-1 message SNAC (4,7).
std::string Channel1MessageBody(uint32_t from, const std::string& text, uint16_t charset)
{
    const std::string capabilities = "\x01";
    Bytes block;
    block.U16(TlvMessageFeatures).U16(capabilities.size()).Raw(capabilities);
    // The text record holds a charset word and a zero word before the text, so its length is the
    // text's length plus 4.
    block.U16(TlvMessageTextRecord).U16(text.size() + 4).U16(charset).U16(0).Raw(text);
    Bytes body = MessageHead(MessageChannelPlainText, from);
    // After the head come a zero word and a count of 2, which covers the user-class and status
    // TLVs. The message block follows them.
    body.U16(0).U16(2).Tlv(TlvUserClass, Bytes().U16(0x0050).Text).Tlv(TlvStatus, Bytes().U32(0).Text);
    body.Tlv(TlvMessageBlock, block.Text);
    return body.Text;
}

// Listens on `port`, or on a free port when it is 0, and sets `port` to the one in use.
int Listen(uint16_t& port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a fixed login port be bound again soon after an earlier server closed it.
    const int yes = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(descriptor, 16);
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0, the system chose the port, so it is read back from the socket.
    port = ntohs(address.sin_port);
    return descriptor;
}

// The SNAC's class, by the classes' member lists; class 1 holds what none lists.
const OscarRateClass& RateClassOf(uint32_t snac)
{
    const auto& classes = OscarTestServer::RateClasses();
    for (const OscarRateClass& rates : classes)
        if (std::find(rates.Members.begin(), rates.Members.end(), snac) != rates.Members.end())
            return rates;
    // Any SNAC no class lists falls to the first class. Classes 3 to 5 list nothing, so
    // RateClassOf never picks them.
    return classes.front();
}

// The rate information: every class at its maximum, then each class's members.
std::string RateInformation(OscarRates rates)
{
    Bytes info;
    // With OscarRates::None, the reply announces zero classes.
    if (rates == OscarRates::None)
        return info.U16(0).Text;
    const auto& classes = OscarTestServer::RateClasses();
    info.U16(classes.size());
    for (const OscarRateClass& c : classes)
        info.U16(c.Id).U32(c.Window).U32(c.Clear).U32(c.Alert).U32(c.Limit).U32(c.Disconnect).U32(c.Max).U32(c.Max).U32(0).U8(0);
    for (const OscarRateClass& c : classes) {
        info.U16(c.Id).U16(c.Members.size());
        for (uint32_t snac : c.Members)
            info.U16(FamilyOf(snac)).U16(SubTypeOf(snac));
    }
    return info.Text;
}

// One class's level on one connection, counted as a real server counts it.
struct RateCount {
    // The connection's current level for the class. It starts at the class maximum when the rate
    // information is sent.
    uint32_t Level = 0;
    // When the last SNAC of the class arrived, or when the rate information was sent if none has
    // arrived yet.
    std::chrono::steady_clock::time_point Last;
    uint16_t Notified = 0;  // the last notice but a clear one: RateChangeWarning or RateChangeLimit
};

}  // namespace

struct OscarTestServer::Connection {
    // Invalid once Closed is set; Closed must be checked before the descriptor is used.
    int Descriptor = -1;
    OscarLink Link = OscarLink::Login;
    int Id = 0;
    // The FLAP sequence number of the next frame this server sends. QueueFrame increments it for
    // each frame.
    uint16_t Sequence = 0x1000;
    // Bytes received that do not yet make a whole frame.
    std::string Incoming;
    // Frames queued but not yet accepted by the kernel. Run only asks for POLLOUT while this holds
    // something.
    std::string Outgoing;
    // Set to close the connection once Outgoing is empty, so a final reply is still delivered
    // before the close.
    bool CloseWhenSent = false;
    bool Closed = false;
    std::map<uint16_t, RateCount> RateCounts;  // by class, from the rate information on, when enforced
};

uint16_t RecordedFrame::Family() const
{
    // The SNAC header follows the 6-byte FLAP header, so the family is at offset 6 and the subtype
    // at 8.
    return BigEndian16(Bytes, 6);
}

uint16_t RecordedFrame::SubType() const
{
    return BigEndian16(Bytes, 8);
}

std::string RecordedFrame::SnacBody() const
{
    // 6 bytes of FLAP header and 10 of SNAC header come before the body. A frame with only headers
    // gives an empty body.
    return Bytes.size() > 16 ? Bytes.substr(16) : std::string();
}

bool RecordedFrame::IsSnac(uint16_t family, uint16_t subType) const
{
    // The size check keeps a short frame on the SNAC channel from matching family 0 and subtype 0,
    // which BigEndian16 returns for reads past the end.
    return Channel == FlapChannelSnac && Bytes.size() >= 16 && Family() == family && SubType() == subType;
}

bool RecordedFrame::IsSnac(uint32_t snac) const
{
    return IsSnac(FamilyOf(snac), SubTypeOf(snac));
}

OscarTestServer::OscarTestServer(uint16_t loginPort) : LoginPortNumber(loginPort)
{
    // With loginPort 0, Listen writes the chosen port into LoginPortNumber. The service port is
    // always chosen freely.
    LoginListener = Listen(LoginPortNumber);
    ServiceListener = Listen(ServicePortNumber);
    WakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ArrivalSignal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The default service address is this server's own service listener, which the login reply
    // hands to the client.
    ServiceAddress = "127.0.0.1:" + std::to_string(ServicePortNumber);
    // The worker starts last, once every descriptor and field it reads is set.
    Worker = std::thread([this] { Run(); });
}

OscarTestServer::~OscarTestServer()
{
    {
        std::lock_guard guard(Lock);
        // Run checks the flag under Lock at the top of each pass, and Wake makes sure a blocked
        // poll returns to see it.
        StopRequested = true;
    }
    Wake();
    // Joining before closing the descriptors means the worker never polls or writes one that has
    // been closed.
    Worker.join();
    for (auto& connection : Connections)
        if (!connection->Closed)
            ::close(connection->Descriptor);
    ::close(LoginListener);
    ::close(ServiceListener);
    ::close(WakeDescriptor);
    ::close(ArrivalSignal);
}

void OscarTestServer::AcceptAccount(uint32_t uin, const std::string& password)
{
    std::lock_guard guard(Lock);
    // AccountUin 0 means no account, and HandleLoginFrame then rejects every login.
    AccountUin = uin;
    AccountPassword = password;
}

std::string OscarTestServer::Cookie()
{
    std::string cookie;
    // A fixed 256-byte sequence in which byte i is (7i + 3) mod 256, so it starts 3, 10, 17.
    // Because it is fixed, HandleServiceFrame can compare the cookie the client returns against a
    // fresh call.
    for (int i = 0; i < 256; ++i)
        cookie.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    return cookie;
}

void OscarTestServer::SetLoginHello(bool send)
{
    std::lock_guard guard(Lock);
    // Read by AcceptOn, so the setting applies to login connections accepted after it.
    LoginHello = send;
}

void OscarTestServer::SetLoginReply(const std::string& channel4Data)
{
    std::lock_guard guard(Lock);
    // Once set, every login with a UIN gets exactly these bytes as its sign-off data, in place of
    // the password check.
    HasLoginReply = true;
    LoginReply = channel4Data;
}

void OscarTestServer::SetServiceAddress(const std::string& hostPort)
{
    std::lock_guard guard(Lock);
    ServiceAddress = hostPort;
}

void OscarTestServer::SetFinishSetup(bool finish)
{
    std::lock_guard guard(Lock);
    // Read by HandleServiceSnac. Without it, the privacy-rights request falls through to the
    // stored-message and scripted answers.
    FinishSetup = finish;
}

void OscarTestServer::SetRates(OscarRates rates)
{
    std::lock_guard guard(Lock);
    // Takes effect at the next rate request, because that request is where the counting state of a
    // connection is set up.
    Rates = rates;
}

const std::vector<OscarRateClass>& OscarTestServer::RateClasses()
{
    // Classes are looked up by their member lists. Class 1 lists the set-up and messaging SNACs
    // and class 2 only SnacInfoRequest; the rest list none.
    static const std::vector<OscarRateClass> classes = {
        {1, 80, 2500, 2000, 1500, 800, 6000,
         {SnacClientReady, SnacRateAck, SnacOwnInfoRequest, SnacSetIdle, SnacSetStatus, SnacLocationRightsRequest,
          SnacSetUserInfo, SnacBuddyRightsRequest, SnacAddContact, SnacSetMessageParams, SnacMessageParamsRequest,
          SnacSendMessage, SnacMessageAck, SnacPrivacyRightsRequest, SnacVisibleList, SnacInvisibleList}},
        {2, 80, 3000, 2000, 1500, 1000, 6000, {SnacInfoRequest}},
        {3, 20, 5100, 5000, 4000, 3000, 6000, {}},
        {4, 20, 5500, 5300, 4200, 3000, 8000, {}},
        {5, 10, 5500, 5300, 4200, 3000, 8000, {}},
    };
    return classes;
}

void OscarTestServer::SendRaw(const std::string& bytes)
{
    {
        std::lock_guard guard(Lock);
        // Goes to the newest open service connection. When there is none, the bytes are dropped.
        // Wake makes the worker poll for POLLOUT.
        if (Connection* service = NewestService())
            service->Outgoing += bytes;
    }
    Wake();
}

void OscarTestServer::SendFrame(uint8_t channel, const std::string& data)
{
    {
        std::lock_guard guard(Lock);
        // QueueFrame adds the FLAP header with the connection's next sequence number.
        if (Connection* service = NewestService())
            QueueFrame(*service, channel, data);
    }
    Wake();
}

void OscarTestServer::SendSnac(uint16_t family, uint16_t subType, uint16_t flags, const std::string& body)
{
    SendFrame(FlapChannelSnac, Bytes().U16(family).U16(subType).U16(flags).U32(0).Raw(body).Text);
}

void OscarTestServer::SendSnac(uint32_t snac, uint16_t flags, const std::string& body)
{
    SendFrame(FlapChannelSnac, Bytes().SnacHeader(snac, flags).Raw(body).Text);
}

void OscarTestServer::SendChannel1Message(uint32_t from, const std::string& text, uint16_t charset)
{
    SendSnac(SnacIncomingMessage, 0, Channel1MessageBody(from, text, charset));
}

void OscarTestServer::SendChannel1Burst(uint32_t from, const std::string& text, int count)
{
    // The SNAC is built once, and all copies are queued under one lock, so they go out back to
    // back, each with its own sequence number.
    const std::string snac = Bytes().SnacHeader(SnacIncomingMessage, 0).Raw(Channel1MessageBody(from, text, 0)).Text;
    {
        std::lock_guard guard(Lock);
        if (Connection* service = NewestService())
            for (int i = 0; i < count; ++i)
                QueueFrame(*service, FlapChannelSnac, snac);
    }
    Wake();
}

void OscarTestServer::SendChannel2Message(uint32_t from, const std::string& text, uint8_t type, uint8_t flags,
                                          uint16_t messageSeq)
{
    Bytes extension;
    // Request sequence number messageSeq appears twice, at two places in the extension.
    extension.U16LE(MessageExtensionSize).U16LE(8).Zeros(16).U16(0).U32(3).U8(0).U16(messageSeq);
    extension.U16LE(0x0E).U16(messageSeq).Zeros(12);
    extension.U8(type).U8(flags).U16LE(0).U16LE(1).ZText(text).U32(0).U32(0x00FFFFFF);
    Bytes rendezvous;
    rendezvous.U16(0).U32(0x12345678).U32(0x9ABC0002).Zeros(16);
    rendezvous.Tlv(TlvRendezvousAckType, Bytes().U16(1).Text).Tlv(TlvRendezvousHostCheck, "");
    rendezvous.Tlv(TlvRendezvousExtension, extension.Text);
    Bytes body = MessageHead(MessageChannelRendezvous, from);
    body.U16(0).U16(1).Tlv(TlvRendezvous, rendezvous.Text);
    SendSnac(SnacIncomingMessage, 0, body.Text);
}

void OscarTestServer::SendChannel4Message(uint32_t from, const std::string& text, uint16_t kind)
{
    Bytes message;
    message.U32LE(from).U16LE(kind).ZText(text);
    Bytes body = MessageHead(MessageChannelRelayed, from);
    body.U16(0).U16(0).Tlv(TlvRelayedMessage, message.Text);
    SendSnac(SnacIncomingMessage, 0, body.Text);
}

void OscarTestServer::SendOfflineMessage(uint32_t from, int year, int month, int day, int hour, int minute,
                                         uint16_t kind, const std::string& text)
{
    uint32_t own = 0;
    {
        std::lock_guard guard(Lock);
        // The owner's UIN is read under the lock, but the SNAC is built outside it, because
        // SendSnac takes the lock itself.
        own = AccountUin;
    }
    // Always sequence 2, unlike AnswerStoredMessages, which copies the sequence from the client's
    // request.
    SendSnac(SnacInfoReply, 0, StoredMessageReply(own, 2, {from, year, month, day, hour, minute, kind, text}));
}

void OscarTestServer::SendOfflineMessagesEnd()
{
    uint32_t own = 0;
    {
        std::lock_guard guard(Lock);
        own = AccountUin;
    }
    SendSnac(SnacInfoReply, 0, StoredMessagesEndReply(own, 2));
}

void OscarTestServer::StoreMessage(const OscarStoredMessage& message)
{
    std::lock_guard guard(Lock);
    // Stored messages stay until an offline-delete request clears them; reading them does not
    // remove them.
    StoredMessages.push_back(message);
}

int OscarTestServer::StoredMessageCount() const
{
    std::lock_guard guard(Lock);
    return static_cast<int>(StoredMessages.size());
}

void OscarTestServer::SendOnlineNotice(uint32_t uin, uint32_t status)
{
    Bytes body;
    body.ByteText(UinText(uin)).U16(0).U16(2);
    // The online-since time is a fixed value, so every notice carries the same one.
    body.Tlv(TlvStatus, Bytes().U32(status).Text).Tlv(TlvOnlineSince, Bytes().U32(1000000000).Text);
    SendSnac(SnacContactOnline, 0, body.Text);
}

void OscarTestServer::SendOfflineNotice(uint32_t uin)
{
    SendSnac(SnacContactOffline, 0, Bytes().ByteText(UinText(uin)).U16(0).U16(0).Text);
}

void OscarTestServer::SendAddedYou(uint32_t uin)
{
    const std::string block = Bytes().Tlv(TlvLeadingBlockVersion, Bytes().U16(0x0005).Text).Text;
    // The leading block is preceded by its length, as the flag SnacFlagLeadingBlock announces.
    SendSnac(SnacAddedYou, SnacFlagLeadingBlock, Bytes().U16(block.size()).Raw(block).ByteText(UinText(uin)).Text);
}

void OscarTestServer::SendIcbmError(uint16_t code)
{
    SendSnac(SnacMessageError, 0, Bytes().U16(code).Text);
}

void OscarTestServer::SendDisconnectNotice(uint16_t reason, const std::string& description)
{
    SendFrame(FlapChannelSignOff,
              Bytes().Tlv(TlvDisconnectReason, Bytes().U16(reason).Text).Tlv(TlvDisconnectText, description).Text);
}

void OscarTestServer::ScriptInfoReplies(uint16_t requestSubType, const std::vector<std::string>& replies)
{
    std::lock_guard guard(Lock);
    // Keyed by the subtype inside the information request. The list is kept after it is used, so
    // every later matching request gets the same replies.
    InfoScripts[requestSubType] = replies;
}

void OscarTestServer::ScriptSnacReply(uint16_t family, uint16_t subType, uint16_t replyFamily, uint16_t replySubType,
                                      uint16_t flags, const std::string& body)
{
    std::lock_guard guard(Lock);
    // The reply is stored as a complete SNAC with request id 0, and a later script for the same
    // request replaces it.
    SnacScripts[SnacId(family, subType)] = Bytes().U16(replyFamily).U16(replySubType).U16(flags).U32(0).Raw(body).Text;
}

// Replies to a scripted request; returns whether the SNAC was one.
bool OscarTestServer::AnswerScripted(Connection& connection, const RecordedFrame& frame)
{
    // Whole-SNAC scripts are checked first, so they take precedence over information scripts, even
    // for SnacInfoRequest.
    const auto snac = SnacScripts.find(SnacId(frame.Family(), frame.SubType()));
    if (snac != SnacScripts.end()) {
        QueueFrame(connection, FlapChannelSnac, snac->second);
        return true;
    }
    // The request's block: TLV 1 header, length, UIN, type, sequence and subtype, little-endian.
    const std::string body = frame.SnacBody();
    if (!frame.IsSnac(SnacInfoRequest) || body.size() < 16)
        return false;
    // Bytes 14–15 of the body hold the request's subtype. In body offsets, the UIN sits at 6–9,
    // the type at 10–11 and the sequence at 12–13.
    const auto replies = InfoScripts.find(static_cast<uint16_t>(LittleEndian16(body, 14)));
    if (replies == InfoScripts.end())
        return false;
    for (const std::string& reply : replies->second) {
        Bytes chunk;
        // Each reply echoes the request's UIN and sequence bytes unchanged, with InfoReplyMeta in
        // between and the scripted data after.
        chunk.Raw(body.substr(6, 4)).U16(InfoReplyMeta).Raw(body.substr(12, 2)).Raw(reply);
        QueueSnac(connection, SnacInfoReply, 0, InfoReply(chunk.Text));
    }
    return true;
}

bool OscarTestServer::AnswerStoredMessages(Connection& connection, const RecordedFrame& frame)
{
    // The request's block: TLV 1 header, length, UIN, type and sequence, little-endian.
    const std::string body = frame.SnacBody();
    if (!frame.IsSnac(SnacInfoRequest) || body.size() < 14)
        return false;
    const uint16_t type = LittleEndian16(body, 10);
    const uint16_t sequence = LittleEndian16(body, 12);
    // An offline-delete request empties the store and gets no reply.
    if (type == InfoRequestDeleteOffline) {
        StoredMessages.clear();
        return true;
    }
    if (type != InfoRequestStoredMessages)
        return false;
    // One reply per stored message, then the end marker, all with the request's sequence. An empty
    // store gives only the end marker.
    for (const OscarStoredMessage& message : StoredMessages)
        QueueSnac(connection, SnacInfoReply, 0, StoredMessageReply(AccountUin, sequence, message));
    QueueSnac(connection, SnacInfoReply, 0, StoredMessagesEndReply(AccountUin, sequence));
    return true;
}

void OscarTestServer::DropConnections()
{
    {
        std::lock_guard guard(Lock);
        // The worker closes every open connection at its next pass, and that pass then clears the
        // request.
        DropRequested = true;
    }
    Wake();
}

void OscarTestServer::ResetConnections()
{
    {
        std::lock_guard guard(Lock);
        DropRequested = true;
        // With ResetRequested also set, the close happens with a zero linger, so the client gets a
        // reset instead of a normal close.
        ResetRequested = true;
    }
    Wake();
}

std::vector<RecordedFrame> OscarTestServer::Frames() const
{
    std::lock_guard guard(Lock);
    return Record;
}

std::vector<RecordedFrame> OscarTestServer::ServiceSnacs() const
{
    std::vector<RecordedFrame> snacs;
    for (const RecordedFrame& frame : Frames())
        if (frame.Link == OscarLink::Service && frame.Channel == FlapChannelSnac)
            snacs.push_back(frame);
    return snacs;
}

std::vector<ReceivedText> OscarTestServer::TextMessages() const
{
    std::vector<ReceivedText> texts;
    for (const RecordedFrame& frame : Frames()) {
        // This reads the recorded frames, which also include SNACs refused by rate limiting.
        // TextMessageCount only counts those that HandleServiceSnac accepted.
        if (!frame.IsSnac(SnacSendMessage))
            continue;
        const std::string body = frame.SnacBody();
        if (body.size() < 11)
            continue;
        // Offset 10 comes after the 8-byte cookie and the 2-byte channel, and holds the length of
        // the recipient UIN.
        const size_t uinLength = static_cast<uint8_t>(body[10]);
        const std::string uin = body.substr(11, uinLength);
        const auto message = ParseTlvs(body, 11 + uinLength);
        const auto block = message.find(TlvMessageBlock);
        if (block == message.end())
            continue;
        const auto parts = ParseTlvs(block->second, 0);
        const auto record = parts.find(TlvMessageTextRecord);
        if (record == parts.end() || record->second.size() < 4)
            continue;
        // The 4 bytes at the front of the text record, the charset and the zero word, are skipped.
        texts.push_back({static_cast<uint32_t>(std::stoul(uin)), record->second.substr(4), frame.Arrived});
    }
    return texts;
}

int OscarTestServer::TextMessageCount() const
{
    std::lock_guard guard(Lock);
    // Counts only accepted message SNACs since the last ClearRecord.
    return TextMessageTotal;
}

int OscarTestServer::LoginPackets() const
{
    std::lock_guard guard(Lock);
    return LoginPacketCount;
}

int OscarTestServer::ClientReadyCount() const
{
    std::lock_guard guard(Lock);
    return ClientReadyTotal;
}

uint32_t OscarTestServer::LowestRateLevel() const
{
    std::lock_guard guard(Lock);
    return LowestLevel;
}

int OscarTestServer::RateRefusals() const
{
    std::lock_guard guard(Lock);
    return RateRefusalTotal;
}

int OscarTestServer::RateDisconnects() const
{
    std::lock_guard guard(Lock);
    return RateDisconnectTotal;
}

int OscarTestServer::ConnectionCount() const
{
    std::lock_guard guard(Lock);
    // Counts every connection accepted since the server started, closed ones included.
    return ConnectionTotal;
}

int OscarTestServer::OpenConnections() const
{
    std::lock_guard guard(Lock);
    int open = 0;
    for (const auto& connection : Connections)
        open += connection->Closed ? 0 : 1;
    return open;
}

void OscarTestServer::ClearRecord()
{
    std::lock_guard guard(Lock);
    // The counts of logins, client-ready SNACs and rate events are left as they are.
    Record.clear();
    TextMessageTotal = 0;
}

std::chrono::steady_clock::time_point OscarTestServer::LastSent() const
{
    std::lock_guard guard(Lock);
    return LastSendTime;
}

void OscarTestServer::Wake()
{
    const uint64_t one = 1;
    // Each write adds 1 to the eventfd counter, and Run drains it in one read.
    [[maybe_unused]] const ssize_t written = ::write(WakeDescriptor, &one, sizeof one);
}

OscarTestServer::Connection* OscarTestServer::NewestService()
{
    // The vector keeps accept order, so walking it backwards finds the most recently accepted open
    // service connection.
    for (auto it = Connections.rbegin(); it != Connections.rend(); ++it)
        if ((*it)->Link == OscarLink::Service && !(*it)->Closed)
            return it->get();
    return nullptr;
}

void OscarTestServer::Run()
{
    for (;;) {
        // Slots 0 to 2 are fixed; the socket of polled[i] sits at slot i + 3.
        std::vector<pollfd> watched{{WakeDescriptor, POLLIN, 0}, {LoginListener, POLLIN, 0},
                                    {ServiceListener, POLLIN, 0}};
        std::vector<Connection*> polled;
        {
            std::lock_guard guard(Lock);
            if (StopRequested)
                return;
            for (auto& connection : Connections) {
                // A drop request is carried out here, before polling, so closed descriptors never
                // reach poll.
                if (DropRequested && !connection->Closed) {
                    if (ResetRequested) {
                        const linger abortive{1, 0};
                        ::setsockopt(connection->Descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                    }
                    ::close(connection->Descriptor);
                    connection->Closed = true;
                }
                if (connection->Closed)
                    continue;
                // POLLOUT is only asked for while output is pending, otherwise poll would return
                // at once on every pass.
                const short events = POLLIN | (connection->Outgoing.empty() ? 0 : POLLOUT);
                watched.push_back({connection->Descriptor, events, 0});
                // Connections are held by unique_ptr, so these pointers stay valid when AcceptOn
                // grows the vector after the poll.
                polled.push_back(connection.get());
            }
            DropRequested = false;
            ResetRequested = false;
        }
        ::poll(watched.data(), watched.size(), -1);
        // The lock is released during poll so the test thread can queue output, and it is taken
        // again for all the handling.
        std::lock_guard guard(Lock);
        if (watched[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(WakeDescriptor, &count, sizeof count);
        }
        if (watched[1].revents & POLLIN)
            AcceptOn(LoginListener, OscarLink::Login);
        if (watched[2].revents & POLLIN)
            AcceptOn(ServiceListener, OscarLink::Service);
        for (size_t i = 0; i < polled.size(); ++i) {
            Connection& connection = *polled[i];
            const short events = watched[i + 3].revents;
            // A handler earlier in this pass may have closed this connection.
            if (connection.Closed)
                continue;
            // POLLHUP and POLLERR also lead to a read, which then reports the close or the error
            // and closes the connection.
            if ((events & (POLLIN | POLLHUP | POLLERR)) && !ReadFrom(connection)) {
                ::close(connection.Descriptor);
                connection.Closed = true;
                continue;
            }
            // Written even without POLLOUT, so replies produced by this pass's read go out at
            // once.
            WriteTo(connection);
        }
    }
}

void OscarTestServer::AcceptOn(int listener, OscarLink link)
{
    const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0)
        return;
    auto connection = std::make_unique<Connection>();
    connection->Descriptor = descriptor;
    connection->Link = link;
    connection->Id = ++ConnectionTotal;
    // Service connections always get the sign-on frame first; login connections get it only when
    // SetLoginHello is on.
    if (link == OscarLink::Service || LoginHello)
        QueueFrame(*connection, FlapChannelSignOn, Bytes().U32(SignOnProtocolVersion).Text);
    WriteTo(*connection);
    // The new connection is not in this pass's polled list, so it is first polled on the next
    // pass.
    Connections.push_back(std::move(connection));
}

// Returns false when the client closed the connection.
bool OscarTestServer::ReadFrom(Connection& connection)
{
    char chunk[65536];
    const ssize_t received = ::recv(connection.Descriptor, chunk, sizeof chunk, 0);
    if (received == 0)
        return false;
    // EAGAIN and EINTR keep the connection open. Any other error closes it, just as end of stream
    // does.
    if (received < 0)
        return errno == EAGAIN || errno == EINTR;
    connection.Incoming.append(chunk, static_cast<size_t>(received));
    // The frames are cut off by position and the consumed bytes dropped once, so a block of many
    // small frames costs no more than its length.
    size_t start = 0;
    while (connection.Incoming.size() - start >= 6) {
        // The FLAP length at header offset 4 counts only the data after the 6-byte header. With 10
        // bytes buffered and a length of 4, one whole frame is taken.
        const size_t length = BigEndian16(connection.Incoming, start + 4);
        if (connection.Incoming.size() - start < 6 + length)
            break;
        RecordedFrame frame;
        frame.Link = connection.Link;
        frame.ConnectionId = connection.Id;
        frame.Channel = static_cast<uint8_t>(connection.Incoming[start + 1]);
        frame.Sequence = BigEndian16(connection.Incoming, start + 2);
        frame.Bytes = connection.Incoming.substr(start, 6 + length);
        frame.Arrived = std::chrono::steady_clock::now();
        start += 6 + length;
        // Every whole frame is recorded before rate counting, including those that will be refused
        // or that cause a drop.
        Record.push_back(frame);
        const RateVerdict verdict = CountRate(connection, frame);
        if (verdict == RateVerdict::Drop)
            return false;
        if (verdict == RateVerdict::Accept)
            HandleFrame(connection, frame);
    }
    connection.Incoming.erase(0, start);
    if (start > 0) {
        const uint64_t one = 1;
        // One signal per batch that held at least one frame.
        [[maybe_unused]] const ssize_t written = ::write(ArrivalSignal, &one, sizeof one);
    }
    return true;
}

void OscarTestServer::WriteTo(Connection& connection)
{
    while (!connection.Outgoing.empty()) {
        // Updated on every attempt, including one that the kernel refuses.
        LastSendTime = std::chrono::steady_clock::now();
        const ssize_t sent =
            ::send(connection.Descriptor, connection.Outgoing.data(), connection.Outgoing.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        connection.Outgoing.erase(0, static_cast<size_t>(sent));
    }
    // The close happens only after everything queued has gone, so a final sign-off reply still
    // reaches the client.
    if (connection.Outgoing.empty() && connection.CloseWhenSent && !connection.Closed) {
        ::close(connection.Descriptor);
        connection.Closed = true;
    }
}

void OscarTestServer::HandleFrame(Connection& connection, const RecordedFrame& frame)
{
    if (connection.Link == OscarLink::Login)
        HandleLoginFrame(connection, frame);
    else
        HandleServiceFrame(connection, frame);
}

void OscarTestServer::HandleLoginFrame(Connection& connection, const RecordedFrame& frame)
{
    if (frame.Channel == FlapChannelSnac) {
        // SNACs on a login connection only get scripted replies.
        AnswerScripted(connection, frame);
        return;
    }
    if (frame.Channel == FlapChannelSignOff) {
        // The client's sign-off closes the connection once anything still queued has been sent.
        connection.CloseWhenSent = true;
        return;
    }
    const std::string data = frame.Data();
    // The TLVs start after the 4-byte protocol version at the front of the sign-on data.
    const auto tlvs = ParseTlvs(data, 4);
    if (frame.Channel != FlapChannelSignOn || !tlvs.count(TlvUin))
        return;
    ++LoginPacketCount;
    // Every login ends with a close after the reply, except an accepted one, which changes this
    // below.
    connection.CloseWhenSent = true;
    if (HasLoginReply) {
        QueueFrame(connection, FlapChannelSignOff, LoginReply);
        return;
    }
    const std::string uin = tlvs.at(TlvUin);
    // Accepted only with an account set, a matching UIN and a password TLV that unprotects to the
    // account's password.
    const bool accepted = AccountUin != 0 && uin == UinText(AccountUin) && tlvs.count(TlvPassword) &&
                          Unprotect(tlvs.at(TlvPassword)) == AccountPassword;
    Bytes reply;
    reply.Tlv(TlvUin, uin);
    if (accepted) {
        reply.Tlv(TlvServiceAddress, ServiceAddress).Tlv(TlvCookie, Cookie());
        connection.CloseWhenSent = false;  // the client signs off and leaves first
    } else {
        reply.Tlv(TlvLoginErrorCode, Bytes().U16(LoginErrorBadPassword).Text).Tlv(0x000C, "http://www.icq.com/password/");
    }
    QueueFrame(connection, FlapChannelSignOff, reply.Text);
}

void OscarTestServer::HandleServiceFrame(Connection& connection, const RecordedFrame& frame)
{
    // The empty sign-on frame that follows an accepted unregistration needs no answer.
    if (frame.Channel == FlapChannelSignOn && frame.Data().empty())
        return;
    if (frame.Channel == FlapChannelSignOn) {
        const auto tlvs = ParseTlvs(frame.Data(), 4);
        const auto cookie = tlvs.find(TlvCookie);
        // A missing or different cookie gets a sign-off with the other-login reason, and the
        // connection closes once it is sent.
        if (cookie == tlvs.end() || cookie->second != Cookie()) {
            connection.CloseWhenSent = true;
            QueueFrame(connection, FlapChannelSignOff,
                       Bytes().Tlv(TlvDisconnectReason, Bytes().U16(DisconnectOtherLogin).Text).Text);
            return;
        }
        Bytes families;
        for (uint16_t family : {FamilyGeneric, FamilyLocation, FamilyBuddyList, FamilyMessaging, FamilyPrivacy,
                                FamilyServerList, FamilyInformation})
            families.U16(family);
        // The answer to a valid cookie is the list of families the server offers.
        QueueSnac(connection, SnacServerFamilies, 0, families.Text);
        return;
    }
    if (frame.Channel == FlapChannelSnac && frame.Bytes.size() >= 16)
        HandleServiceSnac(connection, frame);
}

void OscarTestServer::HandleServiceSnac(Connection& connection, const RecordedFrame& frame)
{
    // The branches are checked in order, and a SNAC no branch claims goes to the stored messages
    // and then to the scripts.
    if (frame.IsSnac(SnacFamilyVersions)) {
        QueueSnac(connection, SnacServerFamilyVersions, 0,
                  Bytes().U16(FamilyGeneric).U16(3).U16(FamilyMessaging).U16(1).Text);
        // The family versions and the message of the day are sent together in answer to one
        // request.
        QueueSnac(connection, SnacServerMotd, 0, Bytes().U16(4).Tlv(0x000B, "Welcome").Text);
    } else if (frame.IsSnac(SnacRateRequest)) {
        QueueSnac(connection, SnacServerRates, 0, RateInformation(Rates));
        if (Rates == OscarRates::Enforced)
            for (const OscarRateClass& rates : RateClasses())
                connection.RateCounts[rates.Id] = RateCount{rates.Max, frame.Arrived, 0};
    } else if (frame.IsSnac(SnacPrivacyRightsRequest) && FinishSetup) {
        QueueSnac(connection, SnacPrivacyRights, 0, Bytes().Tlv(0x0001, Bytes().U16(200).Text).Text);
    } else if (frame.IsSnac(SnacClientReady)) {
        ++ClientReadyTotal;
    } else if (frame.IsSnac(SnacSendMessage)) {
        ++TextMessageTotal;
    } else if (!AnswerStoredMessages(connection, frame)) {
        AnswerScripted(connection, frame);
    }
}

OscarTestServer::RateVerdict OscarTestServer::CountRate(Connection& connection, const RecordedFrame& frame)
{
    // Nothing is counted before the rate information was sent, without enforcement, or for frames
    // that are not whole SNACs.
    if (connection.RateCounts.empty() || frame.Channel != FlapChannelSnac || frame.Bytes.size() < 16)
        return RateVerdict::Accept;
    const OscarRateClass& rates = RateClassOf(SnacId(frame.Family(), frame.SubType()));
    RateCount& count = connection.RateCounts[rates.Id];
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(frame.Arrived - count.Last).count();
    // The level is a running average of the gaps between SNACs of the class, capped at the
    // maximum. For class 1 (window 80) at level 6000, a SNAC 100 ms later gives (79 × 6000 + 100)
    // / 80 = 5926.
    count.Level = static_cast<uint32_t>(std::min<uint64_t>(
        (uint64_t{rates.Window - 1} * count.Level + static_cast<uint64_t>(elapsed)) / rates.Window, rates.Max));
    count.Last = frame.Arrived;
    LowestLevel = std::min(LowestLevel, count.Level);
    // Below the disconnect level the frame causes a drop, and ReadFrom returns false so Run closes
    // the connection.
    if (count.Level < rates.Disconnect) {
        ++RateDisconnectTotal;
        return RateVerdict::Drop;
    }
    uint16_t notice = 0;
    if (count.Level < rates.Limit)
        notice = RateChangeLimit;
    else if (count.Level < rates.Alert)
        notice = RateChangeWarning;
    // A notice goes out only when it is more severe than the last one sent. A clear notice goes
    // out only once the level has climbed back above the clear level. A level between the alert
    // and clear levels sends nothing and keeps the last notice.
    if (notice > count.Notified || (notice == 0 && count.Notified != 0 && count.Level > rates.Clear)) {
        QueueRateChange(connection, notice == 0 ? RateChangeClear : notice, rates, count.Level);
        count.Notified = notice;
    }
    // A frame below the limit level is recorded but refused. It never reaches HandleFrame, so it
    // is neither answered nor counted.
    if (notice != RateChangeLimit)
        return RateVerdict::Accept;
    ++RateRefusalTotal;
    return RateVerdict::Refuse;
}

void OscarTestServer::QueueRateChange(Connection& connection, uint16_t code, const OscarRateClass& rates,
                                      uint32_t level)
{
    Bytes notice;
    notice.U16(code).U16(rates.Id).U32(rates.Window).U32(rates.Clear).U32(rates.Alert).U32(rates.Limit);
    // The notice carries the connection's current level, and the other fields are the class's
    // fixed values.
    notice.U32(rates.Disconnect).U32(level).U32(rates.Max).U32(0).U8(0);
    QueueSnac(connection, SnacRateChange, 0, notice.Text);
}

void OscarTestServer::QueueFrame(Connection& connection, uint8_t channel, const std::string& data)
{
    // Each queued frame takes the next sequence number, so the numbers follow queueing order.
    connection.Outgoing += Bytes().U8(FlapStartByte).U8(channel).U16(connection.Sequence++).U16(data.size()).Raw(data).Text;
}

void OscarTestServer::QueueSnac(Connection& connection, uint32_t snac, uint16_t flags, const std::string& body)
{
    QueueFrame(connection, FlapChannelSnac, Bytes().SnacHeader(snac, flags).Raw(body).Text);
}

}  // namespace parrox::test
