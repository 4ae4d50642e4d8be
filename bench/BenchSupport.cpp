/*
 * Helpers for benchmark programs. One points a client at the test server. Others read process CPU
 * time and /proc status fields, or pick a percentile from a sorted copy. RawPingPong keeps a
 * loopback TCP pair with an echo thread for the whole life of the object. The numbered-base
 * helpers fill a phrase table with generated rows.
 */
#include "BenchSupport.h"

#include "bot/PhraseTable.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"
#include "support/OscarTestServer.h"

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

void PointAtServer(parrox::test::OscarTestServer& server, TICQClient& client)
{
    server.AcceptAccount(BenchUin, "secret");
    client.ICQServer = "127.0.0.1";
    client.ICQPort = server.LoginPort();
    client.UIN = BenchUin;
    client.Password = "secret";
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User and system times are each split into seconds and microseconds; the two microsecond
    // parts are added and divided by 1e6. For example, 500000 + 700000 µs adds 1.2 s.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double IdleCpuSeconds(std::chrono::milliseconds period)
{
    const double before = CpuSeconds();
    // A nested event loop runs for the period, so the timers and sockets of the process are served
    // while CPU time is measured.
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
    return CpuSeconds() - before;
}

long StatusField(const std::string& pid, const std::string& name)
{
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        // rfind at position 0 tests for a prefix. stol skips the spaces after the name and stops
        // at a unit such as " kB". A missing field or an unreadable file gives 0.
        if (line.rfind(name, 0) == 0) {
            return std::stol(line.substr(name.size()));
        }
    }
    return 0;
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // The index is floor(fraction × count), clamped to the last element. With 2000 values, 0.99
    // picks index 1980, and 1.0 is clamped to 1999.
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()))];
}

RawPingPong::RawPingPong()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system for a free one; getsockname then writes it back into
    // `address` for the connect below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    echo_ = std::thread([listener] {
        // Only one client is accepted, so the listener is closed right away.
        const int peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        const int yes = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char byte = 0;
        // The echo loop ends when recv returns 0 or fails, which happens once the destructor
        // closes the client.
        while (::recv(peer, &byte, 1, 0) == 1) {
            ::send(peer, &byte, 1, 0);
        }
        ::close(peer);
    });
    client_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int yes = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

RawPingPong::~RawPingPong()
{
    ::close(client_);
    // The client must be closed before the join; otherwise the echo thread would wait in recv
    // forever.
    echo_.join();
}

double RawPingPong::Round()
{
    char byte = 'p';
    const auto sent = std::chrono::steady_clock::now();
    ::send(client_, &byte, 1, 0);
    ::recv(client_, &byte, 1, 0);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count();
}

std::string NumberedPhrase(int row)
{
    return Utf8ToAnsi("фраза номер ") + std::to_string(row);
}

void FillNumberedBase(PhraseTable& table, int rows)
{
    // Rows are filled from 1, so the table needs rows + 1 rows; row 0 is left as it is.
    table.SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row) {
        table.SetCell(PhraseTable::PhraseColumn, row, NumberedPhrase(row));
        table.SetCell(PhraseTable::ReplyColumn, row, Utf8ToAnsi("ответ на фразу ") + std::to_string(row));
    }
}
