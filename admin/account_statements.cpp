#include "admin/account_statements.h"

#include <algorithm>

#include "db/query_batch.h"

namespace {

std::string Cell(const CellStore& store, int row, int col)
{
    const CellBytes bytes = store.Bytes(static_cast<std::size_t>(row + 1) * store.Cols() + col);
    return bytes.IsNull() ? std::string() : std::string(bytes.data, bytes.size);
}

// A quoted part of a grantee from `at`: its text with doubled quotes made
// single; `at` moves past the closing quote. False when it is not one.
bool QuotedPart(const std::string& text, std::size_t& at, std::string* part)
{
    if (at >= text.size() || text[at] != '\'')
        return false;
    part->clear();
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\'') {
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                part->push_back('\'');
                ++i;
                continue;
            }
            at = i + 1;
            return true;
        }
        part->push_back(text[i]);
    }
    return false;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A privilege as the statement takes it: the server's word in capitals;
// "" for anything but letters, underscores and single blanks.
std::string PrivilegeWord(const std::string& privilege)
{
    if (privilege.empty() || privilege.front() == ' ' || privilege.back() == ' ')
        return std::string();
    for (std::size_t i = 0; i < privilege.size(); ++i) {
        const char c = privilege[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c == ' ' && privilege[i - 1] != ' '))
            return std::string();
    }
    return Upper(privilege);
}

std::string PasswordClause(const std::string& password, const LiteralStyle& style)
{
    return " IDENTIFIED BY " + StringLiteral(password, style);
}

}  // namespace

std::string AccountText(const AccountName& account, const LiteralStyle& style)
{
    if (account.role)
        return QuoteIdentifierBytes(account.user, style.charset);
    return StringLiteral(account.user, style) + "@" + StringLiteral(account.host, style);
}

bool ParseGrantee(const std::string& grantee, AccountName* account)
{
    std::size_t at = 0;
    AccountName parsed;
    if (!QuotedPart(grantee, at, &parsed.user))
        return false;
    if (at == grantee.size()) {
        parsed.role = true;
    } else {
        if (grantee[at] != '@')
            return false;
        ++at;
        if (!QuotedPart(grantee, at, &parsed.host) || at != grantee.size())
            return false;
    }
    *account = parsed;
    return true;
}

AccountName TypedAccount(const std::string& text)
{
    AccountName account;
    const std::size_t at = text.rfind('@');
    account.user = at == std::string::npos ? text : text.substr(0, at);
    account.host = at == std::string::npos ? "%" : text.substr(at + 1);
    return account;
}

AccountList ReadAccounts(MYSQL* handle)
{
    AccountList list;
    // Every account has a row of global privileges (USAGE at least); a role
    // shows where it holds a privilege, or as a role this account may use
    // (its creator may). The grant tables themselves are the server's business.
    const StreamedRowSet grantees = StreamFirstRowSet(
        handle,
        "SELECT GRANTEE FROM information_schema.USER_PRIVILEGES"
        " UNION SELECT GRANTEE FROM information_schema.SCHEMA_PRIVILEGES"
        " UNION SELECT GRANTEE FROM information_schema.TABLE_PRIVILEGES"
        " UNION SELECT GRANTEE FROM information_schema.COLUMN_PRIVILEGES"
        " UNION SELECT GRANTEE FROM information_schema.APPLICABLE_ROLES"
        " UNION SELECT CONCAT('''', REPLACE(ROLE_NAME, '''', ''''''), '''') FROM information_schema.APPLICABLE_ROLES");
    if (!grantees.store) {
        list.error = grantees.error;
        return list;
    }
    for (int r = 0; r < grantees.store->Rows(); ++r) {
        AccountName account;
        if (ParseGrantee(Cell(*grantees.store, r, 0), &account))
            list.accounts.push_back(account);
    }
    std::sort(list.accounts.begin(), list.accounts.end());
    const StreamedRowSet privileges = StreamFirstRowSet(handle, "SHOW PRIVILEGES");
    if (privileges.store)
        for (int r = 0; r < privileges.store->Rows(); ++r)
            list.privileges.push_back(Cell(*privileges.store, r, 0));
    return list;
}

AccountDetails ReadAccountDetails(MYSQL* handle, const AccountName& account, const LiteralStyle& style)
{
    AccountDetails details;
    const std::string name = AccountText(account, style);
    if (!account.role) {
        const StreamedRowSet create = StreamFirstRowSet(handle, "SHOW CREATE USER " + name);
        if (create.store && create.store->Rows() > 0)
            details.createUser = Cell(*create.store, 0, 0);
        else
            details.error = create.error;
    }
    const StreamedRowSet grants = StreamFirstRowSet(handle, "SHOW GRANTS FOR " + name);
    if (!grants.store) {
        details.error = grants.error;
        return details;
    }
    for (int r = 0; r < grants.store->Rows(); ++r)
        details.grants.push_back(Cell(*grants.store, r, 0));
    return details;
}

