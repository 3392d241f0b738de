#pragma once

#include <memory>
#include <string>

#include "dump/dump_writer.h"

class SafeFileWriter;

// A dump's statements as a file that the command-line client and Run SQL
// File both read: each statement on its own ended by ";", stored programs in
// a DELIMITER block of a delimiter their text does not hold, comments as
// "--" lines. Written through the safe file writer: the chosen file changes
// only at Commit.
class FileDumpSink : public DumpSink {
public:
    explicit FileDumpSink(std::unique_ptr<SafeFileWriter> file);
    ~FileDumpSink() override;

    bool Comment(const std::string& text) override;
    bool DatabaseBegins(const std::string&, const std::string&) override { return true; }
    bool Statement(const std::string& sql) override;
    bool Program(const std::string& sql) override;
    bool DataBegins(const std::string& table) override;
    bool DataEnds() override;
    std::string Error() const override;
    unsigned long long Bytes() const override { return bytes; }

    // Puts the file in place; false with Error() when that failed.
    bool Commit();
    // Drops what was written: the chosen file stays as it was.
    void Discard();
    // Whether a failed Commit had begun to write into the chosen file.
    bool Damaged() const;

private:
    bool Append(const std::string& text);
    bool Flush();

    std::unique_ptr<SafeFileWriter> file;
    std::string buffer;
    unsigned long long bytes = 0;
    bool failed = false;
};

// A delimiter for a DELIMITER block around text: ";;" unless the text holds
// it, then the first of a few others that it does not hold.
std::string ProgramDelimiter(const std::string& text);
