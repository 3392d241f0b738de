// Test main for code that needs no display: the toolkit's base library only.
#include <optional>

#include <gtest/gtest.h>
#include <wx/init.h>
#include "db/ssh_askpass.h"

int main(int argc, char** argv)
{
    // The tests' SSH tunnels run this binary as ssh's askpass, like the program.
    if (const std::optional<int> status = RunSshAskpassIfAsked(argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
