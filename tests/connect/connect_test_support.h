#pragma once

// Shared pieces of the connection tests: a temporary working folder (the
// profile file is relative to it), message box capture, waiting for the
// credential store's answers, and the keyring read directly through libsecret.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/testing.h>

#include "connect/credential_store.h"
#include "tests/support/screenshot.h"
#include "tests/support/wx_print.h"

// Makes a fresh folder the working folder, and restores the old one after.
// The folder is also the per-user profile folder ($XDG_CONFIG_HOME/orrery), so
// the profile file is its "Orrery.ini" whether or not that exists at the start.
class TempWorkDir {
public:
    TempWorkDir()
    {
        char pattern[] = "/tmp/orrery-connect.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return;
        }
        root = made;
        path = root + "/orrery";
        if (::mkdir(path.c_str(), 0700) != 0)
            ADD_FAILURE() << "cannot make " << path;
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            oldConfigHome = old, hadConfigHome = true;
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        oldDir = wxGetCwd();
        if (!wxSetWorkingDirectory(wxString::FromUTF8(path)))
            ADD_FAILURE() << "cannot enter " << path;
    }
    ~TempWorkDir() { RemoveNow(); }

    // Goes back to the old working folder and removes the temporary one.
    void RemoveNow()
    {
        if (path.empty())
            return;
        wxSetWorkingDirectory(oldDir);
        if (hadConfigHome)
            ::setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        wxFileName::Rmdir(wxString::FromUTF8(root), wxPATH_RMDIR_RECURSIVE);
        path.clear();
    }
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    // Names of the entries of the folder, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        wxArrayString found;
        wxDir::GetAllFiles(wxString::FromUTF8(path), &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        for (const wxString& file : found)
            names.push_back(wxFileName(file).GetFullName().utf8_string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path;

private:
    std::string root;
    wxString oldDir;
    std::string oldConfigHome;
    bool hadConfigHome = false;
};

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A message box as it was shown.
struct ShownMessage {
    wxString caption;
    wxString message;
    int times = 0;
};

// Answers a message box with OK and keeps what it said.
class CaptureMessage : public wxExpectModalBase<wxMessageDialog, CaptureMessage> {
public:
    explicit CaptureMessage(ShownMessage* into) : m_into(into) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override
    {
        m_into->caption = dlg->GetCaption();
        m_into->message = dlg->GetMessage();
        ++m_into->times;
        return wxID_OK;
    }

private:
    ShownMessage* m_into;
};

// Runs the toolkit's events until every password store has been answered
// (and the boxes they post have run), for at most a few seconds.
inline bool WaitForPasswordStores(int limitMs = 8000)
{
    wxStopWatch watch;
    while (PendingPasswordStores() > 0 && watch.Time() < limitMs)
        RunPendingEvents(20);
    RunPendingEvents(50);
    return PendingPasswordStores() == 0;
}

// The keyring read and cleared directly, with the entry's attributes spelled
// out here rather than taken from the program.
inline const SecretSchema* TestSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "Orrery";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The secret kept for the profile name, or "<none>".
inline std::string KeyringPassword(const wxString& profileName)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(TestSchema(), nullptr, &error, "service", "Orrery",
                                                "account", profileName.utf8_str().data(),
                                                static_cast<const char*>(nullptr));
    if (error) {
        ADD_FAILURE() << "keyring lookup failed: " << error->message;
        g_error_free(error);
        return "<error>";
    }
    if (!secret)
        return "<none>";
    std::string value = secret;
    secret_password_free(secret);
    return value;
}

inline void ForgetPassword(const wxString& profileName)
{
    secret_password_clear_sync(TestSchema(), nullptr, nullptr, "service", "Orrery", "account",
                               profileName.utf8_str().data(), static_cast<const char*>(nullptr));
}

// Stores a password straight into the keyring, waiting for it.
inline void SetKeyringPassword(const wxString& profileName, const std::string& password)
{
    GError* error = nullptr;
    secret_password_store_sync(TestSchema(), SECRET_COLLECTION_DEFAULT, "Orrery test", password.c_str(),
                               nullptr, &error, "service", "Orrery", "account",
                               profileName.utf8_str().data(), static_cast<const char*>(nullptr));
    if (error) {
        ADD_FAILURE() << "keyring store failed: " << error->message;
        g_error_free(error);
    }
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A session bus that takes connections and never answers: every request to
// the credential store waits for ever. Only for a child process (see
// RunInChildProcess): GIO's shared connection stays broken afterwards.
class SilentBus {
public:
    explicit SilentBus(const std::string& folder) : m_path(folder + "/silent-bus")
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 16), 0);
        m_env = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_path);
    }

private:
    std::string m_path;
    int m_listener = -1;
    std::unique_ptr<ScopedEnv> m_env;
};

// Runs body in a child process of its own (gtest starts the test binary again
// for just this test) that leaves at once after it, removing the working
// folder first and not waiting on requests stuck on a broken bus.
template <class Body>
void RunInChildProcess(TempWorkDir& dir, Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            dir.RemoveNow();
            std::fflush(nullptr);
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
