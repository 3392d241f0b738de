// Opening the connection dialog on a large profile file: 10,000 profiles, and
// a file of about 10 MB. Times building the dialog (reading the file, filling
// the "Saved:" list) until it has been shown and painted. Target: within 1 s
// for 10,000 profiles.
//
// Needs a display (scripts/bench.sh conn provides one); the file is written to
// a temporary working folder of its own.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>

#include "bench/bench_support.h"
#include "connect/conn_dlg.h"
#include "db/connect_server.h"
#include "db/db_session.h"

namespace {

constexpr int rounds = 5;

void WriteProfiles(const std::string& path, int count)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n", file);
    for (int i = 0; i < count; ++i)
        std::fprintf(file,
                     "  <Conf name=\"profile %d\" ip=\"host-%d.example\" user=\"user%d\" pwd=\"\" "
                     "port=\"3306\" db=\"database_%d\"/>\n",
                     i, i, i, i);
    std::fputs("</xml>\n", file);
    std::fclose(file);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from the start of the dialog's construction until it is painted.
double OpenOnce(unsigned int* listed)
{
    DbSession session;
    wxStopWatch watch;
    {
        ConnDlg dialog(&session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
        dialog.Show();
        dialog.Update();
        wxYield();
        *listed = dialog.savedChoice->GetCount();
        const double ms = watch.TimeInMicro().ToDouble() / 1000.0;
        dialog.Hide();
        wxYield();
        CloseHandle(session.handle);
        session.handle = nullptr;
        return ms;
    }
}

int RunBench()
{
    char pattern[] = "/tmp/orrery-conn-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const wxString folder = pattern;
    const wxString oldFolder = wxGetCwd();
    wxSetWorkingDirectory(folder);

    struct Case {
        int profiles;
        double targetMs;  // 0: no target, reported only
    };
    bool met = true;
    for (const Case& c : {Case{10000, 1000}, Case{100000, 0}}) {
        WriteProfiles("Orrery.ini", c.profiles);
        const double megabytes = static_cast<double>(wxFileName("Orrery.ini").GetSize().ToDouble()) / 1e6;
        std::vector<double> times;
        unsigned int listed = 0;
        for (int round = 0; round < rounds; ++round)
            times.push_back(OpenOnce(&listed));
        const double median = Median(times);
        std::printf("dialog with %d profiles (%.1f MB, %u listed): median %.0f ms", c.profiles,
                    megabytes, listed, median);
        if (c.targetMs > 0) {
            std::printf("; target %.0f ms: %s", c.targetMs, median <= c.targetMs ? "met" : "MISSED");
            met = met && median <= c.targetMs;
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    wxSetWorkingDirectory(oldFolder);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    return met ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunInToolkit(argc, argv, [&] { return RunBench(); });
}
