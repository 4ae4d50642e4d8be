#pragma once

#include <string>

namespace parrox::test {

// A network namespace of the test's own (`ip netns`), with its loopback up, on whose loopback
// every packet can be lost and delivered again (`nft`), so that a connection dies without a close
// or a reset ever arriving. Made by the constructor and removed by the destructor; what failed is
// in Failure(), and the other calls tell whether they worked. Needs root and the programs ip and
// nft: tests skip with Unavailable() first.
//
// The test's process never moves into the namespace for good: an Inside object moves only the
// thread that makes it, and moves it back when it goes. What that thread makes meanwhile stays in
// the namespace: sockets, servers, and the child processes it starts.
class LossyNamespace {
public:
    // Why the namespace cannot be made here (not root, a program missing); empty when it can.
    static std::string Unavailable();

    LossyNamespace();
    ~LossyNamespace();
    LossyNamespace(const LossyNamespace&) = delete;
    LossyNamespace& operator=(const LossyNamespace&) = delete;

    const std::string& Name() const { return name; }
    // Empty when the namespace is ready; else the command that failed.
    const std::string& Failure() const { return failure; }
    // From now on every packet on the namespace's loopback is dropped, in both directions.
    bool LosePackets();
    // Packets pass again.
    bool DeliverPackets();

    class Inside {
    public:
        explicit Inside(const LossyNamespace& space);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

        bool Entered() const { return entered; }

    private:
        bool entered = false;
        int home = -1;  // the thread's own namespace, to go back to
    };

private:
    bool Run(const std::string& command);

    std::string name;
    std::string failure;
};

}  // namespace parrox::test
