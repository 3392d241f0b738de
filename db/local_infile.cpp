#include "db/local_infile.h"

#include <cstdio>
#include <cstring>

#include <errmsg.h>
#include <mysql.h>

#include "db/window_thread.h"

namespace {

// The library's callbacks: init receives the name the server asked for and
// ignores it; the data come from the source held in the user data.
int SourceInit(void** state, const char* /*requestedName*/, void* userData)
{
    *state = userData;
    return userData ? 0 : 1;
}

int SourceRead(void* state, char* buffer, unsigned int size)
{
    auto* source = static_cast<LocalInfileSource*>(state);
    if (!source || !source->read)
        return -1;
    const long got = source->read(buffer, size);
    return got < 0 ? -1 : static_cast<int>(got);
}

void SourceEnd(void* /*state*/) {}

int SourceError(void* state, char* message, unsigned int size)
{
    const auto* source = static_cast<const LocalInfileSource*>(state);
    std::snprintf(message, size, "%s", source ? source->error.c_str() : "local files are refused");
    return CR_UNKNOWN_ERROR;
}

void SetSwitch(MYSQL* handle, bool on)
{
    // The capability is announced when connecting; the option decides
    // whether the library answers a request at all.
    unsigned int value = on ? 1 : 0;
    mysql_optionsv(handle, MYSQL_OPT_LOCAL_INFILE, &value);
}

}  // namespace

void RefuseLocalFiles(MYSQL* handle)
{
    CheckNotWindowThread("RefuseLocalFiles");
    // With no source the init callback fails, so a request gets nothing; the
    // switch itself stays as the library set it, because switching it off
    // before connecting withdraws the capability for the whole session.
    mysql_set_local_infile_handler(handle, SourceInit, SourceRead, SourceEnd, SourceError, nullptr);
}

CountedOutcome RunLocalInfileStatement(MYSQL* handle, const std::string& sql, LocalInfileSource& source,
                                       unsigned int* warnings)
{
    CheckNotWindowThread("RunLocalInfileStatement");
    mysql_set_local_infile_handler(handle, SourceInit, SourceRead, SourceEnd, SourceError, &source);
    SetSwitch(handle, true);
    CountedOutcome outcome = RunCountedStatement(handle, sql);
    if (warnings)
        *warnings = outcome.errorNo == 0 ? mysql_warning_count(handle) : 0;
    SetSwitch(handle, false);
    RefuseLocalFiles(handle);
    return outcome;
}
