/*
 * Times building a text message frame and reading it back. A first build and parse checks that the
 * text survives the round trip before the timed loop runs.
 */
#include "common/TextCodec.h"
#include "icq/MessagePackets.h"
#include "wire/PacketBuffer.h"

#include <benchmark/benchmark.h>

namespace {

// Reads a built message frame back field by field, down to the text, as a receiver would.
std::string ParseTextMessage(TPacketBuffer& frame)
{
    // Reading starts after the FLAP header, at the SNAC header.
    frame.Pos = FlapHeaderSize;
    ReadSnacHeader(frame);
    // Two 4-byte fields, one 2-byte field and a length-prefixed text come before the block; they
    // are read only to move past them.
    ReadIntBE(frame, 4);
    ReadIntBE(frame, 4);
    ReadIntBE(frame, 2);
    ReadByteText(frame);
    uint16_t type = 0;
    const std::string blockBytes = ReadTlvText(frame, type);
    TPacketBuffer block;
    LoadPacket(block, blockBytes.data(), blockBytes.size());
    ReadTlvText(block, type);
    const std::string textRecord = ReadTlvText(block, type);
    // The text follows 4 bytes at the start of the record; a record of 4 bytes or fewer gives an
    // empty text.
    return textRecord.size() > 4 ? textRecord.substr(4) : std::string();
}

void BuildAndParseChannelOneMessage(benchmark::State& state)
{
    const std::string text = Utf8ToAnsi("Здравствуйте! Спасибо за сообщение, оператор ответит вам в течение часа.");
    TPacketBuffer frame;
    uint16_t sequence = 0;
    BuildTextMessage(frame, 0, 1, sequence, text, 123456789);
    // The check runs once, before timing; on a mismatch the loop still runs, but the result is
    // marked as an error.
    if (ParseTextMessage(frame) != text) {
        state.SkipWithError("the parsed text differs from the sent one");
    }
    for (auto _ : state) {
        BuildTextMessage(frame, 0, NewMessageCookieLow(), sequence, text, 123456789);
        benchmark::DoNotOptimize(ParseTextMessage(frame));
    }
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BuildAndParseChannelOneMessage);

}  // namespace
