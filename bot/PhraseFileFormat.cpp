#include "bot/PhraseFileFormat.h"

#include <fstream>

bool ReadFirstLine(const std::filesystem::path& file, std::string& line)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    line.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\r' && c != '\n'; c = in.get()) {
        line.push_back(static_cast<char>(c));
    }
    return !in.bad();
}

bool ReadRest(std::istream& in, std::string& content)
{
    content.clear();
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<size_t>(in.gcount()));
    }
    return in.eof() && !in.bad();
}

std::vector<std::string_view> SplitLines(std::string_view content)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
        if (content[end] == '\r' && start < content.size() && content[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

void AppendLine(std::string& out, std::string_view cell)
{
    out.append(cell);
    out.append("\r\n");
}
