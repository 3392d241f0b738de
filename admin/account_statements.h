#pragma once

#include <string>
#include <vector>

#include "db/mysql_fwd.h"
#include "db/sql_quote.h"

// An account ('user'@'host') or a role (a name alone), in the server's bytes.
struct AccountName {
    std::string user;
    std::string host;
    bool role = false;

    bool operator==(const AccountName& other) const
    {
        return user == other.user && host == other.host && role == other.role;
    }
    bool operator<(const AccountName& other) const
    {
        return role != other.role ? !role : (user != other.user ? user < other.user : host < other.host);
    }
};

// As the statements name it: 'user'@'host' for an account, `role` for a role.
std::string AccountText(const AccountName& account, const LiteralStyle& style);
// As information_schema writes a grantee: 'user'@'host', or 'role'. False
// for anything else.
bool ParseGrantee(const std::string& grantee, AccountName* account);
// "user@host" as a person types it: the host after the last @ ("%" when
// there is none).
AccountName TypedAccount(const std::string& text);

// What the page reads, on the thread that owns the handle.
struct AccountList {
    std::vector<AccountName> accounts;  // accounts first, then roles, by name
    std::vector<std::string> privileges;  // SHOW PRIVILEGES, as the server names them
    std::string error;
};
AccountList ReadAccounts(MYSQL* handle);

struct AccountDetails {
    std::string createUser;           // SHOW CREATE USER ("" for a role)
    std::vector<std::string> grants;  // SHOW GRANTS FOR, line by line
    std::string error;
};
AccountDetails ReadAccountDetails(MYSQL* handle, const AccountName& account, const LiteralStyle& style);

// The object a privilege is granted on.
struct GrantObject {
    enum Kind { Global, Database, Table, Procedure, Function } kind = Global;
    std::string database;
    std::string name;                  // table or routine
    std::vector<std::string> columns;  // column privileges of a table
};

// The statements the page sends; "" when an argument cannot make one (a
// privilege that is not one of the server's words, a missing name).
std::string CreateUserStatement(const AccountName& account, const std::string& password, const std::string& plugin,
                                const LiteralStyle& style);
std::string AlterPasswordStatement(const AccountName& account, const std::string& password, const LiteralStyle& style);
std::string AlterPluginStatement(const AccountName& account, const std::string& plugin, const std::string& password,
                                 const LiteralStyle& style);
std::string LockStatement(const AccountName& account, bool lock, const LiteralStyle& style);
// Limits per hour of queries, updates and connections, and of simultaneous
// connections; 0 takes the limit away.
std::string LimitsStatement(const AccountName& account, const long long limits[4], const LiteralStyle& style);
std::string RenameStatement(const AccountName& from, const AccountName& to, const LiteralStyle& style);
std::string DropStatement(const AccountName& account, const LiteralStyle& style);
std::string CreateRoleStatement(const std::string& role, const LiteralStyle& style);
std::string GrantRoleStatement(const std::string& role, const AccountName& to, bool revoke, const LiteralStyle& style);
// An empty role sets none.
std::string DefaultRoleStatement(const std::string& role, const AccountName& account, const LiteralStyle& style);
std::string GrantStatement(const std::vector<std::string>& privileges, const GrantObject& object,
                           const AccountName& account, bool revoke, bool withGrantOption, const LiteralStyle& style);
