/*
 * Decodes the rate SNACs through a big-endian reader that stops at Length and remembers running
 * short. Both decoders pass the header with SkipHeader and read class records with ReadClass.
 * DecodeRateInfo tries the longer class layout first and the shorter second, each on its own copy
 * of the reader. DecodeRateChange picks its layout from the bytes left.
 */
#include "icq/RateInfo.h"

#include "wire/PacketBuffer.h"
#include "wire/ProtocolConstants.h"

#include <algorithm>

namespace {

// Big-endian reads that never pass `Length`: a read that does not fit reads nothing and gives 0,
// and the reader remembers that it ran short.
class SnacReader {
public:
    SnacReader(const uint8_t* Bytes, std::size_t Length) : Bytes(Bytes), Length(Length) {}

    std::size_t Remaining() const { return Length - Pos; }
    bool Short() const { return RanShort; }
    uint32_t Read(std::size_t Size)
    {
        // Pos jumps to Length, so every later read of one byte or more also falls short and gives
        // 0.
        if (Size > Remaining()) {
            RanShort = true;
            Pos = Length;
            return 0;
        }
        uint32_t Value = 0;
        for (std::size_t i = 0; i < Size; ++i)
            Value = Value << 8 | Bytes[Pos + i];
        Pos += Size;
        return Value;
    }
    uint16_t Word() { return static_cast<uint16_t>(Read(2)); }
    void Skip(std::size_t Count)
    {
        if (Count > Remaining()) {
            RanShort = true;
            Pos = Length;
            return;
        }
        Pos += Count;
    }

private:
    const uint8_t* Bytes;
    std::size_t Length;
    std::size_t Pos = 0;
    bool RanShort = false;
};

constexpr const char* RunsPastData = "a field runs past the SNAC's data";

// The header, and the leading block that flag 0x8000 announces.
void SkipHeader(SnacReader& Reader)
{
    Reader.Skip(4);
    const uint16_t Flags = Reader.Word();
    Reader.Skip(4);
    if (Flags & SnacFlagLeadingBlock)
        Reader.Skip(Reader.Word());
}

TRateClass ReadClass(SnacReader& Reader, int Size)
{
    TRateClass Class;
    Class.Id = Reader.Word();
    Class.WindowSize = Reader.Read(4);
    Class.ClearLevel = Reader.Read(4);
    Class.AlertLevel = Reader.Read(4);
    Class.LimitLevel = Reader.Read(4);
    Class.DisconnectLevel = Reader.Read(4);
    Class.CurrentLevel = Reader.Read(4);
    Class.MaxLevel = Reader.Read(4);
    // In the shorter layout LastTime and State keep their default of 0.
    if (Size == RateClassSize) {
        Class.LastTime = Reader.Read(4);
        Class.State = static_cast<uint8_t>(Reader.Read(1));
    }
    return Class;
}

// The classes and then one member list per class in one layout; false when they do not fit it.
bool ReadRateInfo(SnacReader Reader, int ClassSize, TRateInfo& Info)
{
    // The reader is a copy, so a failed try leaves the caller's reader just after the header for
    // the next layout.
    const uint16_t Count = Reader.Word();
    // Checked before Info is cleared: a count of 3 needs 3 x ClassSize bytes still left.
    if (Reader.Remaining() < std::size_t{Count} * ClassSize)
        return false;
    Info.Classes.clear();
    Info.Members.clear();
    for (uint16_t i = 0; i < Count; ++i)
        Info.Classes.push_back(ReadClass(Reader, ClassSize));
    for (uint16_t i = 0; i < Count; ++i) {
        const uint16_t ClassId = Reader.Word();
        const uint16_t Members = Reader.Word();
        const bool Announced = std::any_of(Info.Classes.begin(), Info.Classes.end(),
                                           [&](const TRateClass& Class) { return Class.Id == ClassId; });
        // Short catches a list header cut off by the end; the byte check bounds the loop below
        // before any member is read.
        if (Reader.Short() || !Announced || Reader.Remaining() < std::size_t{Members} * RateMemberSize)
            return false;
        for (uint16_t m = 0; m < Members; ++m) {
            const uint16_t Family = Reader.Word();
            Info.Members.push_back({SnacId(Family, Reader.Word()), ClassId});
        }
    }
    // Leftover bytes mean the wrong class size was tried, so the other layout gets its turn.
    return Reader.Remaining() == 0;
}

}  // namespace

TRateInfo DecodeRateInfo(const uint8_t* Snac, std::size_t Length)
{
    SnacReader Reader(Snac, Length);
    SkipHeader(Reader);
    TRateInfo Info;
    if (Reader.Short() || Reader.Remaining() < 2) {
        Info.DropReason = RunsPastData;
        return Info;
    }
    // When both layouts would fit, the longer one is taken, since it is tried first.
    for (const int Size : {RateClassSize, RateClassSizeWithoutTime})
        if (ReadRateInfo(Reader, Size, Info))
            return Info;
    Info = TRateInfo{};
    Info.DropReason = "rate classes that fit neither layout with their member lists";
    return Info;
}

TRateChange DecodeRateChange(const uint8_t* Snac, std::size_t Length)
{
    SnacReader Reader(Snac, Length);
    SkipHeader(Reader);
    TRateChange Change;
    Change.Code = Reader.Word();
    if (Reader.Short() || Reader.Remaining() < RateClassSizeWithoutTime) {
        // Reset because Code was already read from a SNAC too short to hold a class.
        Change = TRateChange{};
        Change.DropReason = RunsPastData;
        return Change;
    }
    // Bytes beyond the class record are left unread.
    Change.Class = ReadClass(Reader, Reader.Remaining() >= RateClassSize ? RateClassSize : RateClassSizeWithoutTime);
    return Change;
}
