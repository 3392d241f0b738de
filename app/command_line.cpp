#include "app/command_line.h"

#include <ostream>
#include <string>

#include "ui/window_ids.h"

namespace {

const char* const kUsage = "Usage: orrery [--help | --version]";

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// "Orrery 0.1.6" from the title every window shows (which ends in a blank).
std::string VersionLine()
{
    std::string line = ORRERY_TITLE;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

}  // namespace

std::optional<int> RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                                  std::ostream& err)
{
    if (argc < 2)
        return std::nullopt;
    const std::string first = argv[1];
    if (argc == 2 && IsHelp(first)) {
        out << kUsage << "\n\n"
            << "Orrery is a desktop client for MySQL and MariaDB servers. It starts with\n"
               "the connection dialog.\n\n"
               "Options:\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n\n"
               "Saved connection profiles are read from ./Orrery.ini when the working\n"
               "folder has that file, otherwise from $XDG_CONFIG_HOME/orrery/Orrery.ini\n"
               "(~/.config/orrery/Orrery.ini when XDG_CONFIG_HOME is not set). Their\n"
               "passwords are kept in the desktop's keyring.\n";
        return 0;
    }
    if (argc == 2 && first == "--version") {
        out << VersionLine() << "\n";
        return 0;
    }
    // The first argument that is not understood: one too many after a known
    // option, or the first itself.
    const bool firstKnown = IsHelp(first) || first == "--version";
    // argv[2] exists here, because a known option on its own has already returned above. Both
    // "--help x" and "x --help" complain about "x".
    const std::string wrong = firstKnown ? argv[2] : first;
    // A lone "-" counts as an argument, "-x" as an option. After a known option even "--version"
    // is reported as an unexpected argument.
    const bool unknownOption = !firstKnown && wrong.size() > 1 && wrong[0] == '-';
    err << "orrery: " << (unknownOption ? "unknown option" : "unexpected argument") << " '"
        << wrong << "'\n"
        << kUsage << "\n";
    return 2;
}
