#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "db/connect_server.h"
#include "db/query_batch.h"

extern char** environ;

namespace bench {

Server ServerFromEnvironment()
{
    Server server;
    // An unset and an empty variable both leave the default in place.
    if (const char* v = std::getenv("ORRERY_TEST_HOST"); v && *v)
        server.host = v;
    if (const char* v = std::getenv("ORRERY_TEST_PORT"); v && *v)
        server.port = static_cast<unsigned int>(std::atoi(v));
    if (const char* v = std::getenv("ORRERY_TEST_USER"); v && *v)
        server.user = v;
    if (const char* v = std::getenv("ORRERY_TEST_PASSWORD"))
        server.password = v;
    return server;
}

// The caller owns the returned handle; null means failure, already reported on stderr.
MYSQL* Connect(const Server& server, const char* db)
{
    MYSQL* handle = NewHandle();
    if (!RealConnect(handle, server.host.c_str(), server.user.c_str(), server.password.c_str(), db,
                     server.port)) {
        // The message is read from the handle, so it has to be printed before the handle is
        // closed.
        std::fprintf(stderr, "cannot connect to %s:%u: %s\n", server.host.c_str(), server.port,
                     StatusText(handle).utf8_string().c_str());
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

// Errors are looked for twice: in the batch's result nodes, then in a status node made from the
// handle afterwards. Messages quote at most 200 bytes of the SQL, so a huge statement does not
// flood stderr.
bool Exec(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (const ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError) {
            std::fprintf(stderr, "%.200s: %s\n", sql.c_str(), node->text.value_or("").c_str());
            return false;
        }
    NodePtr late(MakeStatusNode(handle, nullptr));
    if (late->kind == ResultError) {
        std::fprintf(stderr, "%.200s: %s\n", sql.c_str(), late->text.value_or("").c_str());
        return false;
    }
    return true;
}

// The clock's starting point is arbitrary, so only differences between two calls mean anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The colon test makes the whole field name match: "VmR" does not find "VmRSS:". From "VmHWM:
// 5120 kB", atol skips the blanks and stops at the unit, giving 5120.
long StatusKb(const char* field, pid_t pid)
{
    const std::string path = pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kb = std::atol(line + length + 1);
            break;
        }
    std::fclose(status);
    return kb;
}

std::string LoadAverage()
{
    std::string text;
    if (FILE* uptime = popen("uptime", "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, uptime))
            text = line;
        pclose(uptime);
    }
    const std::size_t at = text.find("load average");
    // Without the phrase the whole line is kept; if uptime gave nothing, the text stays empty.
    text = at == std::string::npos ? text : text.substr(at);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

double LoadNow()
{
    // Stays -1, which no real load can be, when the file cannot be opened or parsed.
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1;
        std::fclose(file);
    }
    return load;
}

double ChildRun::Number(const std::string& key, double fallback) const
{
    const auto found = report.find(key);
    // The fallback covers only a missing key; a value that is not a number comes out of atof as 0.
    return found == report.end() ? fallback : std::atof(found->second.c_str());
}

ChildRun RunChild(const std::vector<std::string>& args, bool capture, const std::vector<std::string>& env)
{
    ChildRun run;
    int pipeFds[2] = {-1, -1};
    if (capture && pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.push_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // posix_spawn starts the child without a copy of this process's pages,
    // so the child's peak is its own.
    const double start = Now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (capture)
        close(pipeFds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        if (capture)
            close(pipeFds[0]);
        return run;
    }
    std::string output;
    if (capture) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.endedAt = Now();
    run.seconds = run.endedAt - start;
    run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos)
            run.report[line.substr(0, space)] = line.substr(space + 1);
    }
    return run;
}

std::string SelfPath()
{
    char self[4096];
    // readlink adds no terminator, so one byte is held back for it. On failure the bare name is
    // returned, which posix_spawnp looks up in PATH.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "orrery_bench";
    self[length] = '\0';
    return self;
}

Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

namespace {

class QuietApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int RunInToolkit(int argc, char** argv, const std::function<int()>& run)
{
    wxApp::SetInstance(new QuietApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    int result = 1;
    if (wxTheApp->CallOnInit()) {
        result = run();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}

void CompareChildren(const char* name, int pairs, const std::vector<std::string>& ours,
                     const std::vector<std::string>& reference, const std::function<void()>& prepare,
                     double idleMb)
{
    std::printf("== %s (%s)\n", name, LoadAverage().c_str());
    std::vector<double> ratios;
    double mostAbove = 0;
    for (int pair = 0; pair <= pairs; ++pair) {
        ChildRun a;
        ChildRun b;
        const bool oursFirst = pair % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            prepare();
            if ((side == 0) == oursFirst)
                a = RunChild(ours, true);
            else
                b = RunChild(reference, false);
        }
        const double ratio = a.seconds / b.seconds;
        const std::string above = idleMb < 0 ? std::string() : ", " + std::to_string(static_cast<long>(a.peakMb - idleMb + 0.5)) + " MB above idle";
        std::printf("  pair %d%s: orrery %.2f s (peak %.0f MB%s, %s) reference %.2f s (peak %.0f MB) ratio %.2f "
                    "load %.2f\n",
                    pair, pair == 0 ? " (warm-up)" : "", a.seconds, a.peakMb, above.c_str(), a.ok ? "ok" : "FAILED",
                    b.seconds, b.peakMb, ratio, LoadNow());
        if (pair > 0) {
            ratios.push_back(ratio);
            mostAbove = std::max(mostAbove, a.peakMb - idleMb);
        }
    }
    const Spread spread = SpreadOf(ratios);
    const std::string memory =
        idleMb < 0 ? std::string() : "most memory above idle " + std::to_string(static_cast<long>(mostAbove + 0.5)) + " MB; ";
    std::printf("  median ratio %.2f (lowest %.2f, highest %.2f) over %zu pairs; %s%s\n", spread.median, spread.low,
                spread.high, ratios.size(), memory.c_str(), LoadAverage().c_str());
}

}  // namespace bench
