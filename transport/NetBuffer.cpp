/*
 * Keeps outgoing bytes as a queue of chunks, each with its own read position. The total of unread
 * bytes is kept in step by every method that moves a read position or drops a chunk. A sender
 * either Peeks the first chunk, Advances and RemoveFirsts it once it is used up, or Gathers
 * several chunks into one write and Consumes what was written.
 */
#include "transport/NetBuffer.h"

#include <algorithm>
#include <cstring>

void TNetBuffer::Lock()
{
    mutex.lock();
}

void TNetBuffer::Unlock()
{
    mutex.unlock();
}

void TNetBuffer::Append(const void* Bytes, std::size_t Count)
{
    const auto* next = static_cast<const uint8_t*>(Bytes);
    while (Count > 0) {
        // Worked example: appending 150000 bytes gives chunks of 65535, 65535 and 18930 bytes.
        const std::size_t size = std::min(Count, MaxChunk);
        chunks.push_back(Chunk{std::vector<uint8_t>(next, next + size), 0});
        unread += size;
        next += size;
        Count -= size;
    }
}

std::size_t TNetBuffer::Peek(uint8_t* Dest, std::size_t Capacity) const
{
    if (chunks.empty())
        return 0;
    const Chunk& first = chunks.front();
    // Only the first chunk is read: one that is used up but not yet removed yields 0, even when
    // later chunks hold bytes.
    if (first.readPos >= first.bytes.size())
        return 0;
    const std::size_t count = std::min(first.bytes.size() - first.readPos, Capacity);
    std::memcpy(Dest, first.bytes.data() + first.readPos, count);
    return count;
}

bool TNetBuffer::Advance(std::size_t Count)
{
    if (chunks.empty())
        return true;
    Chunk& first = chunks.front();
    // Count beyond the first chunk's unread bytes is ignored; the position never passes the end of
    // that chunk.
    const std::size_t taken = std::min(Count, first.bytes.size() - first.readPos);
    first.readPos += taken;
    unread -= taken;
    return first.readPos >= first.bytes.size();
}

void TNetBuffer::RemoveFirst()
{
    if (chunks.empty())
        return;
    // Only the part not yet read is taken off the total.
    unread -= chunks.front().bytes.size() - chunks.front().readPos;
    chunks.pop_front();
}

std::size_t TNetBuffer::Gather(iovec* Parts, std::size_t MaxParts) const
{
    std::size_t filled = 0;
    for (auto chunk = chunks.begin(); chunk != chunks.end() && filled < MaxParts; ++chunk) {
        // A used-up chunk that has not been removed does not take a part.
        if (chunk->readPos >= chunk->bytes.size())
            continue;
        // iovec has no const pointer; a write only reads through it.
        Parts[filled].iov_base = const_cast<uint8_t*>(chunk->bytes.data() + chunk->readPos);
        Parts[filled].iov_len = chunk->bytes.size() - chunk->readPos;
        ++filled;
    }
    return filled;
}

void TNetBuffer::Consume(std::size_t Count)
{
    // Worked example: chunks of 10 and 20 bytes, Consume(15): the first is dropped, the second's
    // position becomes 5, and 15 bytes stay unread.
    while (!chunks.empty()) {
        Chunk& first = chunks.front();
        const std::size_t taken = std::min(Count, first.bytes.size() - first.readPos);
        first.readPos += taken;
        unread -= taken;
        Count -= taken;
        if (first.readPos < first.bytes.size())
            return;
        chunks.pop_front();
    }
}

bool TNetBuffer::Empty() const
{
    return unread == 0;
}

void TNetBuffer::Clear()
{
    chunks.clear();
    unread = 0;
}
