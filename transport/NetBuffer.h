#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <sys/uio.h>

// A first-in first-out queue of byte chunks with its own lock. Shared between threads, every use
// is bracketed by Lock/Unlock (or a Guard); used by one thread only, the lock may be left alone.
class TNetBuffer {
public:
    // The largest chunk; longer appends are split, never cut.
    static constexpr std::size_t MaxChunk = 65535;
    // The most unsent bytes a connection may hold before more are queued: a peer that stops
    // reading must not make the queue grow until memory runs out.
    static constexpr std::size_t MaxQueued = 4 * 1024 * 1024;

    class Guard {
    public:
        explicit Guard(TNetBuffer& Buffer) : buffer(Buffer) { buffer.Lock(); }
        ~Guard() { buffer.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        TNetBuffer& buffer;
    };

    void Lock();
    void Unlock();

    // Queues the bytes in chunks sized to them, at most MaxChunk bytes each.
    void Append(const void* Bytes, std::size_t Count);
    // Copies the unread bytes of the first chunk into Dest, at most Capacity of them; 0 when empty.
    std::size_t Peek(uint8_t* Dest, std::size_t Capacity) const;
    // Moves the first chunk's read position on by Count; returns whether that chunk is used up
    // (true when there is no chunk).
    bool Advance(std::size_t Count);
    void RemoveFirst();
    // Points Parts at the unread bytes of the first chunks, at most MaxParts of them, so they can
    // leave in one write without being copied; returns how many parts were filled (0 when empty).
    // The bytes stay where they are until Consume removes them: appending does not move them.
    std::size_t Gather(iovec* Parts, std::size_t MaxParts) const;
    // Moves the read position on by Count bytes across the chunks, dropping each used-up chunk.
    void Consume(std::size_t Count);
    // No unread bytes are left.
    bool Empty() const;
    // The bytes not yet taken, in every chunk.
    std::size_t UnreadSize() const { return unread; }
    // More than MaxQueued bytes wait: nothing more may be queued.
    bool Overfull() const { return unread > MaxQueued; }
    void Clear();

private:
    struct Chunk {
        std::vector<uint8_t> bytes;
        std::size_t readPos = 0;
    };

    std::deque<Chunk> chunks;
    std::size_t unread = 0;
    std::mutex mutex;
};
