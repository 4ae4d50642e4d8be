#pragma once

#include <functional>
#include <thread>

// Joins socket threads that could not be joined where their socket was destroyed: a thread
// whose own event handler destroyed the socket, or one waiting for a host lookup. Such a thread
// has been told to stop and touches only state it co-owns. Finished threads are joined whenever
// another one is handed over; the rest when the application object goes away.
class ThreadReaper {
public:
    // Main thread.
    static void Adopt(std::thread Worker, std::function<bool()> Finished);
    // Joins every adopted thread, waiting for those that still run.
    static void JoinAll();
};
