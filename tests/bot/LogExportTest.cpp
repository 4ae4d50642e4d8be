/*
 * Checks the HTML page built from the bot's log lines: a fixed head and tail declared as
 * windows-1251 with CRLF line ends, one table row per line with HTML special characters escaped,
 * and an optional first row counting dropped older lines. It also checks the write of that page as
 * temp_log.html in a folder, which replaces any earlier page and fails when the folder is missing.
 */
#include "bot/LogExport.h"

#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <deque>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Compared byte for byte, so any change to the page's markup or line ends must be made here too.
const std::string PageHead =
    "<html>\r\n"
    "<head>\r\n"
    "<meta http-equiv=\"Content-Language\" content=\"ru\">\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
    "<title>\xCB\xEE\xE3 \xE1\xEE\xF2\xE0</title>\r\n"
    "</head>\r\n"
    "\r\n"
    "<body>\r\n"
    "\r\n"
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
    "bordercolor=\"#111111\" width=\"100%\">\r\n"
    "<hr>\r\n";

const std::string PageTail =
    "</table>\r\n"
    "<hr>\r\n"
    "</body>\r\n"
    "\r\n"
    "</html>\r\n";

// Each row wraps its cell in the same fixed markup, with an empty line before and after it.
std::string Row(const std::string& cell)
{
    return "\r\n<tr>\r\n<td width=9%><i><font color=#0000FF><b><span lang=en-us>" + cell +
           "</span></b></font></i></td>\r\n</tr>\r\n\r\n";
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogPage, EmptyLogGivesHeadTableAndClosingLines)
{
    EXPECT_EQ(BuildLogPage({}), PageHead + PageTail);
}

TEST(LogPage, EachLogLineIsOneEscapedRow)
{
    const std::deque<std::string> log = {"UIN: 123:", "MSG: <b>Tom & \"Jerry\"</b>", Utf8ToAnsi("ответ")};
    // Bytes above 127 pass unchanged: the text Utf8ToAnsi gave is expected as those same bytes,
    // with no entity escaping.
    EXPECT_EQ(BuildLogPage(log), PageHead + Row("UIN: 123:") +
                                     Row("MSG: &lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;") +
                                     Row("\xEE\xF2\xE2\xE5\xF2") + PageTail);
}

TEST(LogPage, OlderLinesLetGoAreCountedInTheFirstRow)
{
    EXPECT_EQ(DroppedLinesText(20000), Utf8ToAnsi("Более ранние строки лога удалены : 20000"));
    // The count of dropped lines comes before the kept lines, as the first row.
    EXPECT_EQ(BuildLogPage({"kept"}, 3), PageHead + Row(DroppedLinesText(3)) + Row("kept") + PageTail);
}

TEST(LogPage, WriteReplacesTheFormerPage)
{
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    ASSERT_TRUE(WriteLogPage(base, {"first", "second"}));
    ASSERT_TRUE(WriteLogPage(base, {"third"}));
    EXPECT_EQ(LogPagePath(base), base / "temp_log.html");
    EXPECT_EQ(ReadBytes(base / "temp_log.html"), PageHead + Row("third") + PageTail);
}

TEST(LogPage, WriteIntoAMissingFolderFails)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WriteLogPage(fs::path(dir.path().toStdString()) / "gone", {"line"}));
}

}  // namespace
