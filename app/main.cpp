#include <iostream>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "app/command_line.h"
#include "app/orrery_app.h"

wxIMPLEMENT_APP_NO_MAIN(OrreryApp);

namespace {

// Reading the font configuration (some fifty files under /etc/fonts) is what
// the connection dialog's first label waits for longest. Started here, on a
// second thread, it runs beside the toolkit's own set-up and the dialog's
// window, and the text layer finds it done: fontconfig sets itself up once,
// from whichever thread asks first.
class FontConfigWarmUp {
public:
    FontConfigWarmUp() : thread([] { FcInit(); }) {}
    ~FontConfigWarmUp() { thread.join(); }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread;
};

}  // namespace

int main(int argc, char** argv)
{
    // Before the toolkit, which needs a display to start.
    if (const std::optional<int> status = RunCommandLine(argc, argv, std::cout, std::cerr))
        return *status;
    FontConfigWarmUp fonts;
    return wxEntry(argc, argv);
}
