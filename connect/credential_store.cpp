#include "connect/credential_store.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <libsecret/secret.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/msgdlg.h>

namespace {

// Written with each password and matched in each lookup, so changing it would leave passwords
// already stored unfound.
const char* const kService = "Orrery";

const SecretSchema* OrrerySchema()
{
    // Static, so the pointer stays valid while requests run. The braces below zero the whole
    // struct, and the first attribute without a name ends the list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "Orrery";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "service";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "account";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// A store still running; freed by its callback.
struct StoreRequest {
    wxString profileName;
    bool abandoned = false;  // told about at the end of the program already
};

// These pointers do not own their requests: OnStoreDone frees each one, even after the list has
// been cleared.
std::vector<StoreRequest*> runningStores;

struct StoreFailure {
    wxString profileName;
    wxString reason;
};

// Failed stores the user has not been told about yet.
std::vector<StoreFailure> untoldFailures;

wxString NotStoredText(const StoreFailure& failure)
{
    wxString message = wxString::Format(
        "The password of the profile \"%s\" was not stored in the desktop's credential store.",
        failure.profileName);
    if (!failure.reason.empty())
        message << "\n\n" << failure.reason;
    return message;
}

void TellUntoldFailures()
{
    if (untoldFailures.empty())
        return;
    wxString message;
    for (const StoreFailure& failure : untoldFailures) {
        if (!message.empty())
            message << "\n\n";
        message << NotStoredText(failure);
    }
    // Cleared before the box opens, because a store that fails during its modal loop adds to this
    // list and would otherwise be lost.
    untoldFailures.clear();
    wxMessageBox(message, "Save profile", wxOK | wxICON_WARNING | wxCENTRE);
}

void OnStoreDone(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<StoreRequest> request(static_cast<StoreRequest*>(data));
    GError* error = nullptr;
    const bool stored = secret_password_store_finish(result, &error);
    const wxString reason = error ? wxString::FromUTF8(error->message) : wxString();
    g_clear_error(&error);
    // After FinishPasswordStores has cleared the list there is no match, and the erase does
    // nothing.
    runningStores.erase(std::remove(runningStores.begin(), runningStores.end(), request.get()),
                        runningStores.end());
    if (stored || request->abandoned)
        return;
    untoldFailures.push_back({request->profileName, reason});
    // Shown from the toolkit's queue rather than inside the GIO callback, so the
    // box's modal loop does not run nested in libsecret's dispatch.
    if (wxTheApp)
        wxTheApp->CallAfter([] { TellUntoldFailures(); });
}

}  // namespace

struct PasswordLookup::Request {
    PasswordLookup* owner = nullptr;  // null once the owner is gone
    GCancellable* cancellable = nullptr;

    static void Done(GObject* source, GAsyncResult* result, gpointer data);
};

void PasswordLookup::Request::Done(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PasswordLookup::Request> request(static_cast<PasswordLookup::Request*>(data));
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &error);
    LookupResult answer = LookupResult::NotFound;
    wxString password;
    // An error means the store could not be asked; no error and no secret means it holds no such
    // password.
    if (error)
        answer = LookupResult::Unavailable;
    else if (secret) {
        answer = LookupResult::Found;
        password = wxString::FromUTF8(secret);
    }
    if (secret)
        secret_password_free(secret);
    g_clear_error(&error);
    g_object_unref(request->cancellable);
    // Everything of the request is released by now, and password is a copy, so the owner's
    // callback may start another lookup.
    if (request->owner)
        request->owner->Answered(answer, password);
}

PasswordLookup::~PasswordLookup()
{
    if (running) {
        // Cancelling does not free the request: Done still runs later, finds no owner and only
        // cleans up.
        running->owner = nullptr;
        g_cancellable_cancel(running->cancellable);
    }
}

void PasswordLookup::Start(const wxString& profileName, Answer newAnswer)
{
    answer = std::move(newAnswer);
    waiting = true;
    if (running) {
        // Asking for A, then B, then C while A runs keeps just C, which Answered sends once A is
        // back.
        queued = true;
        queuedName = profileName;
        return;
    }
    Send(profileName);
}

void PasswordLookup::Cancel()
{
    // The request itself keeps running; only its answer is dropped. A Start before it returns is
    // therefore queued.
    answer = nullptr;
    waiting = false;
    queued = false;
}

void PasswordLookup::Send(const wxString& profileName)
{
    running = new Request;
    running->owner = this;
    running->cancellable = g_cancellable_new();
    const wxScopedCharBuffer account = profileName.utf8_str();
    // The attribute list is variadic and ends with a null, cast so that it is passed as a pointer.
    secret_password_lookup(OrrerySchema(), running->cancellable, Request::Done, running, "service",
                           kService, "account", account.data(), static_cast<const char*>(nullptr));
}

void PasswordLookup::Answered(LookupResult result, const wxString& password)
{
    running = nullptr;
    if (queued) {
        // A later choice is waiting: this answer is stale.
        queued = false;
        Send(queuedName);
        return;
    }
    if (!waiting)
        return;
    waiting = false;
    // Moved out and reset before the call, so the callback can call Start without its new answer
    // being wiped afterwards.
    Answer deliver = std::move(answer);
    answer = nullptr;
    if (deliver)
        deliver(result, password);
}

void StorePassword(const wxString& profileName, const wxString& password)
{
    auto* request = new StoreRequest;
    request->profileName = profileName;
    runningStores.push_back(request);
    const wxString label = wxString::Format("Orrery password of %s", profileName);
    const wxScopedCharBuffer account = profileName.utf8_str();
    secret_password_store(OrrerySchema(), SECRET_COLLECTION_DEFAULT, label.utf8_str().data(),
                          password.utf8_str().data(), nullptr, OnStoreDone, request, "service",
                          kService, "account", account.data(), static_cast<const char*>(nullptr));
}

void ClearPassword(const wxString& profileName)
{
    const wxScopedCharBuffer account = profileName.utf8_str();
    secret_password_clear(OrrerySchema(), nullptr, nullptr, nullptr, "service", kService, "account",
                          account.data(), static_cast<const char*>(nullptr));
}

int PendingPasswordStores()
{
    return static_cast<int>(runningStores.size());
}

void FinishPasswordStores(int limitMs)
{
    // The answers come through GLib's main loop: let it run, but keep the
    // user's input for later, as a yield of the toolkit does.
    wxStopWatch watch;
    while (!runningStores.empty() && watch.Time() < limitMs) {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // YieldFor must not be nested, so inside a yield, or without an event loop, GLib's context
        // is run directly.
        if (loop && !loop->IsYielding())
            loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
        else
            g_main_context_iteration(nullptr, FALSE);
        if (!runningStores.empty())
            g_usleep(2000);
    }
    for (StoreRequest* request : runningStores) {
        // The request is not deleted here because its callback still holds it; the flag keeps a
        // late failure from being reported twice.
        request->abandoned = true;
        untoldFailures.push_back({request->profileName, "The credential store did not answer in time."});
    }
    runningStores.clear();
    // This also shows failures whose queued call has not run yet; that call then finds the list
    // empty and returns.
    TellUntoldFailures();
}
