// The options read before the toolkit starts.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

// Runs each argument list through RunCommandLine and compares status and both streams. No
// arguments give no status; a mistake gives 2.
TEST(CommandLineTest, OptionsPrintAndEndMistakesGetTheUsageLine)
{
    struct Case {
        std::vector<const char*> args;  // after the program name
        std::optional<int> status;
        const char* outStart;  // what standard output starts with
        const char* err;       // standard error, whole
    };
    const char* const usage = "Usage: orrery [--help | --version]\n";
    const std::vector<Case> cases = {
        {{}, std::nullopt, "", ""},
        {{"--version"}, 0, "Orrery 0.1.6\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--verbose"}, 2, "", "orrery: unknown option '--verbose'\n"},
        {{"-x"}, 2, "", "orrery: unknown option '-x'\n"},
        {{"query.sql"}, 2, "", "orrery: unexpected argument 'query.sql'\n"},
        {{"--version", "--help"}, 2, "", "orrery: unexpected argument '--help'\n"},
        {{"-"}, 2, "", "orrery: unexpected argument '-'\n"},
    };
    for (const Case& c : cases) {
        // The first entry is the program's own path, as main receives it; the messages still say
        // plain "orrery".
        std::vector<const char*> argv = {"/usr/bin/orrery"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const char* arg : c.args)
            trace += std::string(arg) + " ";
        // Names the arguments of the failing case, since all cases share the same checks.
        SCOPED_TRACE(trace);

        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), c.status);
        // Compares only as many characters as outStart has, so whatever follows the version line
        // is left open.
        EXPECT_EQ(out.str().substr(0, std::string(c.outStart).size()), c.outStart);
        // A mistake prints nothing on standard output; the usage line follows the message on
        // standard error.
        if (c.status == 2) {
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), std::string(c.err) + usage);
        } else {
            EXPECT_EQ(err.str(), "");
        }
    }
}

}  // namespace
