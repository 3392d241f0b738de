#pragma once

#include <iosfwd>
#include <optional>

// The program's options, read before the toolkit starts so that they work
// without a display. Returns the exit status when the arguments ask for
// something else than starting the program (--help, --version, a mistake);
// nothing when the program should start.
std::optional<int> RunCommandLine(int argc, const char* const* argv, std::ostream& out,
                                  std::ostream& err);