std::string CreateUserStatement(const AccountName& account, const std::string& password, const std::string& plugin,
                                const LiteralStyle& style)
{
    if (account.user.empty())
        return std::string();
    std::string statement = "CREATE USER " + AccountText(account, style);
    if (!plugin.empty())
        statement += " IDENTIFIED VIA " + QuoteIdentifierBytes(plugin, style.charset) +
                     (password.empty() ? std::string() : " USING PASSWORD(" + StringLiteral(password, style) + ")");
    else if (!password.empty())
        statement += PasswordClause(password, style);
    return statement;
}

std::string AlterPasswordStatement(const AccountName& account, const std::string& password, const LiteralStyle& style)
{
    return "ALTER USER " + AccountText(account, style) + PasswordClause(password, style);
}

std::string AlterPluginStatement(const AccountName& account, const std::string& plugin, const std::string& password,
                                 const LiteralStyle& style)
{
    if (plugin.empty())
        return std::string();
    return "ALTER USER " + AccountText(account, style) + " IDENTIFIED VIA " +
           QuoteIdentifierBytes(plugin, style.charset) +
           (password.empty() ? std::string() : " USING PASSWORD(" + StringLiteral(password, style) + ")");
}

std::string LockStatement(const AccountName& account, bool lock, const LiteralStyle& style)
{
    return "ALTER USER " + AccountText(account, style) + (lock ? " ACCOUNT LOCK" : " ACCOUNT UNLOCK");
}

std::string LimitsStatement(const AccountName& account, const long long limits[4], const LiteralStyle& style)
{
    static const char* const names[4] = {"MAX_QUERIES_PER_HOUR", "MAX_UPDATES_PER_HOUR", "MAX_CONNECTIONS_PER_HOUR",
                                         "MAX_USER_CONNECTIONS"};
    std::string statement = "ALTER USER " + AccountText(account, style) + " WITH";
    for (int i = 0; i < 4; ++i) {
        if (limits[i] < 0)
            return std::string();
        statement += std::string(" ") + names[i] + " " + std::to_string(limits[i]);
    }
    return statement;
}

std::string RenameStatement(const AccountName& from, const AccountName& to, const LiteralStyle& style)
{
    if (to.user.empty() || from.role)
        return std::string();
    return "RENAME USER " + AccountText(from, style) + " TO " + AccountText(to, style);
}

std::string DropStatement(const AccountName& account, const LiteralStyle& style)
{
    return (account.role ? "DROP ROLE " : "DROP USER ") + AccountText(account, style);
}

std::string CreateRoleStatement(const std::string& role, const LiteralStyle& style)
{
    return role.empty() ? std::string() : "CREATE ROLE " + QuoteIdentifierBytes(role, style.charset);
}

std::string GrantRoleStatement(const std::string& role, const AccountName& to, bool revoke, const LiteralStyle& style)
{
    if (role.empty())
        return std::string();
    return (revoke ? "REVOKE " : "GRANT ") + QuoteIdentifierBytes(role, style.charset) + (revoke ? " FROM " : " TO ") +
           AccountText(to, style);
}

std::string DefaultRoleStatement(const std::string& role, const AccountName& account, const LiteralStyle& style)
{
    return "SET DEFAULT ROLE " + (role.empty() ? std::string("NONE") : QuoteIdentifierBytes(role, style.charset)) +
           " FOR " + AccountText(account, style);
}

std::string GrantStatement(const std::vector<std::string>& privileges, const GrantObject& object,
                           const AccountName& account, bool revoke, bool withGrantOption, const LiteralStyle& style)
{
    if (privileges.empty())
        return std::string();
    std::string columns;
    for (const std::string& column : object.columns)
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifierBytes(column, style.charset);
    if (!columns.empty() && object.kind != GrantObject::Table)
        return std::string();
    std::string list;
    for (const std::string& privilege : privileges) {
        const std::string word = PrivilegeWord(privilege);
        if (word.empty())
            return std::string();
        list += (list.empty() ? "" : ", ") + word + (columns.empty() ? std::string() : " (" + columns + ")");
    }
    std::string on;
    const std::string db = QuoteIdentifierBytes(object.database, style.charset);
    const std::string name = QuoteIdentifierBytes(object.name, style.charset);
    switch (object.kind) {
    case GrantObject::Global:
        on = "*.*";
        break;
    case GrantObject::Database:
        if (object.database.empty())
            return std::string();
        on = db + ".*";
        break;
    case GrantObject::Table:
    case GrantObject::Procedure:
    case GrantObject::Function:
        if (object.database.empty() || object.name.empty())
            return std::string();
        on = std::string(object.kind == GrantObject::Table       ? "TABLE "
                         : object.kind == GrantObject::Procedure ? "PROCEDURE "
                                                                 : "FUNCTION ") +
             db + "." + name;
        break;
    }
    return (revoke ? "REVOKE " : "GRANT ") + list + " ON " + on + (revoke ? " FROM " : " TO ") +
           AccountText(account, style) + (withGrantOption && !revoke ? " WITH GRANT OPTION" : "");
}
