#include "import/sql_file_guard.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "import/sql_file_splitter.h"

namespace {

// How many statements the question names.
constexpr std::size_t named = 5;
constexpr std::size_t readBytes = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

SqlFileGuarded GuardedStatementsOfFile(const std::string& path, const std::function<bool()>& stopRequested)
{
    SqlFileGuarded guarded;
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return guarded;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return guarded;
    SqlFileSplitter splitter;
    std::vector<SqlFileStatement> ready;
    std::vector<char> buffer(readBytes);
    const auto take = [&] {
        for (const SqlFileStatement& statement : ready) {
            for (GuardedStatement& s : StatementsToGuard(statement.text)) {
                ++guarded.count;
                if (guarded.statements.size() < named) {
                    guarded.statements.push_back(std::move(s));
                    guarded.lines.push_back(statement.line);
                }
            }
        }
        ready.clear();
    };
    for (;;) {
        if (stopRequested && stopRequested()) {
            guarded.stopped = true;
            return guarded;
        }
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0)
            break;
        splitter.Feed(buffer.data(), got, ready);
        take();
    }
    splitter.Finish(ready);
    take();
    return guarded;
}

wxString SqlFileGuardQuestion(Environment environment, const wxString& connectionName, const wxString& path,
                              const SqlFileGuarded& guarded)
{
    const wxString word = EnvironmentWord(environment);
    wxString text = word.empty() ? "On " + connectionName + ":" : "On the " + word + " connection " + connectionName + ":";
    text += wxString::Format("\n\n\"%s\" holds %lld UPDATE or DELETE %s without WHERE, each changing every row of its "
                             "table:",
                             path, guarded.count, guarded.count == 1 ? "statement" : "statements");
    for (std::size_t i = 0; i < guarded.statements.size(); ++i)
        text += wxString::Format("\n%s %s (line %lld)", wxString::FromUTF8(guarded.statements[i].keyword),
                                 wxString::FromUTF8(guarded.statements[i].target), guarded.lines[i]);
    if (guarded.count > static_cast<long long>(guarded.statements.size()))
        text += "\n...";
    return text + "\n\nRun the file?";
}
