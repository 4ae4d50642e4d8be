/*
 * Turns the bot's log lines into an HTML page and writes it under the base directory. BuildLogPage
 * assembles the head, a one-column table and the footer through AddLine and AddRow, so every line
 * ends with CR LF. Every row's text goes through HtmlEscaped, including the note from
 * DroppedLinesText, which comes first when droppedLines is above zero. WriteLogPage builds the
 * page, hands it to ReplaceFilesAllOrNothing under the file name from LogPagePath, and returns
 * that call's result.
 */
#include "bot/LogExport.h"

#include "bot/FileReplace.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"

namespace {

// Replaces &, <, > and " with entities and copies every other byte as it is, so "a<b" becomes
// "a&lt;b". The reserve covers only the unescaped length.
std::string HtmlEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void AddLine(std::string& page, const std::string& line)
{
    page += line;
    page += "\r\n";
}

void AddRow(std::string& page, const std::string& logLine)
{
    AddLine(page, "");
    AddLine(page, "<tr>");
    AddLine(page, "<td width=9%><i><font color=#0000FF><b><span lang=en-us>" + HtmlEscaped(logLine) +
                      "</span></b></font></i></td>");
    AddLine(page, "</tr>");
    AddLine(page, "");
}

}  // namespace

std::string DroppedLinesText(std::size_t droppedLines)
{
    // The translated text is UTF-8, so it is converted to the page's ANSI code page before the
    // count fills %1; for 12 dropped lines, %1 becomes "12".
    return WithArgs(Utf8ToAnsi(BotText("LogExport", "Более ранние строки лога удалены : %1")),
                    {std::to_string(droppedLines)});
}

std::string BuildLogPage(const std::deque<std::string>& logLines, std::size_t droppedLines)
{
    std::string page;
    AddLine(page, "<html>");
    AddLine(page, "<head>");
    AddLine(page, WithArgs("<meta http-equiv=\"Content-Language\" content=\"%1\">",
                           {BotText("LogExport", "ru", "the language code of the page")}));
    AddLine(page, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
    AddLine(page, WithArgs("<title>%1</title>", {Utf8ToAnsi(BotText("LogExport", "Лог бота"))}));
    AddLine(page, "</head>");
    AddLine(page, "");
    AddLine(page, "<body>");
    AddLine(page, "");
    AddLine(page, "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
                  "bordercolor=\"#111111\" width=\"100%\">");
    AddLine(page, "<hr>");
    if (droppedLines > 0) {
        AddRow(page, DroppedLinesText(droppedLines));
    }
    for (const auto& line : logLines) {
        AddRow(page, line);
    }
    AddLine(page, "</table>");
    AddLine(page, "<hr>");
    AddLine(page, "</body>");
    AddLine(page, "");
    AddLine(page, "</html>");
    return page;
}

std::filesystem::path LogPagePath(const std::filesystem::path& baseDir)
{
    return baseDir / "temp_log.html";
}

bool WriteLogPage(const std::filesystem::path& baseDir, const std::deque<std::string>& logLines,
                  std::size_t droppedLines)
{
    // Only the bare file name is passed, taken relative to baseDir.
    return ReplaceFilesAllOrNothing(baseDir, {{LogPagePath(baseDir).filename().string(),
                                               BuildLogPage(logLines, droppedLines)}});
}
