#include <iostream>

#include "app/command_line.h"
#include "app/orrery_app.h"
#include "db/ssh_askpass.h"

wxIMPLEMENT_APP_NO_MAIN(OrreryApp);

int main(int argc, char** argv)
{
    // Started by ssh to ask the user something for a tunnel's sake.
    if (const std::optional<int> status = RunSshAskpassIfAsked(argc, argv))
        return *status;
    // Before the toolkit, which needs a display to start.
    if (const std::optional<int> status = RunCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    return wxEntry(argc, argv);
}
