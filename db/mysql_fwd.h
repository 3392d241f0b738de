#pragma once

// The client handle type without the client library's header: only db/ includes
// mysql.h. The library declares `typedef struct st_mysql {...} MYSQL;`.
struct st_mysql;
typedef struct st_mysql MYSQL;
