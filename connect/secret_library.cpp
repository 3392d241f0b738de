// libsecret is loaded when a password is first looked up or stored, not when
// the program starts: with libgcrypt, which it pulls in, it adds about a
// fiftieth to the time before the connection dialog shows, and the dialog
// asks the store only when a profile is chosen. The functions of the library
// the program calls are defined here and go on to the library's own, found
// once, on the first call. The program is built against the header alone, so
// a call of a function missing here fails the build, not the run.
#include <cstdarg>
#include <mutex>

#include <libsecret/secret.h>

#include "db/lazy_library.h"

#ifndef ORRERY_SECRET_LIBRARY
#error "ORRERY_SECRET_LIBRARY names libsecret's file (its soname)"
#endif

namespace {

struct SecretApi {
    decltype(&secret_attributes_buildv) attributesBuildv;
    decltype(&secret_password_lookupv) lookupv;
    decltype(&secret_password_lookup_finish) lookupFinish;
    decltype(&secret_password_storev) storev;
    decltype(&secret_password_store_finish) storeFinish;
    decltype(&secret_password_free) free;
};

const SecretApi& Api()
{
    static SecretApi api;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        const LazyLibrary library(ORRERY_SECRET_LIBRARY);
        library.Resolve(api.attributesBuildv, "secret_attributes_buildv");
        library.Resolve(api.lookupv, "secret_password_lookupv");
        library.Resolve(api.lookupFinish, "secret_password_lookup_finish");
        library.Resolve(api.storev, "secret_password_storev");
        library.Resolve(api.storeFinish, "secret_password_store_finish");
        library.Resolve(api.free, "secret_password_free");
    });
    return api;
}

}  // namespace

// The attribute lists are read as the library's own variadic calls read them
// (by the schema's attribute types) and passed on as a table.
void secret_password_lookup(const SecretSchema* schema, GCancellable* cancellable,
                            GAsyncReadyCallback callback, gpointer user_data, ...)
{
    va_list va;
    va_start(va, user_data);
    GHashTable* attributes = Api().attributesBuildv(schema, va);
    va_end(va);
    if (!attributes)
        return;  // the library has warned
    Api().lookupv(schema, attributes, cancellable, callback, user_data);
    g_hash_table_unref(attributes);
}

gchar* secret_password_lookup_finish(GAsyncResult* result, GError** error)
{
    return Api().lookupFinish(result, error);
}

void secret_password_store(const SecretSchema* schema, const gchar* collection, const gchar* label,
                           const gchar* password, GCancellable* cancellable,
                           GAsyncReadyCallback callback, gpointer user_data, ...)
{
    va_list va;
    va_start(va, user_data);
    GHashTable* attributes = Api().attributesBuildv(schema, va);
    va_end(va);
    if (!attributes)
        return;
    Api().storev(schema, attributes, collection, label, password, cancellable, callback, user_data);
    g_hash_table_unref(attributes);
}

gboolean secret_password_store_finish(GAsyncResult* result, GError** error)
{
    return Api().storeFinish(result, error);
}

void secret_password_free(gchar* password)
{
    Api().free(password);
}
