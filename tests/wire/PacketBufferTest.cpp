#include "wire/PacketBuffer.h"

#include "support/PacketHex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using parrox::test::GoldenHex;
using parrox::test::HexOf;
using parrox::test::LoadGolden;

struct WriteCase {
    const char* name;
    std::function<void(TPacketBuffer&)> write;
    const char* golden;
};

class WriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterTest, AppendsTheFieldBytes)
{
    TPacketBuffer buffer;
    GetParam().write(buffer);
    EXPECT_EQ(HexOf(buffer), GoldenHex(GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(Fields, WriterTest, ::testing::Values(
    WriteCase{"IntBE4", [](auto& b) { WriteIntBE(b, 0x00160002, 4); }, "00 16 00 02"},
    WriteCase{"IntLE4", [](auto& b) { WriteIntLE(b, 0x00160002, 4); }, "02 00 16 00"},
    WriteCase{"IntBE2KeepsLowBytes", [](auto& b) { WriteIntBE(b, 0x12345678, 2); }, "56 78"},
    WriteCase{"IntLE2", [](auto& b) { WriteIntLE(b, 0x12345678, 2); }, "78 56"},
    WriteCase{"IntBE1", [](auto& b) { WriteIntBE(b, 0x1FF, 1); }, "FF"},
    WriteCase{"IntSizeZero", [](auto& b) { WriteIntBE(b, 7, 0); WriteIntLE(b, 7, 0); }, ""},
    WriteCase{"IntBE6ZeroExtends", [](auto& b) { WriteIntBE(b, 0x11223344, 6); }, "00 00 11 22 33 44"},
    WriteCase{"IntLE6ZeroExtends", [](auto& b) { WriteIntLE(b, 0x11223344, 6); }, "44 33 22 11 00 00"},
    WriteCase{"Text", [](auto& b) { WriteText(b, "ab"); }, "61 62"},
    WriteCase{"TextKeepsEveryByte", [](auto& b) { WriteText(b, std::string("\x00\xFF", 2)); }, "00 FF"},
    WriteCase{"ByteText", [](auto& b) { WriteByteText(b, "ab"); }, "02 | 61 62"},
    WriteCase{"ByteTextEmpty", [](auto& b) { WriteByteText(b, ""); }, "00"},
    WriteCase{"NumberText", [](auto& b) { WriteNumberText(b, 123456); }, "06 | 31 32 33 34 35 36"},
    WriteCase{"NumberTextAboveSignedRange", [](auto& b) { WriteNumberText(b, 4000000000u); },
              "0A | 34 30 30 30 30 30 30 30 30 30"},
    WriteCase{"WordText", [](auto& b) { WriteWordText(b, "ab"); }, "00 02 | 61 62"},
    WriteCase{"WordTextEmpty", [](auto& b) { WriteWordText(b, ""); }, "00 00"},
    WriteCase{"ZText", [](auto& b) { WriteZText(b, "ab"); }, "03 00 | 61 62 | 00"},
    WriteCase{"ZTextEmptyHasNoTerminator", [](auto& b) { WriteZText(b, ""); }, "00 00"},
    WriteCase{"TlvInt", [](auto& b) { WriteTlvInt(b, 0x0008, 2, 0x1E); }, "00 08 | 00 02 | 00 1E"},
    WriteCase{"TlvIntEmpty", [](auto& b) { WriteTlvInt(b, 0x0006, 0, 0); }, "00 06 | 00 00"},
    WriteCase{"TlvText", [](auto& b) { WriteTlvText(b, 0x0001, "ab"); }, "00 01 | 00 02 | 61 62"},
    WriteCase{"TlvRaw", [](auto& b) { WriteTlvRaw(b, 0x0005, 3, "xyz"); }, "00 05 | 00 03 | 78 79 7A"},
    WriteCase{"SnacHeader", [](auto& b) { WriteSnacHeader(b, 0x0004, 0x0006, 0x8000, 0x01020304); },
              "00 04 | 00 06 | 80 00 | 01 02 03 04"},
    WriteCase{"FlapAroundSnac",
              [](auto& b) {
                  uint16_t sequence = 0x1234;
                  BeginFlap(b, 2, sequence);
                  WriteSnacHeader(b, 1, 6, 0, 0);
                  EndFlap(b);
              },
              "2A 02 12 34 00 0A | 00 01 00 06 00 00 00 00 00 00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeginFlapTest, WritesHeaderAndAdvancesTheCounter)
{
    TPacketBuffer buffer;
    WriteText(buffer, "stale");
    uint16_t sequence = 0x1234;
    BeginFlap(buffer, 2, sequence);
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 02 12 34 00 00"));
    EXPECT_EQ(sequence, 0x1235);
}

TEST(BeginFlapTest, CounterWrapsToZero)
{
    TPacketBuffer buffer;
    uint16_t sequence = 0xFFFF;
    BeginFlap(buffer, 1, sequence);
    EXPECT_EQ(HexOf(buffer), GoldenHex("2A 01 FF FF 00 00"));
    EXPECT_EQ(sequence, 0);
}

TEST(RenumberFlapTest, WritesTheCountersNumberAndAdvancesIt)
{
    std::string frame = parrox::test::BytesOf("2A 02 12 34 00 0A | 00 04 00 06 00 00 00 00 00 00");
    const auto bytes = std::span(reinterpret_cast<uint8_t*>(frame.data()), frame.size());
    EXPECT_EQ(FlapSequence(bytes), 0x1234);
    uint16_t sequence = 0xFFFF;
    RenumberFlap(bytes, sequence);
    EXPECT_EQ(HexOf(frame), GoldenHex("2A 02 FF FF 00 0A | 00 04 00 06 00 00 00 00 00 00"));
    EXPECT_EQ(sequence, 0);

    // Shorter than a header: no number to read or write.
    EXPECT_EQ(FlapSequence(bytes.first(5)), 0);
    RenumberFlap(bytes.first(5), sequence);
    EXPECT_EQ(sequence, 0);
    EXPECT_EQ(HexOf(frame.substr(0, 4)), GoldenHex("2A 02 FF FF"));
}

TEST(EndFlapTest, LengthCountsWhatWasActuallyWritten)
{
    TPacketBuffer buffer;
    uint16_t sequence = 0;
    BeginFlap(buffer, 2, sequence);
    WriteText(buffer, std::string(10000, 'x'));
    EndFlap(buffer);
    EXPECT_EQ(buffer.Pos, PacketCapacity);
    EXPECT_EQ(buffer.Data[4], (PacketCapacity - FlapHeaderSize) >> 8);
    EXPECT_EQ(buffer.Data[5], (PacketCapacity - FlapHeaderSize) & 0xFF);
}

TEST(ClippingTest, IntegerNearTheEndKeepsItsLowBytes)
{
    TPacketBuffer buffer;
    buffer.Pos = 8190;
    WriteIntBE(buffer, 0x11223344, 4);
    EXPECT_EQ(buffer.Pos, 8192);
    EXPECT_EQ(buffer.Data[8190], 0x33);
    EXPECT_EQ(buffer.Data[8191], 0x44);
}

TEST(ClippingTest, FullRecordIgnoresEveryWriter)
{
    TPacketBuffer buffer;
    buffer.Pos = PacketCapacity;
    WriteIntBE(buffer, 1, 4);
    WriteIntLE(buffer, 1, 4);
    WriteText(buffer, "abc");
    WriteZText(buffer, "abc");
    WriteTlvInt(buffer, 1, 4, 1);
    WriteSnacHeader(buffer, 1, 2, 3, 4);
    EXPECT_EQ(buffer.Pos, PacketCapacity);
}

TEST(ClippingTest, RawBytesStopAtTheEnd)
{
    TPacketBuffer buffer;
    buffer.Pos = 8189;
    WriteText(buffer, "abcdef");
    WriteIntLE(buffer, 0x11223344, 4);
    EXPECT_EQ(buffer.Pos, PacketCapacity);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Data + 8189), 3), "abc");
}

TEST(ClippingTest, PositionBeyondTheRecordWritesNothing)
{
    TPacketBuffer buffer;
    buffer.Pos = 9000;
    WriteIntBE(buffer, 1, 4);
    WriteText(buffer, "abc");
    EXPECT_EQ(buffer.Pos, 9000);
}

struct FitCase {
    const char* name;
    std::function<void(TPacketBuffer&)> write;
    std::function<uint32_t(TPacketBuffer&)> readLength;
    int overhead;                                       // bytes besides the counted ones
};

class LengthFieldTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(LengthFieldTest, CountsOnlyTheBytesThatFitted)
{
    constexpr uint16_t start = PacketCapacity - 10;
    TPacketBuffer buffer;
    buffer.Pos = start;
    GetParam().write(buffer);
    EXPECT_EQ(buffer.Pos, PacketCapacity);
    TPacketBuffer tail;  // the end of the record lies above the read limit
    LoadPacket(tail, buffer.Data + start, 10);
    EXPECT_EQ(GetParam().readLength(tail), uint32_t(10 - GetParam().overhead));
}

const std::string LongText(100, 'q');
uint32_t ReadTlvLength(TPacketBuffer& b)
{
    ReadIntBE(b, 2);
    return ReadIntBE(b, 2);
}

INSTANTIATE_TEST_SUITE_P(NearTheEnd, LengthFieldTest, ::testing::Values(
    FitCase{"ByteText", [](auto& b) { WriteByteText(b, LongText); }, [](auto& b) { return ReadIntBE(b, 1); }, 1},
    FitCase{"WordText", [](auto& b) { WriteWordText(b, LongText); }, [](auto& b) { return ReadIntBE(b, 2); }, 2},
    FitCase{"ZText", [](auto& b) { WriteZText(b, LongText); }, [](auto& b) { return ReadIntLE(b, 2); }, 2},
    FitCase{"TlvText", [](auto& b) { WriteTlvText(b, 1, LongText); }, ReadTlvLength, 4},
    FitCase{"TlvRaw", [](auto& b) { WriteTlvRaw(b, 1, 100, LongText.data()); }, ReadTlvLength, 4},
    FitCase{"TlvInt", [](auto& b) { WriteTlvInt(b, 1, 8, 7); }, ReadTlvLength, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteTextTest, LongTextIsCutSoTheLengthMatchesTheBytes)
{
    TPacketBuffer buffer;
    WriteByteText(buffer, std::string(300, 'a'));
    EXPECT_EQ(buffer.Pos, 256);
    EXPECT_EQ(buffer.Data[0], 0xFF);
    buffer.Pos = 0;
    EXPECT_EQ(ReadByteText(buffer), std::string(255, 'a'));
}

struct IntReadCase {
    const char* golden;
    uint8_t size;
    uint32_t bigEndian;
    uint32_t littleEndian;
};

class IntReaderTest : public ::testing::TestWithParam<IntReadCase> {};

TEST_P(IntReaderTest, ReadsAndAdvancesBySize)
{
    TPacketBuffer big;
    LoadGolden(big, GetParam().golden);
    EXPECT_EQ(ReadIntBE(big, GetParam().size), GetParam().bigEndian);
    EXPECT_EQ(big.Pos, GetParam().size);

    TPacketBuffer little;
    LoadGolden(little, GetParam().golden);
    EXPECT_EQ(ReadIntLE(little, GetParam().size), GetParam().littleEndian);
    EXPECT_EQ(little.Pos, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IntReaderTest, ::testing::Values(
    IntReadCase{"", 0, 0, 0},
    IntReadCase{"AB", 1, 0xAB, 0xAB},
    IntReadCase{"12 34", 2, 0x1234, 0x3412},
    IntReadCase{"12 34 56", 3, 0x123456, 0x563412},
    IntReadCase{"FF FE FD FC", 4, 0xFFFEFDFC, 0xFCFDFEFF},
    IntReadCase{"01 02 03 04 05 06", 6, 0x03040506, 0x04030201},
    IntReadCase{"01 02", 4, 0x01020000, 0x0201}));  // past the data: zero bytes

TEST(ReadLimitTest, IntegerAboveTheLimitIsZeroAndPosStays)
{
    TPacketBuffer buffer;
    std::fill(std::begin(buffer.Data), std::end(buffer.Data), 0x7F);
    buffer.Pos = ReadLimit + 1;
    EXPECT_EQ(ReadIntBE(buffer, 4), 0u);
    EXPECT_EQ(ReadIntLE(buffer, 2), 0u);
    EXPECT_EQ(buffer.Pos, ReadLimit + 1);
    buffer.Pos = ReadLimit;
    EXPECT_EQ(ReadIntBE(buffer, 2), 0x7F7Fu);
    EXPECT_EQ(buffer.Pos, ReadLimit + 2);
}

TEST(ReadLimitTest, LongIntegerAtTheEndReadsNoByteOutsideTheRecord)
{
    TPacketBuffer buffer;
    std::fill(std::begin(buffer.Data), std::end(buffer.Data), 0x7F);
    buffer.Pos = ReadLimit;
    EXPECT_EQ(ReadIntBE(buffer, 255), 0u);  // the last four of 255 bytes lie past the record
    EXPECT_EQ(buffer.Pos, ReadLimit + 255);
}

TEST(ReadLimitTest, TextStopsJustPastTheLimit)
{
    TPacketBuffer buffer;
    std::fill(std::begin(buffer.Data), std::end(buffer.Data), 'z');
    buffer.Pos = ReadLimit - 2;
    EXPECT_EQ(ReadRun(buffer, 50), "zzz");
    EXPECT_EQ(buffer.Pos, ReadLimit + 1);
}

TEST(ReadLimitTest, RunAtOrBeyondTheRecordEndIsEmpty)
{
    TPacketBuffer buffer;
    for (uint16_t pos : {uint16_t(PacketCapacity), uint16_t(PacketCapacity + 300)}) {
        buffer.Pos = pos;
        EXPECT_EQ(ReadRun(buffer, 10), "");
        EXPECT_EQ(buffer.Pos, pos);
    }
}

TEST(ReadLimitTest, SnacHeaderAtTheRecordEndReadsZeros)
{
    TPacketBuffer buffer;
    buffer.Pos = PacketCapacity - 2;
    buffer.Data[PacketCapacity - 2] = 0x00;
    buffer.Data[PacketCapacity - 1] = 0x04;
    const TSnacHeader header = ReadSnacHeader(buffer);
    EXPECT_EQ(header.Family, 4);
    EXPECT_EQ(header.SubType, 0);
    EXPECT_EQ(header.RequestId, 0u);
    EXPECT_EQ(buffer.Pos, PacketCapacity + SnacHeaderSize - 2);
}

struct TextReadCase {
    const char* name;
    std::function<std::string(TPacketBuffer&)> read;
    const char* golden;
    std::string text;
    uint16_t pos;
};

class TextReaderTest : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(TextReaderTest, ReadsTextAndAdvances)
{
    TPacketBuffer buffer;
    LoadGolden(buffer, GetParam().golden);
    EXPECT_EQ(GetParam().read(buffer), GetParam().text);
    EXPECT_EQ(buffer.Pos, GetParam().pos);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextReaderTest, ::testing::Values(
    TextReadCase{"Run", [](auto& b) { return ReadRun(b, 2); }, "61 62 63", "ab", 2},
    TextReadCase{"RunNegative", [](auto& b) { return ReadRun(b, -1); }, "61", "", 0},
    TextReadCase{"ByteText", ReadByteText, "02 | 61 00 | 63", std::string("a\0", 2), 3},
    TextReadCase{"WordText", ReadWordText, "00 02 | 61 62", "ab", 4},
    TextReadCase{"WordTextPastTheData", ReadWordText, "00 05 | 61 62", std::string("ab\0\0\0", 5), 7},
    TextReadCase{"LongTextLE", ReadLongTextLE, "02 00 00 00 | 61 62", "ab", 6},
    TextReadCase{"LongTextLENegativeLength", ReadLongTextLE, "00 00 00 80 | 61 62", "", 4},
    TextReadCase{"ZText", ReadZText, "03 00 | 61 62 | 00", "ab", 5},
    TextReadCase{"ZTextOnlyTerminator", ReadZText, "01 00 | 00", "", 3},
    TextReadCase{"ZTextEmpty", ReadZText, "00 00", "", 2},
    TextReadCase{"TlvText", [](auto& b) { uint16_t t; return ReadTlvText(b, t); },
                 "00 05 | 00 03 | 78 79 7A", "xyz", 7},
    TextReadCase{"TlvTextTruncated", [](auto& b) { uint16_t t; return ReadTlvText(b, t); }, "00 05 | 00",
                 "", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTlvIntTest, ReturnsValueAndType)
{
    TPacketBuffer buffer;
    LoadGolden(buffer, "00 08 | 00 02 | 00 1E");
    uint16_t type = 0;
    EXPECT_EQ(ReadTlvInt(buffer, type), 30u);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(buffer.Pos, 6);
}

TEST(ReadTlvIntTest, LongValueGivesLowBitsAndSkipsWholeValue)
{
    TPacketBuffer buffer;
    LoadGolden(buffer, "00 03 | 01 06 | 01 02 03 04 05 06 | 77");
    uint16_t type = 0;
    EXPECT_EQ(ReadTlvInt(buffer, type), 0x03040506u);  // length 0x106 counts as 6
    EXPECT_EQ(type, 3);
    EXPECT_EQ(ReadIntBE(buffer, 1), 0x77u);
}

TEST(ReadSnacHeaderTest, ConvertsEveryFieldAndSkipsTheHeader)
{
    TPacketBuffer buffer;
    LoadGolden(buffer, "00 04 | 00 07 | 80 01 | 12 34 56 78 | AA");
    const TSnacHeader header = ReadSnacHeader(buffer);
    EXPECT_EQ(header.Family, 0x0004);
    EXPECT_EQ(header.SubType, 0x0007);
    EXPECT_EQ(header.Flags, 0x8001);
    EXPECT_EQ(header.RequestId, 0x12345678u);
    EXPECT_EQ(buffer.Pos, SnacHeaderSize);
}

TEST(LoadPacketTest, ClearsWhatAnEarlierPacketLeft)
{
    TPacketBuffer buffer;
    LoadGolden(buffer, "11 22 33 44");
    LoadGolden(buffer, "55");
    EXPECT_EQ(ReadIntBE(buffer, 4), 0x55000000u);
}

TEST(LoadPacketTest, BytesAnEarlierUseLeftReadAsZeroPastTheData)
{
    TPacketBuffer buffer;
    std::fill(std::begin(buffer.Data), std::end(buffer.Data), 'z');
    LoadGolden(buffer, "61 62");
    EXPECT_EQ(ReadRun(buffer, 4), std::string("ab\0\0", 4));
    buffer.Pos = 100;
    EXPECT_EQ(ReadIntLE(buffer, 4), 0u);
    EXPECT_EQ(ReadByteText(buffer), "");
    buffer.Pos = PacketCapacity - 4;
    EXPECT_EQ(ReadSnacHeader(buffer).Family, 0);
}

TEST(LoadPacketTest, KeepsOnlyWhatTheRecordHolds)
{
    const std::string oversized(PacketCapacity + 100, 'o');
    TPacketBuffer buffer;
    LoadPacket(buffer, oversized.data(), oversized.size());
    EXPECT_EQ(buffer.Pos, 0);
    EXPECT_EQ(buffer.Data[PacketCapacity - 1], 'o');
}

TEST(RoundTripTest, EveryByteValueSurvivesTextWritersAndReaders)
{
    std::string all;
    for (int c = 1; c < 256; ++c) {
        all.push_back(static_cast<char>(c));
    }
    TPacketBuffer buffer;
    WriteZText(buffer, all);
    WriteWordText(buffer, all);
    WriteTlvText(buffer, 0x0101, all);
    buffer.Pos = 0;
    uint16_t type = 0;
    EXPECT_EQ(ReadZText(buffer), all);
    EXPECT_EQ(ReadWordText(buffer), all);
    EXPECT_EQ(ReadTlvText(buffer, type), all);
    EXPECT_EQ(type, 0x0101);
}

TEST(SwapTest, ReversesBytes)
{
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(Swap32(0xFF000001u), 0x010000FFu);
}

}  // namespace
