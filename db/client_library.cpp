// The client library is loaded when it is first called, not when the program
// starts: it and the TLS libraries it pulls in (libssl, libcrypto) add about
// a twentieth to the time before the connection dialog shows, which needs
// none of them. Each function of the library the program calls is defined
// here and goes on to the library's own, found once, on the first call from
// any thread. The program is not linked with the library (the header alone),
// so a call of a function missing here fails the build, not the run.
#include <cstdarg>
#include <mutex>

#include <mysql.h>

#include "db/lazy_library.h"

#ifndef ORRERY_CLIENT_LIBRARY
#error "ORRERY_CLIENT_LIBRARY names the client library's file (its soname)"
#endif

namespace {

// One pointer for each library function the program calls. decltype takes the type from the
// header's declaration, so a changed signature in the header reaches the pointer and shows up as a
// compile error in the function below that forwards to it.
struct ClientApi {
    decltype(&mysql_affected_rows) affectedRows;
    decltype(&mysql_close) close;
    decltype(&mysql_errno) errNo;
    decltype(&mysql_error) error;
    decltype(&mysql_fetch_fields) fetchFields;
    decltype(&mysql_fetch_lengths) fetchLengths;
    decltype(&mysql_fetch_row) fetchRow;
    decltype(&mysql_free_result) freeResult;
    decltype(&mysql_get_optionv) getOptionv;
    decltype(&mysql_get_socket) getSocket;
    decltype(&mysql_get_ssl_cipher) getSslCipher;
    decltype(&mysql_info) info;
    decltype(&mysql_init) init;
    decltype(&mysql_next_result) nextResult;
    decltype(&mysql_num_fields) numFields;
    decltype(&mysql_optionsv) optionsv;
    decltype(&mysql_ping) ping;
    decltype(&mysql_real_connect) realConnect;
    decltype(&mysql_real_query) realQuery;
    decltype(&mysql_thread_end) threadEnd;
    decltype(&mysql_thread_id) threadId;
    decltype(&mysql_use_result) useResult;
    decltype(&mariadb_get_infov) getInfov;
};

// The functions below reach the library through this table. Threads that arrive during the first
// call wait in call_once until the pointers are filled in, so none of them sees a half-filled
// table; later calls just return it.
const ClientApi& Api()
{
    static ClientApi api;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // This object is gone when the lambda ends, while the pointers are used until the program
        // does. The library therefore has to stay loaded after the object's destruction.
        const LazyLibrary library(ORRERY_CLIENT_LIBRARY);
        // The name is plain text that the compiler cannot compare with the field beside it. A new
        // function needs three matching entries: the field, this line and the forwarding
        // definition below.
        library.Resolve(api.affectedRows, "mysql_affected_rows");
        library.Resolve(api.close, "mysql_close");
        library.Resolve(api.errNo, "mysql_errno");
        library.Resolve(api.error, "mysql_error");
        library.Resolve(api.fetchFields, "mysql_fetch_fields");
        library.Resolve(api.fetchLengths, "mysql_fetch_lengths");
        library.Resolve(api.fetchRow, "mysql_fetch_row");
        library.Resolve(api.freeResult, "mysql_free_result");
        library.Resolve(api.getOptionv, "mysql_get_optionv");
        library.Resolve(api.getSocket, "mysql_get_socket");
        library.Resolve(api.getSslCipher, "mysql_get_ssl_cipher");
        library.Resolve(api.info, "mysql_info");
        library.Resolve(api.init, "mysql_init");
        library.Resolve(api.nextResult, "mysql_next_result");
        library.Resolve(api.numFields, "mysql_num_fields");
        library.Resolve(api.optionsv, "mysql_optionsv");
        library.Resolve(api.ping, "mysql_ping");
        library.Resolve(api.realConnect, "mysql_real_connect");
        library.Resolve(api.realQuery, "mysql_real_query");
        library.Resolve(api.threadEnd, "mysql_thread_end");
        library.Resolve(api.threadId, "mysql_thread_id");
        library.Resolve(api.useResult, "mysql_use_result");
        library.Resolve(api.getInfov, "mariadb_get_infov");
    });
    return api;
}

}  // namespace

// The definitions from here on have the names and signatures the header declares, so callers
// include mysql.h as usual and need not know about the late loading. Each must go through Api():
// calling the function by its own name would call this definition again, without end.
my_ulonglong STDCALL mysql_affected_rows(MYSQL* mysql)
{
    return Api().affectedRows(mysql);
}

void STDCALL mysql_close(MYSQL* sock)
{
    Api().close(sock);
}

unsigned int STDCALL mysql_errno(MYSQL* mysql)
{
    return Api().errNo(mysql);
}

const char* STDCALL mysql_error(MYSQL* mysql)
{
    return Api().error(mysql);
}

MYSQL_FIELD* STDCALL mysql_fetch_fields(MYSQL_RES* res)
{
    return Api().fetchFields(res);
}

unsigned long* STDCALL mysql_fetch_lengths(MYSQL_RES* result)
{
    return Api().fetchLengths(result);
}

