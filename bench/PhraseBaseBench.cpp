#include "BenchSupport.h"
#include "bot/PhraseTable.h"
#include "bot/BotSettings.h"
#include "bot/ConnectionSettings.h"
#include "bot/Responder.h"
#include "bot/ResponderView.h"
#include "icq/ICQClient.h"
#include "common/TextCodec.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <malloc.h>
#include <sys/resource.h>

// The phrase base at a million rows: load and save of the three files, lookup of a message, and
// the responder's path from the message event to SendText, and the grid's edits.

namespace {

constexpr int Phrases = 1'000'000;

double PeakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One large table shared by every benchmark of the run, saved once into a temporary folder.
struct LargeBase {
    QTemporaryDir dir;
    PhraseTable table;

    LargeBase()
    {
        FillNumberedBase(table, Phrases);
        table.Save(Folder());
    }
    std::filesystem::path Folder() const { return std::filesystem::path(dir.path().toStdString()); }
};

LargeBase& Base()
{
    static LargeBase base;
    return base;
}

class SilentView : public ResponderView {
public:
    void AppendMainLog(const std::string& line) override { benchmark::DoNotOptimize(line.data()); }
    void AppendAdditionsLog(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void ShowRowLimitBox(const std::string&, const std::string&) override {}
};

double HeapInUseMiB()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

void BM_LoadMillionRows(benchmark::State& state)
{
    const auto folder = Base().Folder();
    double tableMiB = 0;
    for (auto _ : state) {
        const double before = HeapInUseMiB();
        PhraseTable table;
        benchmark::DoNotOptimize(table.Load(folder));
        tableMiB = HeapInUseMiB() - before;
    }
    state.counters["peak_rss_MiB"] = PeakMemoryMiB();
    // What the loaded table itself keeps on the heap.
    state.counters["table_MiB"] = tableMiB;
}
BENCHMARK(BM_LoadMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Starts the resident high-water mark (VmHWM) again from the present resident size.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The save's own peak: how far the resident size rose above what the table already held.
void BM_SaveMillionRows(benchmark::State& state)
{
    LargeBase& base = Base();
    long heldKiB = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        heldKiB = StatusField("self", "VmRSS:");
        ResetPeakResident();
        benchmark::DoNotOptimize(base.table.Save(base.Folder()));
        peakKiB = std::max(peakKiB, StatusField("self", "VmHWM:"));
    }
    state.counters["peak_rss_MiB"] = PeakMemoryMiB();
    state.counters["held_rss_MiB"] = static_cast<double>(heldKiB) / 1024.0;
    state.counters["save_peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["save_rise_MiB"] = static_cast<double>(peakKiB - heldKiB) / 1024.0;
}
BENCHMARK(BM_SaveMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindHitInLastRow(benchmark::State& state)
{
    const PhraseTable& table = Base().table;
    const std::string message = Utf8ToAnsi("ФРАЗА НОМЕР ") + std::to_string(Phrases);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Find(message));
    }
}
BENCHMARK(BM_FindHitInLastRow);

// The table as the program holds it after a start: read from the files.
const PhraseTable& LoadedBase()
{
    static const PhraseTable table = [] {
        PhraseTable loaded;
        loaded.Load(Base().Folder());
        return loaded;
    }();
    return table;
}

// Messages from many users, each looked up in turn: a single message measures only the probe run
// its hash happens to land in.
void FindEachInLoadedBase(benchmark::State& state, const std::vector<std::string>& messages)
{
    const PhraseTable& table = LoadedBase();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Find(messages[next++ % messages.size()]));
    }
}

// Phrases of rows all over the base, in capitals.
void BM_FindHitAcrossLoadedBase(benchmark::State& state)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> row(1, Phrases);
    std::vector<std::string> messages(4096);
    for (std::string& message : messages) {
        message = Utf8ToAnsi("ФРАЗА НОМЕР ") + std::to_string(row(random));
    }
    FindEachInLoadedBase(state, messages);
}
BENCHMARK(BM_FindHitAcrossLoadedBase);

void BM_FindMissAcrossLoadedBase(benchmark::State& state)
{
    std::vector<std::string> messages(4096);
    for (size_t i = 0; i < messages.size(); ++i) {
        messages[i] = Utf8ToAnsi("такой фразы нет ") + std::to_string(i);
    }
    FindEachInLoadedBase(state, messages);
}
BENCHMARK(BM_FindMissAcrossLoadedBase);

void BM_FindMiss(benchmark::State& state)
{
    const PhraseTable& table = Base().table;
    const std::string message = Utf8ToAnsi("такой фразы нет");
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Find(message));
    }
}
BENCHMARK(BM_FindMiss);

// The client is not signed on, so SendText returns at its login check: what is measured is the
// responder's own work between the event and the send.
void RespondTo(benchmark::State& state, const std::string& message)
{
    TICQClient client;
    SilentView view;
    const BotSettings settings = DefaultBotSettings();
    const ConnectionSettings connection;
    Responder responder(client, Base().table, settings, connection, view);
    for (auto _ : state) {
        client.OnMessageRecv(&client, message, "123456789");
    }
}

void BM_RespondWithReplyOfRow1000(benchmark::State& state)
{
    RespondTo(state, NumberedPhrase(BotSettings::DefaultRowLimit) + "\r\n");
}
BENCHMARK(BM_RespondWithReplyOfRow1000);

void BM_RespondWithDefaultReply(benchmark::State& state)
{
    RespondTo(state, Utf8ToAnsi("такой фразы нет\r\n"));
}
BENCHMARK(BM_RespondWithDefaultReply);

// The grid's edits on a copy of the large base: each one at a million rows.
void BM_AppendRowAtMillion(benchmark::State& state)
{
    PhraseTable table = Base().table;
    for (auto _ : state) {
        table.AppendRow();
    }
}
BENCHMARK(BM_AppendRowAtMillion);

void BM_DeleteRowNearTopAtMillion(benchmark::State& state)
{
    PhraseTable table = Base().table;
    for (auto _ : state) {
        table.DeleteRow(2);
    }
}
BENCHMARK(BM_DeleteRowNearTopAtMillion)->Unit(benchmark::kMicrosecond);

void BM_ChangePhraseAtMillion(benchmark::State& state)
{
    PhraseTable table = Base().table;
    const std::string texts[] = {Utf8ToAnsi("новая фраза"), NumberedPhrase(Phrases / 2)};
    size_t turn = 0;
    for (auto _ : state) {
        table.SetCell(PhraseTable::PhraseColumn, Phrases / 2, texts[turn++ % 2]);
    }
}
BENCHMARK(BM_ChangePhraseAtMillion);

}  // namespace
