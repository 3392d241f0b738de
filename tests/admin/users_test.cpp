#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "admin/account_statements.h"
#include "admin/users_view.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "tests/admin/admin_expect.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "ui/window_ids.h"

namespace {

const LiteralStyle plain;

AccountName Account(const std::string& user, const std::string& host)
{
    return AccountName{user, host, false};
}

AccountName Role(const std::string& name)
{
    return AccountName{name, std::string(), true};
}

}  // namespace

TEST(AccountStatements, GranteesAsInformationSchemaWritesThem)
{
    struct Case {
        const char* grantee;
        bool ok;
        AccountName account;
    };
    const Case cases[] = {
        {"'app'@'%'", true, Account("app", "%")},
        {"'o''brien'@'10.0.0.1'", true, Account("o'brien", "10.0.0.1")},
        {"'reader'", true, Role("reader")},
        {"'a'@'b'x", false, {}},
        {"app@%", false, {}},
        {"'unclosed", false, {}},
    };
    for (const Case& c : cases) {
        AccountName parsed;
        EXPECT_EQ(ParseGrantee(c.grantee, &parsed), c.ok) << c.grantee;
        if (c.ok)
            EXPECT_TRUE(parsed == c.account) << c.grantee;
    }
    EXPECT_TRUE(TypedAccount("ops@db.example@10.%") == Account("ops@db.example", "10.%"));
    EXPECT_TRUE(TypedAccount("ops") == Account("ops", "%"));
}

