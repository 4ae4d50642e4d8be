/*
 * Two inline helpers for latency benchmarks. ReportLatencies sorts a copy of the samples and sets
 * the p50 and p99 counters from it. RawLoopbackPingPong binds a listener on a free loopback port
 * and starts an echo thread for one client. It times rounds of one byte each and reports them the
 * same way. It closes the client before joining, so the echo loop can end.
 */
#pragma once

// What the latency benchmarks share: their p50/p99 counters and the floor they are compared with,
// one byte there and back between two threads over loopback.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace parrox::bench {

// The samples are taken by value because they are sorted in place.
inline void ReportLatencies(benchmark::State& state, std::vector<double> microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    auto at = [&](double fraction) {
        // The index is floor(fraction × count), clamped to the last element. With 2000 samples,
        // p99 is index 1980.
        return microseconds[std::min(microseconds.size() - 1, static_cast<size_t>(fraction * microseconds.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

inline void RawLoopbackPingPong(benchmark::State& state, int rounds)
{
    using Clock = std::chrono::steady_clock;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([listener] {
        const int peer = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        // recv returns 0 once the client socket is closed after the loop, which ends the thread.
        while (::recv(peer, &byte, 1, 0) == 1)
            ::send(peer, &byte, 1, 0);
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::vector<double> latencies;
    for (auto _ : state) {
        // Samples from earlier iterations are dropped, so the last iteration's rounds are the ones
        // reported.
        latencies.clear();
        for (int i = 0; i < rounds; ++i) {
            char byte = 'p';
            const auto sent = Clock::now();
            ::send(client, &byte, 1, 0);
            ::recv(client, &byte, 1, 0);
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    ReportLatencies(state, latencies);
    ::close(client);
    // Joined only after the client is closed; joining first would block in the echo thread's recv.
    echo.join();
    ::close(listener);
}

}  // namespace parrox::bench
