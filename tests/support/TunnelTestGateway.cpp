/*
 * Acts as a tunnel gateway over HTTP on a single poll-driven thread. A /hello request creates a
 * session and returns a session-start record. A /data request carries records that open a TCP
 * connection to a target and send bytes to it. A /monitor request is held open until its target
 * returns bytes or closes, and is then answered with data records or an end record. Tests can
 * script the /hello and /monitor bodies and read or count the request lines; those settings and
 * the log are shared with the test thread under the mutex, while sessions and clients are touched
 * only by the gateway thread until the destructor joins it.
 */
#include "support/TunnelTestGateway.h"

#include "support/LoopbackPeer.h"
#include "transport/ResolveHost.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parrox::test {

namespace {

// The largest payload of one data record. Its length field, 4 + 8 + 8180, then comes to exactly
// 8192.
constexpr std::size_t LongestPayload = 8192 - 12;

void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

uint16_t Get16(const std::string& bytes, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

// A record as the gateway writes it: length, version, type, then 8 bytes, then the payload.
std::string Record(uint16_t type, const std::string& afterType)
{
    std::string record;
    // The length counts everything after itself: the version, the type and the rest. An empty
    // afterType gives 4; the 8 fixed bytes alone give 12.
    Put16(record, static_cast<uint16_t>(4 + afterType.size()));
    Put16(record, 0x0443);
    Put16(record, type);
    return record + afterType;
}

// The session id's four values start at offset 10, over the last two bytes of the fixed part.
std::string SessionStart(int number, const std::string& host, uint16_t port)
{
    // Six zero bytes come first, then each 32-bit value as two big-endian halves, then the host
    // length and the host. The port is written low byte first, unlike every other field, so 8080
    // (0x1F90) becomes 90 1F.
    std::string fields(6, '\0');
    const uint32_t values[4] = {0x12AB, 0, 0, static_cast<uint32_t>(number)};
    for (uint32_t value : values) {
        Put16(fields, static_cast<uint16_t>(value >> 16));
        Put16(fields, static_cast<uint16_t>(value & 0xFFFF));
    }
    Put16(fields, static_cast<uint16_t>(host.size()));
    fields += host;
    fields += static_cast<char>(port & 0xFF);
    fields += static_cast<char>(port >> 8);
    return Record(2, fields);
}

std::string SessionIdOf(int number)
{
    char id[33];
    // This spells the same four values as SessionStart in hex, so number 3 gives "000012ab",
    // sixteen zeros, then "00000003".
    std::snprintf(id, sizeof id, "000012ab0000000000000000%08x", static_cast<unsigned>(number));
    return id;
}

int ConnectTo(const std::string& host, uint16_t port)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = ResolveHost(host);
    target.sin_port = htons(port);
    if (::connect(handle, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0)
        return handle;
    ::close(handle);
    return -1;
}

void SendAll(int handle, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(handle, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<std::size_t>(sent);
    }
}

std::size_t ContentLength(const std::string& header)
{
    // The search starts at the first newline, which skips the request line. The name is 15
    // characters long, so the value begins 16 characters after the newline. With no such header
    // the length is 0.
    for (std::size_t at = header.find('\n'); at != std::string::npos; at = header.find('\n', at + 1))
        if (::strncasecmp(header.c_str() + at + 1, "content-length:", 15) == 0)
            return std::strtoul(header.c_str() + at + 16, nullptr, 10);
    return 0;
}

// The path of an absolute or relative URL: "/data?sid=...".
std::string PathOf(const std::string& requestLine)
{
    const std::size_t start = requestLine.find(' ') + 1;
    std::string url = requestLine.substr(start, requestLine.find(' ', start) - start);
    if (url.rfind("http://", 0) == 0)
        url = url.substr(std::min(url.find('/', 7), url.size()));
    return url;
}

std::string Parameter(const std::string& path, const std::string& name)
{
    // The first occurrence of name= counts. A missing name gives an empty text, and the value runs
    // to the next & or to the end.
    const std::size_t at = path.find(name + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size() + 1;
    return path.substr(start, path.find('&', start) - start);
}

}  // namespace

TunnelTestGateway::TunnelTestGateway()
{
    listener = ListenOnLoopback(16, port);
    bell = ::eventfd(0, EFD_CLOEXEC);
    thread = std::thread([this] { Run(); });
}

TunnelTestGateway::~TunnelTestGateway()
{
    eventfd_write(bell, 1);
    thread.join();
    // These sockets are closed only after the join, because until then the gateway thread owns
    // them.
    for (const auto& client : clients)
        ::close(client->handle);
    for (const auto& [id, session] : sessions)
        if (session.server >= 0)
            ::close(session.server);
    ::close(listener);
    ::close(bell);
}

std::vector<std::string> TunnelTestGateway::RequestLines() const
{
    std::lock_guard lock(mutex);
    return requestLines;
}

void TunnelTestGateway::AnswerHelloWith(const std::string& Body)
{
    std::lock_guard lock(mutex);
    helloScripted = true;
    helloBody = Body;
}

void TunnelTestGateway::AnswerMonitorsAtOnceWith(const std::string& Body)
{
    std::lock_guard lock(mutex);
    monitorsAnsweredAtOnce = true;
    monitorBody = Body;
}

std::string TunnelTestGateway::SessionStartRecord(int Number, const std::string& Host, uint16_t Port)
{
    return SessionStart(Number, Host, Port);
}

std::string TunnelTestGateway::RecordOf(uint16_t Type, const std::string& Payload)
{
    return Record(Type, std::string(8, '\0') + Payload);
}

int TunnelTestGateway::Count(const std::string& Path) const
{
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(requestLines.begin(), requestLines.end(),
                                          [&](const std::string& line) { return PathOf(line).rfind(Path, 0) == 0; }));
}

void TunnelTestGateway::Run()
{
    for (;;) {
        // The poll set is rebuilt on every turn: the bell, then the listener, then every client,
        // then every connected target socket, which servers maps back to its session.
        std::vector<pollfd> watched{{bell, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const auto& client : clients)
            watched.push_back({client->handle, POLLIN, 0});
        std::vector<Session*> servers;
        for (auto& [id, session] : sessions)
            if (session.server >= 0) {
                watched.push_back({session.server, POLLIN, 0});
                servers.push_back(&session);
            }
        if (::poll(watched.data(), watched.size(), -1) < 0 || watched[0].revents)
            return;
        if (watched[1].revents) {
            const int handle = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (handle >= 0) {
                clients.push_back(std::make_unique<Client>());
                clients.back()->handle = handle;
            }
        }
        // The count comes from watched and not from clients, so a client accepted just above,
        // which is not yet polled, is left out of this turn.
        const std::size_t clientCount = watched.size() - 2 - servers.size();
        for (std::size_t i = 0; i < servers.size(); ++i)
            if (watched[2 + clientCount + i].revents)
                ReadServer(*servers[i]);
        // Finished handles are erased only after the loop, because erasing inside it would shift
        // clients[i] out of line with watched.
        std::vector<int> done;
        for (std::size_t i = 0; i < clientCount; ++i)
            if (watched[2 + i].revents && !Read(*clients[i]))
                done.push_back(clients[i]->handle);
        std::erase_if(clients, [&](const auto& client) {
            const bool gone = std::find(done.begin(), done.end(), client->handle) != done.end();
            if (gone)
                ::close(client->handle);
            return gone;
        });
        AnswerHeldMonitors();
    }
}

bool TunnelTestGateway::Read(Client& client)
{
    char buffer[65536];
    const ssize_t count = ::recv(client.handle, buffer, sizeof buffer, 0);
    // On end of file or an error Run closes the client and drops it.
    if (count <= 0)
        return false;
    client.in.append(buffer, static_cast<std::size_t>(count));
    const std::size_t end = client.in.find("\r\n\r\n");
    // A held or stalled connection only gathers bytes, since each connection carries a single
    // request.
    if (client.holding || client.stalled || end == std::string::npos)
        return true;
    const std::string header = client.in.substr(0, end + 2);
    const std::size_t length = ContentLength(header);
    // Waits until the whole body, as long as Content-Length says, has arrived.
    if (client.in.size() < end + 4 + length)
        return true;
    Handle(client, header, client.in.substr(end + 4, length));
    // After an ordinary reply this returns false, so Run closes the connection; held or stalled
    // clients stay open.
    return client.holding || client.stalled;
}

void TunnelTestGateway::Handle(Client& client, const std::string& header, const std::string& body)
{
    const std::string line = header.substr(0, header.find("\r\n"));
    std::string scripted;
    bool answerAtOnce = false;
    const std::string path = PathOf(line);
    {
        std::lock_guard lock(mutex);
        requestLines.push_back(line);
        // A scripted body takes precedence over session handling. It is chosen under the mutex but
        // sent after the lock is released.
        if (path.rfind("/hello", 0) == 0 && helloScripted) {
            answerAtOnce = true;
            scripted = helloBody;
        } else if (path.rfind("/monitor", 0) == 0 && monitorsAnsweredAtOnce) {
            answerAtOnce = true;
            scripted = monitorBody;
        }
    }
    if (answerAtOnce) {
        Respond(client, scripted);
        return;
    }
    if (path.rfind("/hello", 0) == 0) {
        // Session numbers start at 1. The start record names this gateway's own port on 127.0.0.1.
        const int number = ++sessionsMade;
        sessions[SessionIdOf(number)] = Session{};
        Respond(client, SessionStart(number, "127.0.0.1", port));
        return;
    }
    const auto session = sessions.find(Parameter(path, "sid"));
    // A monitor for a known session gets no reply until AnswerHeldMonitors. A monitor with an
    // unknown sid gets an end record (type 7) at once from the last line below.
    if (path.rfind("/monitor", 0) == 0 && session != sessions.end()) {
        client.session = session->first;
        client.holding = true;
        return;
    }
    // A stalled data request is never answered; its connection stays open until the destructor
    // closes it.
    if (path.rfind("/data", 0) == 0 && stallData) {
        client.stalled = true;
        return;
    }
    // A data request for an unknown session still gets an empty 200 reply.
    if (path.rfind("/data", 0) == 0 && session != sessions.end())
        TakeData(session->second, body);
    Respond(client, path.rfind("/monitor", 0) == 0 ? Record(7, std::string(8, '\0')) : std::string());
}

void TunnelTestGateway::TakeData(Session& session, const std::string& body)
{
    // Each record is a 2-byte length, then the type at offset 4, then a payload from offset 14
    // that is length - 12 bytes long; the next record starts 2 + length further on. A length of 20
    // gives an 8-byte payload, and the next record starts 22 bytes on.
    for (std::size_t at = 0; at + 14 <= body.size();) {
        const uint16_t length = Get16(body, at);
        const uint16_t type = Get16(body, at + 4);
        const std::string payload = body.substr(at + 14, length - 12);
        at += 2 + length;
        // A type 3 payload (host length, host, big-endian port) opens the target once per session.
        // A type 5 payload is forwarded to that target.
        if (type == 3 && session.server < 0 && payload.size() >= 4) {
            const uint16_t hostLength = Get16(payload, 0);
            session.server = ConnectTo(payload.substr(2, hostLength), Get16(payload, 2 + hostLength));
            // A failed connection marks the session ended, so a held monitor gets the end record.
            session.ended = session.server < 0;
        } else if (type == 5 && session.server >= 0) {
            SendAll(session.server, payload);
        }
    }
}

void TunnelTestGateway::ReadServer(Session& session)
{
    char buffer[65536];
    const ssize_t count = ::recv(session.server, buffer, sizeof buffer, 0);
    // Target bytes wait in pending until a monitor for this session is answered. End of file or an
    // error closes the target and marks the session ended.
    if (count > 0) {
        session.pending.append(buffer, static_cast<std::size_t>(count));
        return;
    }
    ::close(session.server);
    session.server = -1;
    session.ended = true;
}

void TunnelTestGateway::AnswerHeldMonitors()
{
    for (auto& client : clients) {
        if (!client->holding)
            continue;
        Session& session = sessions[client->session];
        if (session.pending.empty() && !session.ended)
            continue;
        std::string records;
        // Pending bytes are cut into data records of at most LongestPayload bytes: 10000 bytes
        // become 8180 and 1820. An end record is sent only when nothing is pending, so an ended
        // session with data left reports its end on a later monitor.
        for (std::size_t at = 0; at < session.pending.size(); at += LongestPayload)
            records += Record(5, std::string(8, '\0') + session.pending.substr(at, LongestPayload));
        if (session.pending.empty())
            records = Record(7, std::string(8, '\0'));
        session.pending.clear();
        Respond(*client, records);
        ::close(client->handle);
        client->handle = -1;
    }
    std::erase_if(clients, [](const auto& client) { return client->handle < 0; });
}

// Each response ends its connection.
void TunnelTestGateway::Respond(Client& client, const std::string& body)
{
    // The response is HTTP/1.0 with Connection: close and an exact Content-Length. Callers then
    // close the socket, either through Read's false result or directly.
    SendAll(client.handle, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace parrox::test
