/*
 * Builds two server SNACs byte by byte and times how the client decodes each one. The first is a
 * general-information reply; the second is a contact list with 200 items. Each decode loads the
 * bytes into a packet buffer, reads the SNAC header and then calls DecodeServerSnac. The result
 * must hold the expected record type, or the benchmark is skipped.
 */
#include "icq/ServerMessageParser.h"
#include "wire/PacketBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Writes the low 16 bits high byte first, so 0x0131 becomes 01 31. Any bits above 16 are dropped.
void Append16(std::string& bytes, uint32_t value)
{
    bytes += static_cast<char>(value >> 8 & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
}

// Writes the low 16 bits low byte first, so 7 becomes 07 00.
void Append16LE(std::string& bytes, uint32_t value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8 & 0xFF);
}

// The length counts the closing zero byte. "Ivan" is written as 05 00, then its four letters, then
// 00.
void AppendZText(std::string& bytes, const std::string& text)
{
    Append16LE(bytes, static_cast<uint32_t>(text.size() + 1));
    bytes += text;
    bytes += '\0';
}

// Produces ten bytes: family, subtype and flags, each big-endian, followed by four zero bytes.
std::string SnacHeader(uint16_t family, uint16_t subType, uint16_t flags)
{
    std::string bytes;
    Append16(bytes, family);
    Append16(bytes, subType);
    Append16(bytes, flags);
    bytes.append(4, '\0');
    return bytes;
}

// A general-information reply with every text filled, as a server sends it.
std::string GeneralInfoReply()
{
    std::string chunk = std::string("\x40\xE2\x01\x00\xDA\x07\x02\x00\xC8\x00\x0A", 11);
    for (const char* text : {"Parrot", "Ivan", "Petrov", "ivan.petrov@example.org", "Moscow", "Moscow region",
                             "+7 495 123-45-67", "+7 495 123-45-68", "Tverskaya 1", "+7 916 123-45-67", "125009"})
        AppendZText(chunk, text);
    Append16LE(chunk, 7);
    chunk += '\xFD';
    chunk += '\x01';
    std::string block;
    // Puts the chunk's little-endian length in front of it. The SNAC then adds a big-endian 1 and
    // the block's big-endian length before the block.
    Append16LE(block, static_cast<uint32_t>(chunk.size()));
    block += chunk;
    std::string snac = SnacHeader(0x15, 0x03, 0);
    Append16(snac, 1);
    Append16(snac, static_cast<uint32_t>(block.size()));
    return snac + block;
}

// A server contact list of `items` items: a group for every ten contacts, each contact with a nickname.
std::string ServerList(int items)
{
    std::string snac = SnacHeader(0x13, 0x06, 0x8000);
    snac += std::string("\x00\x06\x00\x01\x00\x02\x00\x03\x00", 9);
    Append16(snac, static_cast<uint32_t>(items));
    for (int i = 0; i < items; ++i) {
        // Items 0, 10, 20 and so on are groups: "Group 0", "Group 1", and so on. Every other item
        // is a contact named by 100000 + i, for example "100001" for item 1.
        const bool group = i % 10 == 0;
        const std::string name = group ? "Group " + std::to_string(i / 10) : std::to_string(100000 + i);
        Append16(snac, static_cast<uint32_t>(name.size()));
        snac += name;
        // A group id of i / 10 + 1 places items 0 to 9 under id 1 and items 10 to 19 under id 2.
        Append16(snac, static_cast<uint32_t>(i / 10 + 1));
        Append16(snac, group ? 0 : static_cast<uint32_t>(i));
        Append16(snac, group ? 1 : 0);
        const std::string nickname = group ? std::string() : "Nick " + std::to_string(i);
        // The length of a contact's extra data is its nickname plus four bytes for the two 16-bit
        // words written before it. "Nick 1" gives 10.
        Append16(snac, group ? 0 : static_cast<uint32_t>(nickname.size() + 4));
        if (!group) {
            Append16(snac, 0x0131);
            Append16(snac, static_cast<uint32_t>(nickname.size()));
            snac += nickname;
        }
    }
    snac.append(4, '\0');
    return snac;
}

// One decode as the client runs it: the frame's bytes into the record, the header, the record.
template <typename Record>
void Decode(benchmark::State& state, const std::string& snac)
{
    // A SNAC larger than one packet buffer is skipped rather than loaded.
    if (snac.size() > PacketCapacity) {
        state.SkipWithError("the SNAC does not fit in one frame");
        return;
    }
    TPacketBuffer packet;
    for (auto _ : state) {
        // The packet is reloaded on every iteration, so each decode starts from the same bytes.
        LoadPacket(packet, snac.data(), snac.size());
        const TSnacHeader header = ReadSnacHeader(packet);
        TServerSnac decoded = DecodeServerSnac(header, packet, static_cast<uint16_t>(snac.size()), false);
        if (!std::holds_alternative<Record>(decoded.Record)) {
            state.SkipWithError("the SNAC did not decode");
            return;
        }
        benchmark::DoNotOptimize(decoded);
    }
    // kIsRate divides the iteration count by the elapsed time, which gives decodes per second.
    state.counters["decodes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void DecodeGeneralInfoReply(benchmark::State& state)
{
    Decode<TGeneralInfoRecord>(state, GeneralInfoReply());
}
BENCHMARK(DecodeGeneralInfoReply);

void DecodeServerContactList(benchmark::State& state)
{
    Decode<TServerListRecord>(state, ServerList(static_cast<int>(state.range(0))));
}
// With 200 items the list holds 20 groups and 180 contacts.
BENCHMARK(DecodeServerContactList)->Arg(200);

}  // namespace