// The row belongs to the result, not to the caller, and nothing is copied on the way through.
MYSQL_ROW STDCALL mysql_fetch_row(MYSQL_RES* result)
{
    return Api().fetchRow(result);
}

void STDCALL mysql_free_result(MYSQL_RES* result)
{
    Api().freeResult(result);
}

my_socket STDCALL mysql_get_socket(MYSQL* mysql)
{
    return Api().getSocket(mysql);
}

const char* STDCALL mysql_get_ssl_cipher(MYSQL* mysql)
{
    return Api().getSslCipher(mysql);
}

const char* STDCALL mysql_info(MYSQL* mysql)
{
    return Api().info(mysql);
}

// Work on a new connection begins with this call, so it is often the one that loads the library. A
// null argument passes through and makes the library allocate the handle, which mysql_close later
// frees.
MYSQL* STDCALL mysql_init(MYSQL* mysql)
{
    return Api().init(mysql);
}

int STDCALL mysql_next_result(MYSQL* mysql)
{
    return Api().nextResult(mysql);
}

unsigned int STDCALL mysql_num_fields(MYSQL_RES* res)
{
    return Api().numFields(res);
}

int STDCALL mysql_ping(MYSQL* mysql)
{
    return Api().ping(mysql);
}

MYSQL* STDCALL mysql_real_connect(MYSQL* mysql, const char* host, const char* user,
                                  const char* passwd, const char* db, unsigned int port,
                                  const char* unix_socket, unsigned long clientflag)
{
    return Api().realConnect(mysql, host, user, passwd, db, port, unix_socket, clientflag);
}

int STDCALL mysql_real_query(MYSQL* mysql, const char* q, unsigned long length)
{
    return Api().realQuery(mysql, q, length);
}

// This goes through the table like the others, so a thread that ends without having used the
// library would still load it here.
void STDCALL mysql_thread_end(void)
{
    Api().threadEnd();
}

unsigned long STDCALL mysql_thread_id(MYSQL* mysql)
{
    return Api().threadId(mysql);
}

MYSQL_RES* STDCALL mysql_use_result(MYSQL* mysql)
{
    return Api().useResult(mysql);
}

// The option and information calls take a number of values that depends on the option;
// they read exactly what the library's own reads for each option, and pass
// it on.
int mysql_optionsv(MYSQL* mysql, enum mysql_option option, ...)
{
    va_list values;
    va_start(values, option);
    // The first value is read for any option, as a pointer, so a call must pass at least one.
    // InstallCancellableWait passes just its function's address, which arrives here as first and
    // goes on through the last branch.
    void* first = va_arg(values, void*);
    int result = 0;
    // These options come with two values. Reading a second one for the others would be undefined,
    // as their callers pass none, so an option that takes more values needs a place in this test
    // before it is used.
    if (option == MARIADB_OPT_USERDATA || option == MYSQL_OPT_CONNECT_ATTR_ADD ||
        option == MARIADB_OPT_STATUS_CALLBACK) {
        void* second = va_arg(values, void*);
        result = Api().optionsv(mysql, option, first, second);
    } else {
        result = Api().optionsv(mysql, option, first);
    }
    va_end(values);
    return result;
}

int mysql_get_optionv(MYSQL* mysql, enum mysql_option option, void* arg, ...)
{
    va_list values;
    // arg is a named parameter, so the list starts after it, and an option that needs nothing more
    // reads nothing from the list.
    va_start(values, arg);
    int result = 0;
    if (option == MARIADB_OPT_USERDATA) {
        void* second = va_arg(values, void*);
        result = Api().getOptionv(mysql, option, arg, second);
    } else if (option == MYSQL_OPT_CONNECT_ATTRS) {
        // The two values are read in separate statements because the order in which a call's
        // arguments are evaluated is not fixed, and the values could otherwise be swapped.
        void* second = va_arg(values, void*);
        void* third = va_arg(values, void*);
        result = Api().getOptionv(mysql, option, arg, second, third);
    } else {
        result = Api().getOptionv(mysql, option, arg);
    }
    va_end(values);
    return result;
}

my_bool mariadb_get_infov(MYSQL* mysql, enum mariadb_value value, void* arg, ...)
{
    va_list values;
    va_start(values, arg);
    my_bool result = 0;
    if (value == MARIADB_CHARSET_NAME) {
        // The type read has to be the type the caller passed: a pointer for the name, an unsigned
        // int for the number below. With MARIADB_CHARSET_ID and 45u, id becomes 45 and goes on as
        // the fourth argument.
        const char* name = va_arg(values, const char*);
        result = Api().getInfov(mysql, value, arg, name);
    } else if (value == MARIADB_CHARSET_ID) {
        const unsigned int id = va_arg(values, unsigned int);
        result = Api().getInfov(mysql, value, arg, id);
    } else {
        // Other values have nothing after arg, so the list is left unread.
        result = Api().getInfov(mysql, value, arg);
    }
    va_end(values);
    return result;
}
