#include "transport/NetBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Drains the queue the way a socket's worker does, recording the size of each peek.
std::string DrainAll(TNetBuffer& buffer, std::vector<std::size_t>& peeks, std::size_t step)
{
    std::string out;
    std::vector<uint8_t> area(TNetBuffer::MaxChunk);
    for (;;) {
        const std::size_t count = buffer.Peek(area.data(), area.size());
        if (count == 0)
            return out;
        peeks.push_back(count);
        const std::size_t taken = std::min(count, step);
        out.append(reinterpret_cast<const char*>(area.data()), taken);
        if (buffer.Advance(taken))
            buffer.RemoveFirst();
    }
}

TEST(NetBuffer, AppendLongerThanOneChunkKeepsEveryByteInOrder)
{
    const std::string bytes = Pattern(2 * TNetBuffer::MaxChunk + 1000);
    TNetBuffer buffer;
    buffer.Append(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.UnreadSize(), bytes.size());

    std::vector<std::size_t> peeks;
    EXPECT_EQ(DrainAll(buffer, peeks, TNetBuffer::MaxChunk), bytes);
    EXPECT_EQ(peeks, (std::vector<std::size_t>{TNetBuffer::MaxChunk, TNetBuffer::MaxChunk, 1000}));
}

TEST(NetBuffer, PartlyTakenChunkGivesTheRestNext)
{
    TNetBuffer buffer;
    buffer.Append("abcdef", 6);
    buffer.Append("gh", 2);
    std::vector<std::size_t> peeks;
    EXPECT_EQ(DrainAll(buffer, peeks, 4), "abcdefgh");
    EXPECT_EQ(peeks, (std::vector<std::size_t>{6, 2, 2}));
}

TEST(NetBuffer, PeekStaysWithinTheGivenArea)
{
    TNetBuffer buffer;
    buffer.Append("abcdef", 6);
    uint8_t area[4] = {};
    EXPECT_EQ(buffer.Peek(area, sizeof area), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 4), "abcd");
}

// The way a socket writes: every chunk's unread bytes in one gather, then what the write took.
TEST(NetBuffer, GatherPointsAtTheUnreadBytesAndConsumeCrossesChunks)
{
    TNetBuffer buffer;
    buffer.Append("abc", 3);
    buffer.Append("de", 2);
    buffer.Append("fgh", 3);
    const auto gathered = [&buffer](std::size_t maxParts) {
        std::vector<iovec> parts(maxParts);
        parts.resize(buffer.Gather(parts.data(), parts.size()));
        std::string text;
        for (const iovec& part : parts)
            text += std::string(static_cast<const char*>(part.iov_base), part.iov_len) + "|";
        return text;
    };
    EXPECT_EQ(gathered(8), "abc|de|fgh|");
    EXPECT_EQ(gathered(2), "abc|de|");
    buffer.Consume(4);
    EXPECT_EQ(gathered(8), "e|fgh|");
    EXPECT_FALSE(buffer.Empty());
    buffer.Consume(4);
    EXPECT_EQ(gathered(8), "");
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.UnreadSize(), 0u);
}

TEST(NetBuffer, EmptyQueueAndEmptyAppend)
{
    TNetBuffer buffer;
    buffer.Append("x", 0);
    uint8_t area[4] = {};
    EXPECT_EQ(buffer.Peek(area, sizeof area), 0u);
    EXPECT_EQ(buffer.UnreadSize(), 0u);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_TRUE(buffer.Advance(3));
    buffer.RemoveFirst();
}

TEST(NetBuffer, UnreadSizeFollowsEveryWayOfTaking)
{
    TNetBuffer buffer;
    buffer.Append("abcdef", 6);
    buffer.Append("ghij", 4);
    EXPECT_FALSE(buffer.Advance(2));
    EXPECT_EQ(buffer.UnreadSize(), 8u);
    EXPECT_TRUE(buffer.Advance(100));
    EXPECT_EQ(buffer.UnreadSize(), 4u);
    buffer.RemoveFirst();
    EXPECT_EQ(buffer.UnreadSize(), 4u) << "the used-up chunk held nothing unread";
    buffer.Consume(1);
    EXPECT_EQ(buffer.UnreadSize(), 3u);
    buffer.RemoveFirst();
    EXPECT_EQ(buffer.UnreadSize(), 0u);
    EXPECT_TRUE(buffer.Empty());
    buffer.Append("k", 1);
    buffer.Clear();
    EXPECT_EQ(buffer.UnreadSize(), 0u);
}

TEST(NetBuffer, OverfullOnlyPastTheBound)
{
    TNetBuffer buffer;
    const std::string bytes = Pattern(TNetBuffer::MaxQueued);
    buffer.Append(bytes.data(), bytes.size());
    EXPECT_FALSE(buffer.Overfull());
    buffer.Append("x", 1);
    EXPECT_TRUE(buffer.Overfull());
    buffer.Consume(1);
    EXPECT_FALSE(buffer.Overfull());
}

}  // namespace
