// The server's rate information and rate change notices: the input is one SNAC, header included,
// decoded both ways; what it announces then drives the rate keeper over a clock that jumps to each
// moment the keeper asks for, so hostile windows and levels meet the keeper's arithmetic as well.
// Every frame handed to the keeper goes out, waits or is dropped: never lost, never doubled.
#include "icq/RateInfo.h"
#include "icq/RateLimiter.h"
#include "wire/PacketBuffer.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "RateInfoFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // Every drop is a warning; thousands of runs a second need none of them.
    QLoggingCategory::setFilterRules("parrox.icq.warning=false");

    TRateLimiter::Clock::time_point now{};
    TRateLimiter keeper([&] { return now; });
    uint64_t released = 0;
    keeper.OnRelease = [&](std::string&) { ++released; };
    keeper.Start(DecodeRateInfo(data, size));
    const TRateChange change = DecodeRateChange(data, size);
    if (!change.DropReason)
        keeper.Change(change.Class);

    // The input itself, framed, addressed to no one, to one contact and to it again.
    const std::string frame = std::string("\x2A\x02\x00\x00\x00\x00", FlapHeaderSize) +
                              std::string(reinterpret_cast<const char*>(data), size);
    const uint32_t contacts[] = {0, 1001, 1001, 1002};
    for (const uint32_t contact : contacts)
        keeper.Send(frame, contact);
    for (int step = 0; step < 8 && keeper.NextDue(); ++step) {
        now = *keeper.NextDue();
        keeper.ReleaseDue();
    }
    if (released + keeper.Waiting() + keeper.Dropped() != std::size(contacts))
        std::abort();
    return 0;
}
