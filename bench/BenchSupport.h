#pragma once

// What several benchmark programs share: the account the test server accepts, CPU time and
// process status, percentiles, the raw loopback ping-pong that latencies are held against, and
// the numbered phrase base of a million rows.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class PhraseTable;
class TICQClient;

namespace parrox::test {
class OscarTestServer;
}

constexpr uint32_t BenchUin = 123456;

// The server accepts BenchUin, and the client is set to sign on to it with that account.
void PointAtServer(parrox::test::OscarTestServer& server, TICQClient& client);

// CPU seconds of the whole process so far, user and system.
double CpuSeconds();
// The CPU seconds the process uses while its main loop runs with nothing to do for `period`.
double IdleCpuSeconds(std::chrono::milliseconds period);
// A numeric field of /proc/PID/status ("self" for this process), e.g. "VmRSS:" in kilobytes.
long StatusField(const std::string& pid, const std::string& name);

// The value below which `fraction` of the values lie.
double Percentile(std::vector<double> values, double fraction);

// The floor of every latency: one byte there and back between two threads over loopback.
class RawPingPong {
public:
    RawPingPong();
    ~RawPingPong();
    RawPingPong(const RawPingPong&) = delete;
    RawPingPong& operator=(const RawPingPong&) = delete;

    // Microseconds of one round.
    double Round();

private:
    int client_ = -1;
    std::thread echo_;
};

// The phrase of row `row` of the numbered base.
std::string NumberedPhrase(int row);
// Rows 1 .. `rows` of `table` become the numbered base: each phrase with a reply of its own.
void FillNumberedBase(PhraseTable& table, int rows);