TEST(AccountStatements, EveryChangeAsItsStatement)
{
    const AccountName app = Account("app", "%");
    const AccountName odd = Account("o'b", "h`1");
    const long long limits[4] = {100, 0, 5, 3};
    const long long negative[4] = {1, 2, -1, 4};
    GrantObject onDb;
    onDb.kind = GrantObject::Database;
    onDb.database = "shop";
    GrantObject columns;
    columns.kind = GrantObject::Table;
    columns.database = "shop";
    columns.name = "orders";
    columns.columns = {"id", "total`x"};
    GrantObject routine;
    routine.kind = GrantObject::Procedure;
    routine.database = "shop";
    routine.name = "close_day";
    GrantObject noDb;
    noDb.kind = GrantObject::Database;
    struct Case {
        std::string statement;
        const char* expected;
    };
    const Case cases[] = {
        {CreateUserStatement(app, "pw'1", "", plain), "CREATE USER 'app'@'%' IDENTIFIED BY 'pw\\'1'"},
        {CreateUserStatement(odd, "", "", plain), "CREATE USER 'o\\'b'@'h`1'"},
        {CreateUserStatement(app, "pw", "ed25519", plain),
         "CREATE USER 'app'@'%' IDENTIFIED VIA `ed25519` USING PASSWORD('pw')"},
        {CreateUserStatement(Account("", "%"), "pw", "", plain), ""},
        {AlterPasswordStatement(app, "new", plain), "ALTER USER 'app'@'%' IDENTIFIED BY 'new'"},
        {AlterPluginStatement(app, "unix_socket", "", plain), "ALTER USER 'app'@'%' IDENTIFIED VIA `unix_socket`"},
        {LockStatement(app, true, plain), "ALTER USER 'app'@'%' ACCOUNT LOCK"},
        {LockStatement(app, false, plain), "ALTER USER 'app'@'%' ACCOUNT UNLOCK"},
        {LimitsStatement(app, limits, plain),
         "ALTER USER 'app'@'%' WITH MAX_QUERIES_PER_HOUR 100 MAX_UPDATES_PER_HOUR 0 MAX_CONNECTIONS_PER_HOUR 5 "
         "MAX_USER_CONNECTIONS 3"},
        {LimitsStatement(app, negative, plain), ""},
        {RenameStatement(app, Account("app2", "localhost"), plain), "RENAME USER 'app'@'%' TO 'app2'@'localhost'"},
        {DropStatement(app, plain), "DROP USER 'app'@'%'"},
        {DropStatement(Role("reader"), plain), "DROP ROLE `reader`"},
        {CreateRoleStatement("read`er", plain), "CREATE ROLE `read``er`"},
        {GrantRoleStatement("reader", app, false, plain), "GRANT `reader` TO 'app'@'%'"},
        {GrantRoleStatement("reader", Role("writer"), true, plain), "REVOKE `reader` FROM `writer`"},
        {DefaultRoleStatement("reader", app, plain), "SET DEFAULT ROLE `reader` FOR 'app'@'%'"},
        {DefaultRoleStatement("", app, plain), "SET DEFAULT ROLE NONE FOR 'app'@'%'"},
        {GrantStatement({"Select", "Create routine"}, GrantObject(), app, false, true, plain),
         "GRANT SELECT, CREATE ROUTINE ON *.* TO 'app'@'%' WITH GRANT OPTION"},
        {GrantStatement({"Insert"}, onDb, app, true, true, plain), "REVOKE INSERT ON `shop`.* FROM 'app'@'%'"},
        {GrantStatement({"Select", "Update"}, columns, app, false, false, plain),
         "GRANT SELECT (`id`, `total``x`), UPDATE (`id`, `total``x`) ON TABLE `shop`.`orders` TO 'app'@'%'"},
        {GrantStatement({"Execute"}, routine, app, false, false, plain),
         "GRANT EXECUTE ON PROCEDURE `shop`.`close_day` TO 'app'@'%'"},
        {GrantStatement({"Read_only admin"}, GrantObject(), app, false, false, plain),
         "GRANT READ_ONLY ADMIN ON *.* TO 'app'@'%'"},
        // Nothing but the server's words goes in as a privilege.
        {GrantStatement({"SELECT ON *.* TO x; DROP"}, GrantObject(), app, false, false, plain), ""},
        {GrantStatement({}, GrantObject(), app, false, false, plain), ""},
        {GrantStatement({"Select"}, noDb, app, false, false, plain), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.statement, c.expected);
}

namespace {

class UsersViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ExecAdminSql("DROP USER IF EXISTS 'adm_t'@'127.0.0.1', 'adm_t2'@'127.0.0.1'; DROP ROLE IF EXISTS adm_role");
        frame = new wxFrame(nullptr, wxID_ANY, "users", wxDefaultPosition, wxSize(1100, 600));
        frame->Show();
        model = std::make_unique<Connection>(ConnectTestHandle());
        other = ConnectTestHandle();
        view = new UsersView(frame, *model, "shop");
        frame->SendSizeEvent();
        ASSERT_TRUE(WaitUntil([this] { return view->Loads() > 0; }));
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(50);
        model.reset();
        ExecAdminSql("DROP USER IF EXISTS 'adm_t'@'127.0.0.1', 'adm_t2'@'127.0.0.1'; DROP ROLE IF EXISTS adm_role");
        CloseHandle(other);
    }

    // Applies the statements listed, answering the question, and waits for
    // the list read after them.
    void Applied(const wxString& question)
    {
        const unsigned loads = view->Loads();
        wxTEST_DIALOG(view->Apply(), ExpectBox(question, "Apply", wxID_OK));
        ASSERT_TRUE(WaitUntil([&] { return view->Loads() > loads; }));
    }

    // SHOW GRANTS FOR, read on another session, one line after another.
    std::string Grants(const std::string& account)
    {
        BatchPtr batch(RunBatch(other, ("SHOW GRANTS FOR " + account).c_str()));
        std::string all;
        const ResultNode* node = batch->head;
        // A missing account: the server's error, or no grants at all.
        if (!node || node->kind != ResultRowSet || node->rows == 0)
            return "error";
        for (int r = 1; r <= node->rows; ++r)
            all += std::string(node->Cell(static_cast<std::size_t>(r))) + "\n";
        return all;
    }

    bool Listed(const AccountName& account) const
    {
        for (const AccountName& listed : view->Accounts())
            if (listed == account)
                return true;
        return false;
    }

    int RoleIndex(const std::string& role) const
    {
        int index = 0;
        for (const AccountName& account : view->Accounts())
            if (account.role) {
                if (account.user == role)
                    return index;
                ++index;
            }
        return -1;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<Connection> model;
    MYSQL* other = nullptr;
    UsersView* view = nullptr;
};

}  // namespace

