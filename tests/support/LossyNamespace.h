#pragma once

#include <string>

namespace parrox::test {

// A network namespace of the test's own (`ip netns`), with its loopback up, on whose loopback
// every packet can be lost and delivered again (`nft`), so that a connection dies without a close
// or a reset ever arriving. Needs root and the programs ip and nft: tests skip with Unavailable()
// first.
//
// The constructor makes the namespace and moves the calling thread into it; the destructor, which
// must run on that thread, moves the thread back and removes the namespace. The rest of the
// process stays where it was. What the thread makes meanwhile lives in the namespace: sockets,
// servers, and the child processes it starts.
class LossyNamespace {
public:
    // Why the namespace cannot be made here (not root, a program missing); empty when it can.
    static std::string Unavailable();

    LossyNamespace();
    ~LossyNamespace();
    LossyNamespace(const LossyNamespace&) = delete;
    LossyNamespace& operator=(const LossyNamespace&) = delete;

    // Empty when the namespace is made and the thread is in it; else what failed.
    const std::string& Failure() const { return failure; }
    // From now on every packet on the namespace's loopback is dropped, in both directions.
    bool LosePackets();
    // Packets pass again.
    bool DeliverPackets();

private:
    bool Run(const std::string& command);
    void Enter();

    std::string name;
    std::string failure;
    int home = -1;  // the thread's own namespace, to go back to
    bool entered = false;
};

}  // namespace parrox::test
