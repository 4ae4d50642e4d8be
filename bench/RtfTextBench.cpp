/*
 * Measures RtfToPlainText on one fixed rich-text message of exactly 4096 bytes. Before the timed
 * loop it checks once that the conversion produces the expected readable words.
 */
#include "icq/RtfText.h"

#include <benchmark/benchmark.h>

namespace {

// A rich-text message as desktop clients send it: font and colour tables, formatting words,
// hexadecimal and Unicode escapes, paragraphs, padded to 4 KiB.
std::string RichTextMessage()
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}"
                      "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
                      "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20 ";
    const std::string paragraph = "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\b \\'ea\\'e0\\'ea\\b0  \\'e4\\'e5\\'eb\\'e0? "
                                  "Hello \\i world\\i0 , \\u1072?\\u1073?\\u1074? \\cf2 red\\cf1\\tab text\\par\r\n";
    // Adds whole paragraphs while one more still leaves a byte free for the closing brace. The gap
    // up to 4095 bytes is then filled with x, so with the brace the message is exactly 4096 bytes.
    while (rtf.size() + paragraph.size() < 4096 - 1) {
        rtf += paragraph;
    }
    rtf.append(4096 - 1 - rtf.size(), 'x');
    return rtf + "}";
}

void RtfToPlainTextOnRichMessage(benchmark::State& state)
{
    const std::string rtf = RichTextMessage();
    // "Hello \i world\i0" must come out as "Hello world". If it does not, the skip stops the timed
    // loop from running.
    if (RtfToPlainText(rtf).find("Hello world") == std::string::npos) {
        state.SkipWithError("the message was not converted");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(RtfToPlainText(rtf));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}
BENCHMARK(RtfToPlainTextOnRichMessage);

}  // namespace
