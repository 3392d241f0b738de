#pragma once

// The measured side of a benchmark case, run in a child process of its own:
// the program's real main frame on a connection to the bench server.

#include <functional>
#include <string>

class Orrery;
class wxWindow;

namespace bench {

struct FrameCase {
    enum Kind {
        Grid,     // the run key F5 on the SQL: results as grids
        Text,     // the run key F7 on the SQL's line: the record transcript
        Stop,     // F5, then the Build menu's Stop once rows arrived / after a while
        Gap,      // F5 with a timer of 10 ms on the window's thread
        Export,   // Tools > "Export Query..." of the SQL to exportPath as CSV
    };
    Kind kind = Grid;
    std::string sql;
    std::string db;
    long long expectRows = -1;  // a grid's rows at the end, checked when >= 0
    double stopAfter = 1.0;     // Stop: seconds of running (and rows shown, if any)
    bool stopOnRows = false;    // Stop only once rows are shown
    bool textRun = false;       // Stop and Gap: F7 (the transcript) instead of F5
    bool gapToIdle = false;     // Gap: the timer runs on until the result is painted, and
                                // every row set's grid is looked for by scrolling to it
    bool scroll = false;        // Grid: once painted, the grid is scrolled to its last row
                                // and back, each timed to its repaint
    std::string exportPath;     // Export: the file the dialog is answered with
    int exports = 1;            // Export: how many times, one after the other
    // After the figures: the process ends at once (figures only), or the
    // program ends itself by Exit or by SIGTERM, with its whole teardown,
    // after printing end_at (the monotonic time of the Exit or the signal).
    enum End { KeepRunning, ByExit, BySignal };
    End end = KeepRunning;
};

// Runs the case in this process (which must be a fresh one) and prints
// "key value" lines on stdout: seconds (key to the idle window with the last
// rows painted), first_rows, rss_before_kb, peak_kb, rows, text_bytes,
// stop_seconds, max_gap_ms, stopped_1317, row_sets, reachable, scroll_last_ms,
// scroll_first_ms, export_bytes, rss_end_kb, end_at. Returns the exit status.
int RunFrameCase(const FrameCase& plan);

// The schema case in this process: activation of a big database in the
// frame's tree and the fill of its "Stored Procedure" folder, each beside
// the bare catalogue queries, `pairs` times. Prints pair lines.
int RunSchemaCase(const std::string& db, int pairs);

// Saves profiles in ./Orrery.ini and the credential store, as the
// connection dialog's "Save & Connect" would.
int SaveBenchProfiles(int count);

// For cases that drive the real frame step by step in this (fresh) process:
// starts the toolkit as the program does and opens the main frame on a
// connection to the bench server (null when either fails); onPaint sees
// every paint event first.
Orrery* OpenBenchFrame(const std::string& db, std::function<void(wxWindow*)> onPaint);
// Lets the toolkit run (events, timers, paints, idle time) until done() or
// the time is up; false when the time ran out.
bool PumpEvents(const std::function<bool()>& done, double seconds);
// Ends the process once the figures are printed.
[[noreturn]] void EndCase(int status);

}  // namespace bench
