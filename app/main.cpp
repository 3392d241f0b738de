#include <iostream>

#include "app/command_line.h"
#include "app/orrery_app.h"

wxIMPLEMENT_APP_NO_MAIN(OrreryApp);

int main(int argc, char** argv)
{
    // Before the toolkit, which needs a display to start.
    if (const std::optional<int> status = RunCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    return wxEntry(argc, argv);
}
