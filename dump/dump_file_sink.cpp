#include "dump/dump_file_sink.h"

#include "ui/safe_file_writer.h"

namespace {

// Written out in pieces of this size: large enough that writing costs
// nothing next to formatting, small enough to hold little.
constexpr std::size_t flushBytes = 256 << 10;

}  // namespace

std::string ProgramDelimiter(const std::string& text)
{
    for (const char* delimiter : {";;", "$$", "//", "@@;", "#~#"})
        if (text.find(delimiter) == std::string::npos)
            return delimiter;
    std::string delimiter = ";;";
    while (text.find(delimiter) != std::string::npos)
        delimiter += ';';
    return delimiter;
}

FileDumpSink::FileDumpSink(std::unique_ptr<SafeFileWriter> file) : file(std::move(file))
{
    buffer.reserve(flushBytes + (64 << 10));
}

FileDumpSink::~FileDumpSink() = default;

bool FileDumpSink::Append(const std::string& text)
{
    if (failed)
        return false;
    buffer += text;
    bytes += text.size();
    return buffer.size() < flushBytes || Flush();
}

bool FileDumpSink::Flush()
{
    if (failed)
        return false;
    if (buffer.empty())
        return true;
    if (!file->Write(buffer.data(), buffer.size()))
        failed = true;
    buffer.clear();
    return !failed;
}

bool FileDumpSink::Comment(const std::string& text)
{
    // A comment line ends at the line's end: a name with a line break in it
    // goes on the next comment line, never out into SQL.
    std::string lines = "\n-- ";
    for (char c : text) {
        if (c == '\n' || c == '\r')
            lines += "\n-- ";
        else
            lines += c;
    }
    return Append(lines + "\n\n");
}

bool FileDumpSink::Statement(const std::string& sql)
{
    if (failed)
        return false;
    buffer += sql;
    buffer += ";\n";
    bytes += sql.size() + 2;
    return buffer.size() < flushBytes || Flush();
}

bool FileDumpSink::Program(const std::string& sql)
{
    const std::string delimiter = ProgramDelimiter(sql);
    // A last line with a comment would take the delimiter into it.
    const std::size_t lastLine = sql.rfind('\n');
    const std::string last = sql.substr(lastLine == std::string::npos ? 0 : lastLine);
    const bool comment = last.find("--") != std::string::npos || last.find('#') != std::string::npos;
    return Append("DELIMITER " + delimiter + "\n" + sql + (comment ? "\n" : "") + delimiter + "\nDELIMITER ;\n");
}

bool FileDumpSink::DataBegins(const std::string&)
{
    return Statement("START TRANSACTION");
}

bool FileDumpSink::DataEnds()
{
    return Statement("COMMIT");
}

std::string FileDumpSink::Error() const
{
    return std::string(file->Error().utf8_str());
}

bool FileDumpSink::Commit()
{
    return Flush() && file->Commit();
}

void FileDumpSink::Discard()
{
    buffer.clear();
    file->Discard();
}

bool FileDumpSink::Damaged() const
{
    return file->Damaged();
}
