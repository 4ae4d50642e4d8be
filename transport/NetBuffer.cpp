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
        const std::size_t size = std::min(Count, MaxChunk);
        chunks.push_back(Chunk{std::vector<uint8_t>(next, next + size), 0});
        next += size;
        Count -= size;
    }
}

std::size_t TNetBuffer::Peek(uint8_t* Dest, std::size_t Capacity) const
{
    if (chunks.empty())
        return 0;
    const Chunk& first = chunks.front();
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
    first.readPos = std::min(first.readPos + Count, first.bytes.size());
    return first.readPos >= first.bytes.size();
}

void TNetBuffer::RemoveFirst()
{
    if (!chunks.empty())
        chunks.pop_front();
}

void TNetBuffer::Clear()
{
    chunks.clear();
}

std::size_t TNetBuffer::TotalSize() const
{
    std::size_t total = 0;
    for (const Chunk& chunk : chunks)
        total += chunk.bytes.size();
    return total;
}