TEST_F(UsersViewTest, AccountsAndRolesMadeGrantedRevokedAndDropped)
{
    EXPECT_TRUE(Listed(Account(TestServerParams().user, "127.0.0.1")));
    // The server's own list of privileges is offered.
    const std::vector<std::string>& privileges = view->Privileges();
    EXPECT_NE(std::find(privileges.begin(), privileges.end(), "Select"), privileges.end());
    EXPECT_NE(std::find(privileges.begin(), privileges.end(), "Create routine"), privileges.end());

    wxTEST_DIALOG(view->CreateUser(), ExpectTextEntry("Create User", "@%", "adm_t@127.0.0.1"),
                  ExpectTextEntry("Create User", "", "Typed-Secret-4711"));
    wxTEST_DIALOG(view->CreateRole(), ExpectTextEntry("Create Role", "", "adm_role"));
    ASSERT_EQ(view->PendingShown(), (std::vector<wxString>{"CREATE USER 'adm_t'@'127.0.0.1' IDENTIFIED BY '***'",
                                                           "CREATE ROLE `adm_role`"}));
    Applied("Send 2 statements to \"shop\", in this order?\n\nCREATE USER 'adm_t'@'127.0.0.1' IDENTIFIED BY '***'"
            "\nCREATE ROLE `adm_role`");
    EXPECT_EQ(view->Notice()->GetLabel(), "Sent 2 statements.");
    EXPECT_TRUE(view->PendingShown().empty());
    ASSERT_TRUE(Listed(Account("adm_t", "127.0.0.1")));
    ASSERT_TRUE(Listed(Role("adm_role")));

    // Privileges on a database and on columns, the role granted and made the default.
    ASSERT_TRUE(view->SelectAccount(Account("adm_t", "127.0.0.1")));
    wxTEST_DIALOG(view->Grant(false), ExpectGrant({"Select", "Insert"}, GrantObject::Database, "orrery_demo"));
    wxTEST_DIALOG(view->Grant(false),
                  ExpectGrant({"Update"}, GrantObject::Table, "orrery_demo", "customers", "name, id"));
    wxTEST_DIALOG(view->GrantRole(false), ExpectChoice(RoleIndex("adm_role")));
    wxTEST_DIALOG(view->SetDefaultRole(), ExpectChoice(RoleIndex("adm_role") + 1));
    wxTEST_DIALOG(view->SetLimits(), ExpectTextEntry("Limits", "0 0 0 0", "0 0 0 3"));
    view->SetLock(true);
    Applied("Send 6 statements to \"shop\", in this order?\n\n"
            "GRANT INSERT, SELECT ON `orrery_demo`.* TO 'adm_t'@'127.0.0.1'\n"
            "GRANT UPDATE (`name`, `id`) ON TABLE `orrery_demo`.`customers` TO 'adm_t'@'127.0.0.1'\n"
            "GRANT `adm_role` TO 'adm_t'@'127.0.0.1'\n"
            "SET DEFAULT ROLE `adm_role` FOR 'adm_t'@'127.0.0.1'\n"
            "ALTER USER 'adm_t'@'127.0.0.1' WITH MAX_QUERIES_PER_HOUR 0 MAX_UPDATES_PER_HOUR 0 "
            "MAX_CONNECTIONS_PER_HOUR 0 MAX_USER_CONNECTIONS 3\n"
            "ALTER USER 'adm_t'@'127.0.0.1' ACCOUNT LOCK");
    std::string grants = Grants("'adm_t'@'127.0.0.1'");
    EXPECT_NE(grants.find("GRANT SELECT, INSERT ON `orrery_demo`.* TO `adm_t`@`127.0.0.1`"), std::string::npos)
        << grants;
    EXPECT_NE(grants.find("GRANT UPDATE (`id`, `name`) ON `orrery_demo`.`customers` TO"), std::string::npos)
        << grants;
    EXPECT_NE(grants.find("GRANT `adm_role` TO `adm_t`@`127.0.0.1`"), std::string::npos) << grants;
    EXPECT_NE(grants.find("SET DEFAULT ROLE `adm_role` FOR"), std::string::npos) << grants;
    const std::string create = QueryValue(other, "SHOW CREATE USER 'adm_t'@'127.0.0.1'");
    EXPECT_NE(create.find("MAX_USER_CONNECTIONS 3"), std::string::npos) << create;
    EXPECT_NE(create.find("ACCOUNT LOCK"), std::string::npos) << create;
    // The page shows what the server says of the account, its hash masked.
    ASSERT_TRUE(WaitUntil([&] { return view->Details()->GetValue().Contains("GRANT `adm_role`"); }));
    EXPECT_TRUE(view->Details()->GetValue().Contains("ACCOUNT LOCK"));
    EXPECT_FALSE(view->Details()->GetValue().Contains("*5")) << view->Details()->GetValue();
    SaveScreenshot("users");

    // Revoked, renamed, and a refusal in the middle stops the rest.
    wxTEST_DIALOG(view->Grant(true), ExpectGrant({"Insert"}, GrantObject::Database, "orrery_demo"));
    wxTEST_DIALOG(view->Rename(), ExpectTextEntry("Rename", "adm_t@127.0.0.1", "adm_t2@127.0.0.1"));
    view->AddStatement("DROP USER 'adm_nobody'@'nowhere'");
    view->AddStatement(DropStatement(Role("adm_role"), plain));
    Applied("Send 4 statements to \"shop\", in this order?\n\n"
            "REVOKE INSERT ON `orrery_demo`.* FROM 'adm_t'@'127.0.0.1'\n"
            "RENAME USER 'adm_t'@'127.0.0.1' TO 'adm_t2'@'127.0.0.1'\n"
            "DROP USER 'adm_nobody'@'nowhere'\n"
            "DROP ROLE `adm_role`");
    EXPECT_TRUE(view->Notice()->GetLabel().StartsWith("Sent 2 of 4; the server refused DROP USER 'adm_nobody'@'nowhere': "))
        << view->Notice()->GetLabel();
    EXPECT_EQ(view->PendingShown(),
              (std::vector<wxString>{"DROP USER 'adm_nobody'@'nowhere'", "DROP ROLE `adm_role`"}));
    grants = Grants("'adm_t2'@'127.0.0.1'");
    EXPECT_NE(grants.find("GRANT SELECT ON `orrery_demo`.*"), std::string::npos) << grants;
    EXPECT_EQ(Grants("'adm_t'@'127.0.0.1'"), "error");
    EXPECT_TRUE(Listed(Account("adm_t2", "127.0.0.1")));
    EXPECT_FALSE(Listed(Account("adm_t", "127.0.0.1")));

    // Dropped, the account and the role.
    wxCommandEvent clear(wxEVT_BUTTON, ID_USERS_CLEAR);
    view->ProcessWindowEvent(clear);
    EXPECT_TRUE(view->PendingShown().empty());
    ASSERT_TRUE(view->SelectAccount(Account("adm_t2", "127.0.0.1")));
    view->Drop();
    ASSERT_TRUE(view->SelectAccount(Role("adm_role")));
    view->Drop();
    Applied("Send 2 statements to \"shop\", in this order?\n\nDROP USER 'adm_t2'@'127.0.0.1'\nDROP ROLE `adm_role`");
    EXPECT_EQ(view->Notice()->GetLabel(), "Sent 2 statements.");
    EXPECT_FALSE(Listed(Account("adm_t2", "127.0.0.1")));
    EXPECT_FALSE(Listed(Role("adm_role")));
    EXPECT_EQ(Grants("'adm_t2'@'127.0.0.1'"), "error");
}
