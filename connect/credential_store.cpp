#include "connect/credential_store.h"

#include <memory>

#include <libsecret/secret.h>
#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {

const char* const kService = "Orrery";

const SecretSchema* OrrerySchema()
{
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

int pendingStores = 0;

// One lookup on a main context of its own. When the caller gives up waiting,
// the request is abandoned: its callback may never run (nobody iterates that
// context any more), so the state is left to it and freed only if it does.
struct LookupState {
    GMainContext* context = nullptr;
    bool done = false;
    bool abandoned = false;
    gchar* secret = nullptr;
    GError* error = nullptr;

    ~LookupState()
    {
        if (secret)
            secret_password_free(secret);
        g_clear_error(&error);
        g_main_context_unref(context);
    }
};

void OnLookupDone(GObject*, GAsyncResult* result, gpointer data)
{
    auto* state = static_cast<LookupState*>(data);
    state->secret = secret_password_lookup_finish(result, &state->error);
    state->done = true;
    if (state->abandoned)
        delete state;
}

gboolean OnLookupDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

void TellPasswordNotStored(const wxString& profileName, const wxString& reason)
{
    wxString message = wxString::Format(
        "The password of the profile \"%s\" was not stored in the desktop's credential store.",
        profileName);
    if (!reason.empty())
        message << "\n\n" << reason;
    wxMessageBox(message, "Save profile", wxOK | wxICON_WARNING | wxCENTRE);
}

void OnStoreDone(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<wxString> profileName(static_cast<wxString*>(data));
    GError* error = nullptr;
    const bool stored = secret_password_store_finish(result, &error);
    const wxString reason = error ? wxString::FromUTF8(error->message) : wxString();
    g_clear_error(&error);
    --pendingStores;
    if (stored)
        return;
    // Shown from the toolkit's queue rather than inside the GIO callback, so the
    // box's modal loop does not run nested in libsecret's dispatch.
    const wxString name = *profileName;
    if (wxTheApp)
        wxTheApp->CallAfter([name, reason] { TellPasswordNotStored(name, reason); });
}

}  // namespace

LookupResult LookupPassword(const wxString& profileName, wxString& password, int timeoutMs)
{
    password.clear();
    auto* state = new LookupState;
    state->context = g_main_context_new();

    // libsecret delivers its answer to the thread-default context of the call;
    // a private one lets us wait without running the toolkit's events.
    g_main_context_push_thread_default(state->context);
    GCancellable* cancellable = g_cancellable_new();
    const wxScopedCharBuffer account = profileName.utf8_str();
    secret_password_lookup(OrrerySchema(), cancellable, OnLookupDone, state, "service", kService,
                           "account", account.data(), static_cast<const char*>(nullptr));

    bool timedOut = false;
    GSource* deadline = g_timeout_source_new(static_cast<guint>(timeoutMs < 0 ? 0 : timeoutMs));
    g_source_set_callback(deadline, OnLookupDeadline, &timedOut, nullptr);
    g_source_attach(deadline, state->context);
    while (!state->done && !timedOut)
        g_main_context_iteration(state->context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_main_context_pop_thread_default(state->context);

    if (!state->done) {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        state->abandoned = true;
        return LookupResult::Unavailable;
    }
    g_object_unref(cancellable);

    LookupResult result = LookupResult::NotFound;
    if (state->error)
        result = LookupResult::Unavailable;
    else if (state->secret) {
        password = wxString::FromUTF8(state->secret);
        result = LookupResult::Found;
    }
    delete state;
    return result;
}

void StorePassword(const wxString& profileName, const wxString& password)
{
    ++pendingStores;
    const wxString label = wxString::Format("Orrery password of %s", profileName);
    const wxScopedCharBuffer account = profileName.utf8_str();
    secret_password_store(OrrerySchema(), SECRET_COLLECTION_DEFAULT, label.utf8_str().data(),
                          password.utf8_str().data(), nullptr, OnStoreDone, new wxString(profileName),
                          "service", kService, "account", account.data(),
                          static_cast<const char*>(nullptr));
}

int PendingPasswordStores()
{
    return pendingStores;
}
