#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/edit_apply.h"
#include "db/query_batch.h"
#include "db/table_facts.h"
#include "tests/support/test_server.h"

namespace {

// A result as a grid holds it: the columns' facts and the rows' values.
struct Loaded {
    ColumnFactsList fields;
    std::vector<std::vector<CellValue>> rows;
};

class LoadReceiver : public BatchReceiver {
public:
    explicit LoadReceiver(Loaded& loaded) : loaded(loaded) {}
    void RowSetColumns(ColumnFactsList fields, LiteralStyle) override { loaded.fields = std::move(fields); }
    void RowSetBegins(std::vector<std::string>) override {}
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        for (int r = 0; r < chunk->Rows(); ++r) {
            std::vector<CellValue> row;
            for (int c = 0; c < chunk->Cols(); ++c) {
                const CellBytes cell = chunk->Cell(r, c);
                row.push_back(cell.IsNull() ? CellValue::Null() : CellValue::Of(std::string(cell.data, cell.size)));
            }
            loaded.rows.push_back(std::move(row));
        }
    }
    void RowSetEnds(long long) override {}
    void Status(ResultNode* node) override
    {
        if (node->kind == ResultError)
            ADD_FAILURE() << "load failed: " << node->text.value_or("");
        FreeNode(node);
    }

private:
    Loaded& loaded;
};

class EditApplyTest : public testing::Test {
protected:
    void SetUp() override
    {
        db = TestServerParams().db;
        handle = ConnectTestHandle(db);
        other = ConnectTestHandle(db);
        ASSERT_NE(handle, nullptr);
        ASSERT_NE(other, nullptr);
        bool inTransaction = false;
        // Quoting depends on the session's settings, so the style is read from handle, where the
        // built statements will run.
        ASSERT_TRUE(ReadLiteralStyle(handle, &style, &inTransaction));
    }
    void TearDown() override
    {
        // A transaction left open on handle that has touched a table would make this drop wait, so
        // a test that opens one must end it first.
        for (const std::string& table : made)
            ExecSql(other, "drop table if exists " + table);
        CloseHandle(handle);
        CloseHandle(other);
    }

    // A fresh table of this test, made on the other session.
    void Make(const std::string& name, const std::string& definition, const std::string& rows = "")
    {
        made.push_back(QuoteIdentifierBytes(name));
        ExecSql(other, "drop table if exists " + QuoteIdentifierBytes(name));
        ExecSql(other, "create table " + QuoteIdentifierBytes(name) + " " + definition);
        if (!rows.empty())
            ExecSql(other, "insert into " + QuoteIdentifierBytes(name) + " values " + rows);
    }

    // Loads on the session that will apply the edits, so the values include its own uncommitted
    // changes and come in its character set.
    Loaded Load(const std::string& sql)
    {
        Loaded loaded;
        LoadReceiver receiver(loaded);
        StreamBatch(handle, sql, receiver);
        return loaded;
    }

    EditEligibility Decide(const Loaded& loaded)
    {
        std::string baseDb;
        std::string table;
        TableFacts facts;
        // When the columns do not come from a single table, the facts stay empty and
        // DecideEditability gives the reason from the fields alone.
        if (SingleBaseTable(loaded.fields, &baseDb, &table))
            facts = ReadTableFacts(handle, baseDb, table, style);
        return DecideEditability(loaded.fields, facts);
    }

    // Builds the change of one loaded row. The row's loaded values, not the new ones, go into both
    // the UPDATE and the statement that asks whether the row still exists. The changes pair a
    // column's index in the result with its new value.
    EditStatement Update(const EditEligibility& e, const Loaded& loaded, int row, const ColumnValues& changes)
    {
        const auto& original = loaded.rows[static_cast<std::size_t>(row)];
        return EditStatement{EditKind::Update, UpdateStatement(e.target, original, changes, style),
                             RowExistsStatement(e.target, original, style), row};
    }
    EditStatement Delete(const EditEligibility& e, const Loaded& loaded, int row)
    {
        const auto& original = loaded.rows[static_cast<std::size_t>(row)];
        return EditStatement{EditKind::Delete, DeleteStatement(e.target, original, style),
                             RowExistsStatement(e.target, original, style), row};
    }
    // A new row has no earlier values to look for, so there is no existence statement and the row
    // number is -1.
    EditStatement Insert(const EditEligibility& e, const ColumnValues& values)
    {
        return EditStatement{EditKind::Insert, InsertStatement(e.target, values, style), std::string(), -1};
    }

    // The table's rows as the other session sees them, "a|b;..." in order.
    std::string Rows(const std::string& select)
    {
        // Reads the table of the latest Make, whatever columns are named. concat_ws leaves out
        // NULL arguments together with their separator, so a NULL column shortens the row's text
        // unless the caller wraps it in ifnull.
        return QueryValue(other, "select group_concat(concat_ws('|', " + select + ") order by 1 separator ';') from " +
                                     made.back());
    }

    std::string db;
    MYSQL* handle = nullptr;
    MYSQL* other = nullptr;
    LiteralStyle style;
    std::vector<std::string> made;
};

TEST_F(EditApplyTest, CompositePrimaryKeyUpdatesDeletesAndInsertsExactlyTheRowsMeant)
{
    Make("edit_composite", "(a int, b varchar(10), v varchar(10), primary key (a, b))",
         "(1, 'x', 'p'), (1, 'y', 'p'), (2, 'x', 'p')");
    const Loaded loaded = Load("select * from edit_composite order by a, b");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    // The key is given as column positions in the result, here a and b.
    EXPECT_EQ(e.target.key, (std::vector<int>{0, 1}));

    // The key changes too: the row is found by its old key.
    const ApplyOutcome outcome = ApplyEdits(
        handle,
        {Update(e, loaded, 1, {{1, CellValue::Of("z")}, {2, CellValue::Of("new")}}), Delete(e, loaded, 2),
         Insert(e, {{0, CellValue::Of("3")}, {1, CellValue::Of("w")}})},
        style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    EXPECT_FALSE(outcome.userTransaction);
    EXPECT_EQ(outcome.sent.front(), "START TRANSACTION");
    EXPECT_EQ(outcome.sent.back(), "COMMIT");
    // Row 1, loaded as (1, y), became (1, z) with the new text, row 2 is gone, and the inserted
    // row has NULL in v because no value was given for it.
    EXPECT_EQ(Rows("a, b, ifnull(v, 'NULL')"), "1|x|p;1|z|new;3|w|NULL");
}

TEST_F(EditApplyTest, NotNullUniqueKeyStandsInForAMissingPrimaryKey)
{
    Make("edit_unique", "(n int null unique, u int not null, v varchar(10), unique key (u))",
         "(null, 1, 'same'), (null, 2, 'same')");
    const Loaded loaded = Load("select * from edit_unique order by u");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    // Column n is unique too, but it may be NULL, and both rows hold NULL there, so it cannot tell
    // them apart. The key is therefore u, at position 1.
    EXPECT_EQ(e.target.key, std::vector<int>{1});
    // Row 1 is set to the value it holds: it matches one row and changes none.
    const ApplyOutcome outcome = ApplyEdits(
        handle, {Update(e, loaded, 0, {{2, CellValue::Of("same")}}), Update(e, loaded, 1, {{2, CellValue::Of("other")}})},
        style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    EXPECT_EQ(Rows("u, v"), "1|same;2|other");
}

struct ReadOnlyCase {
    const char* title;
    const char* sql;
    const char* reason;
};

TEST_F(EditApplyTest, ResultsWithoutAKeyOfOneTableAreReadOnlyWithTheReason)
{
    Make("edit_nokey", "(a int, v varchar(10))", "(1, 'dup'), (1, 'dup'), (2, 'x')");
    Make("edit_nullunique", "(a int null unique, v varchar(10))", "(1, 'x')");
    Make("edit_keyed", "(id int primary key, v varchar(10))", "(1, 'x')");
    ExecSql(other, "create or replace view edit_view as select * from edit_keyed");
    const char* const catalogue = "Read-only: the result comes from the server's catalogue";
    const ReadOnlyCase cases[] = {
        {"no key, duplicate rows", "select * from edit_nokey", "Read-only: table `edit_nokey` has no primary key and "
                                                               "no unique key of NOT NULL columns"},
        {"unique key of a nullable column", "select * from edit_nullunique",
         "Read-only: table `edit_nullunique` has no primary key and no unique key of NOT NULL columns"},
        {"key column not selected", "select v from edit_keyed", "Read-only: the result has no primary key of table "
                                                               "`edit_keyed`"},
        {"join", "select k.id, n.v from edit_keyed k join edit_nokey n on n.a = k.id",
         "Read-only: the result's columns come from more than one table"},
        {"no table", "select 1 as one", "Read-only: the result's columns come from no table"},
        {"view", "select * from edit_view", "Read-only: `edit_view` is a view"},
        {"SHOW DATABASES", "show databases", catalogue},
        {"SHOW TABLES", "show tables", catalogue},
        {"SHOW PROCESSLIST", "show processlist", "Read-only: the result's columns come from no table"},
        {"SHOW VARIABLES", "show variables like 'version'", catalogue},
        {"SHOW COLUMNS", "show columns from edit_keyed", catalogue},
        {"SHOW CREATE TABLE", "show create table edit_keyed", "Read-only: the result's columns come from no table"},
        {"a catalogue view", "select schema_name from information_schema.schemata", catalogue},
        {"a catalogue table in any case", "select * from INFORMATION_SCHEMA.COLLATIONS", catalogue},
        {"performance_schema", "select * from performance_schema.setup_consumers", catalogue},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.title);
        const EditEligibility e = Decide(Load(c.sql));
        EXPECT_FALSE(e.editable);
        EXPECT_EQ(e.reason, c.reason);
    }
    // Other tests list the demo database's views.
    ExecSql(other, "drop view edit_view");
    // An expression beside the key is shown, never written.
    const EditEligibility e = Decide(Load("select id, v, concat(v, '!') as loud from edit_keyed"));
    EXPECT_TRUE(e.editable) << e.reason;
    EXPECT_EQ(e.writable, (std::vector<bool>{true, true, false}));
}

TEST_F(EditApplyTest, HostileNamesAndValuesAreQuotedAndEscaped)
{
    const std::string oddDb = TestServerParams().oddDb;
    const std::string table = "t`'\"; drop table x; --";
    MYSQL* odd = ConnectTestHandle(oddDb);
    ASSERT_NE(odd, nullptr);
    const std::string qualified = QuoteIdentifierBytes(oddDb) + "." + QuoteIdentifierBytes(table);
    ExecSql(odd, "drop table if exists " + qualified);
    ExecSql(odd, "create table " + qualified + " (`i``d` int primary key, `select` varchar(40), `a'b\\` text)");
    ExecSql(odd, "insert into " + qualified + " values (1, 'x', 'y')");
    const Loaded loaded = Load("select * from " + qualified);
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    const std::string hostile = "'); drop table t; -- \\' \" `";
    const ApplyOutcome outcome =
        ApplyEdits(handle,
                   {Update(e, loaded, 0, {{1, CellValue::Of(hostile)}, {2, CellValue::Of("\\")}}),
                    Insert(e, {{0, CellValue::Of("2")}, {1, CellValue::Of(hostile)}})},
                   style);
    EXPECT_TRUE(outcome.applied) << outcome.reason;
    EXPECT_EQ(QueryValue(odd, "select count(*) from " + qualified + " where `select` = " + StringLiteral(hostile, style)),
              "2");
    EXPECT_EQ(QueryValue(odd, "select `a'b\\` from " + qualified + " where `i``d` = 1"), "\\");
    ExecSql(odd, "drop table " + qualified);
    CloseHandle(odd);
}

TEST_F(EditApplyTest, NullAndEmptyTextStayApartBothWays)
{
    Make("edit_null", "(id int primary key, v varchar(10))", "(1, null), (2, '')");
    const Loaded loaded = Load("select * from edit_null order by id");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    // Each row is found by the value it showed: NULL by <=> NULL, '' by ''.
    const ApplyOutcome outcome = ApplyEdits(
        handle, {Update(e, loaded, 0, {{1, CellValue::Of("")}}), Update(e, loaded, 1, {{1, CellValue::Null()}})},
        style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    // Row 1 went from NULL to empty text, giving 0 and 1. Row 2 went from empty text to NULL: v is
    // null gives 1, and v = '' gives NULL, which concat_ws leaves out, so only 2|1 remains.
    EXPECT_EQ(Rows("id, v is null, v = ''"), "1|0|1;2|1");
}

TEST_F(EditApplyTest, BinaryValuesGoAsHexadecimalByteForByte)
{
    // The stored bytes include a zero, a single quote (27), a backslash (5C), a double quote (22)
    // and FF, so the row can be found again only if its old value is written byte for byte as
    // well.
    Make("edit_binary", "(id int primary key, b varbinary(20), bl blob)", "(1, 0x00275C22FF, null)");
    const Loaded loaded = Load("select * from edit_binary");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    EXPECT_TRUE(e.target.columns[1].binary);
    EXPECT_TRUE(e.target.columns[2].binary);
    // The length of 4 is needed because a string made from the literal alone would end at the zero
    // byte. Empty text in the blob column must replace NULL with a value of length 0.
    const ApplyOutcome outcome = ApplyEdits(
        handle, {Update(e, loaded, 0, {{1, CellValue::Of(std::string("\xFF\x00'\\", 4))}, {2, CellValue::Of("")}})},
        style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    EXPECT_EQ(Rows("hex(b), bl is null, length(bl)"), "FF00275C|0|0");
}

TEST_F(EditApplyTest, OnUpdateColumnsTriggersAndUnchangedValuesAreNoConflict)
{
    Make("edit_stamped",
         "(id int primary key, v int, f float, ts timestamp(6) not null default current_timestamp(6) on update "
         "current_timestamp(6), n int not null default 0)",
         "(1, 10, 1.1, '2001-01-01', 0), (2, 20, 2.2, '2001-01-01', 0)");
    // With this trigger and the ON UPDATE column, an edit also changes columns that it does not
    // name. Such side effects must not be taken for another session's change.
    ExecSql(other, "create trigger edit_stamped_bump before update on edit_stamped for each row "
                   "set new.n = old.n + 1");
    const Loaded loaded = Load("select * from edit_stamped order by id");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;
    // Row 2 gets the value it had (the trigger still changes it);
    // the FLOAT column's shown 1.1 is not the stored value, and still finds the row.
    const ApplyOutcome outcome = ApplyEdits(handle,
                                            {Update(e, loaded, 0, {{1, CellValue::Of("11")}, {2, CellValue::Of("1.5")}}),
                                             Update(e, loaded, 1, {{1, CellValue::Of("20")}})},
                                            style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    // In both rows n went from 0 to 1 and ts moved past its starting date, also in row 2, where v
    // was set to the 20 it already had.
    EXPECT_EQ(Rows("id, v, f, n, ts > '2001-01-01'"), "1|11|1.5|1|1;2|20|2.2|1|1");
    // Loaded again because the first load still holds the n and ts from before the Apply, which
    // the rows no longer have.
    const Loaded reread = Load("select * from edit_stamped order by id");
    EXPECT_TRUE(ApplyEdits(handle, {Delete(e, reread, 1)}, style).applied);
}

TEST_F(EditApplyTest, RowsChangedOrDeletedMeanwhileRollEverythingBackWithTheReason)
{
    Make("edit_race", "(id int primary key, v varchar(10))", "(1, 'a'), (2, 'b'), (3, 'c')");
    const Loaded loaded = Load("select * from edit_race order by id");
    const EditEligibility e = Decide(loaded);
    ASSERT_TRUE(e.editable) << e.reason;

    // Committed at once, since other has no transaction open. Row 2 now differs from what was
    // loaded, though its key is the same.
    ExecSql(other, "update edit_race set v = 'theirs' where id = 2");
    ApplyOutcome outcome =
        ApplyEdits(handle, {Update(e, loaded, 0, {{1, CellValue::Of("mine")}}), Update(e, loaded, 1, {{1, CellValue::Of("mine")}})},
                   style);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.reason, reasonChanged);
    EXPECT_EQ(outcome.sent.back(), "ROLLBACK");
    // The first edit had matched its row, and its text is back to a, so the rollback covers the
    // edits before the failing one too.
    EXPECT_EQ(Rows("id, v"), "1|a;2|theirs;3|c");

    ExecSql(other, "delete from edit_race where id = 3");
    outcome = ApplyEdits(handle, {Update(e, loaded, 0, {{1, CellValue::Of("mine")}}), Delete(e, loaded, 2)}, style);
    EXPECT_FALSE(outcome.applied);
    // The failed number is the edit's place in the list, not its row: the Delete stands at 1
    // although it is for loaded row 2.
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.reason, reasonGone);
    EXPECT_EQ(Rows("id, v"), "1|a;2|theirs");
}

TEST_F(EditApplyTest, DuplicateKeyRollsBackWithTheServersMessage)
{
    Make("edit_dup", "(id int primary key, v varchar(10))", "(1, 'a'), (2, 'b')");
    const Loaded loaded = Load("select * from edit_dup order by id");
    const EditEligibility e = Decide(loaded);
    const ApplyOutcome outcome = ApplyEdits(
        handle, {Update(e, loaded, 0, {{1, CellValue::Of("changed")}}), Insert(e, {{0, CellValue::Of("2")}})}, style);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.failed, 1);
    // 1062 is the server's duplicate key error. The insert repeats id 2 after the update of row 1
    // has already run, so there is something to undo.
    EXPECT_EQ(outcome.errorNo, 1062);
    EXPECT_NE(outcome.reason.find("Duplicate entry '2'"), std::string::npos) << outcome.reason;
    EXPECT_EQ(Rows("id, v"), "1|a;2|b");
}

TEST_F(EditApplyTest, KilledConnectionLeavesNothingHalfApplied)
{
    Make("edit_killed", "(id int primary key, v varchar(10))", "(1, 'a'), (2, 'b')");
    const Loaded loaded = Load("select * from edit_killed order by id");
    const EditEligibility e = Decide(loaded);
    // Read now, because handle is busy in the other thread once the Apply starts, and one
    // connection cannot be used by two threads at once.
    const std::string applyId = QueryValue(handle, "select connection_id()");
    // Row 2 is locked by the other session: the Apply's second statement waits there.
    ExecSql(other, "start transaction");
    ExecSql(other, "select * from edit_killed where id = 2 for update");
    ApplyOutcome outcome;
    // ApplyEdits blocks on the locked row, so it needs a thread of its own. Its outcome is read
    // only after the join.
    std::thread apply([&] {
        outcome = ApplyEdits(handle,
                             {Update(e, loaded, 0, {{1, CellValue::Of("x")}}), Update(e, loaded, 1, {{1, CellValue::Of("y")}})},
                             style);
    });
    MYSQL* admin = ConnectTestHandle();
    // Waits until the server lists the second UPDATE as running, which means that the first one is
    // done. There are at most 1000 tries with 10 ms between them, about ten seconds. The doubled
    // quotes in the pattern stand for single ones, so it looks for `id` <=> '2'.
    for (int i = 0; i < 1000; ++i) {
        if (QueryValue(admin, "select count(*) from information_schema.processlist where id = " + applyId +
                                  " and info like 'UPDATE%`id` <=> ''2''%'") == "1")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ExecSql(admin, "kill connection " + applyId);
    // The join comes before the rollback on other. Releasing the row lock earlier could let the
    // waiting UPDATE go through.
    apply.join();
    ExecSql(other, "rollback");
    EXPECT_FALSE(outcome.applied);
    EXPECT_TRUE(outcome.connectionLost) << outcome.reason;
    EXPECT_EQ(outcome.failed, 1);
    // The first UPDATE went with the killed session's transaction.
    EXPECT_EQ(Rows("id, v"), "1|a;2|b");
    CloseHandle(admin);
}

// With a transaction already open, ApplyEdits may neither commit nor roll back the whole of it. It
// works inside a savepoint, which is released on success and rolled back to on failure, and the
// user decides about the rest.
TEST_F(EditApplyTest, TransactionTheUserOpenedStaysOpenAndUncommitted)
{
    Make("edit_usertx", "(id int primary key, v varchar(10))", "(1, 'a'), (2, 'b')");
    const Loaded loaded = Load("select * from edit_usertx order by id");
    const EditEligibility e = Decide(loaded);
    ExecSql(handle, "start transaction");
    ExecSql(handle, "update edit_usertx set v = 'user' where id = 2");
    ApplyOutcome outcome = ApplyEdits(handle, {Update(e, loaded, 0, {{1, CellValue::Of("mine")}})}, style);
    ASSERT_TRUE(outcome.applied) << outcome.reason;
    EXPECT_TRUE(outcome.userTransaction);
    EXPECT_EQ(outcome.sent.back(), "RELEASE SAVEPOINT orrery_apply");
    EXPECT_EQ(QueryValue(handle, "select @@in_transaction"), "1");
    // The other session still sees the old values of both rows, the user's own and the applied
    // one.
    EXPECT_EQ(Rows("id, v"), "1|a;2|b");  // nothing committed

    // A failure undoes only the Apply's own statements: the user's update stays.
    const Loaded mine = Load("select * from edit_usertx order by id");
    outcome = ApplyEdits(handle, {Update(e, mine, 0, {{1, CellValue::Of("again")}}), Insert(e, {{0, CellValue::Of("2")}})},
                         style);
    EXPECT_FALSE(outcome.applied);
    EXPECT_EQ(outcome.sent.back(), "ROLLBACK TO SAVEPOINT orrery_apply");
    // Read on handle, inside the transaction: again is undone, while mine from the first Apply and
    // the user's own update are still there.
    EXPECT_EQ(QueryValue(handle, "select group_concat(v order by id) from edit_usertx"), "mine,user");
    // Makes both changes visible to other, and ends the transaction so that TearDown can drop the
    // table without waiting for it.
    ExecSql(handle, "commit");
    EXPECT_EQ(Rows("id, v"), "1|mine;2|user");
}

struct CharsetCase {
    const char* title;
    const char* setup;
};

// Values are escaped by the client, so the escaping must agree with how the server splits the text
// into characters. In GBK the byte 5C may be the second half of a character and must not be
// doubled there, and under NO_BACKSLASH_ESCAPES a doubled backslash would be stored as two.
TEST_F(EditApplyTest, ValuesRoundTripInEveryWayTheConnectionReadsLiterals)
{
    Make("edit_charset", "(id int primary key, v varchar(20) character set gbk)", "(1, 'a')");
    const CharsetCase cases[] = {
        {"gbk: a character whose second byte is a backslash", "set names gbk"},
        {"NO_BACKSLASH_ESCAPES", "set names gbk, sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"},
    };
    // 0x81 0x5C is one GBK character; then a quote and a backslash of their own.
    const std::string value = "\x81\x5C'\\\x81\x5C";
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(c.title);
        // The settings stay on handle from one case to the next, so the second case adds its SQL
        // mode to the session of the first.
        ExecSql(handle, c.setup);
        bool inTransaction = false;
        // Replaces the fixture's style, which Update uses when it builds the statements below.
        ASSERT_TRUE(ReadLiteralStyle(handle, &style, &inTransaction));
        const Loaded loaded = Load("select * from edit_charset");
        const EditEligibility e = Decide(loaded);
        ASSERT_TRUE(e.editable) << e.reason;
        const ApplyOutcome outcome = ApplyEdits(handle, {Update(e, loaded, 0, {{1, CellValue::Of(value)}})}, style);
        ASSERT_TRUE(outcome.applied) << outcome.reason;
        // The bytes are 815C for the first character, 27 for the quote, 5C for the lone backslash
        // and 815C again, with nothing added or lost.
        EXPECT_EQ(QueryValue(handle, "select hex(v) from edit_charset"), "815C275C815C");
        // A second Apply finds the row by that value.
        const Loaded again = Load("select * from edit_charset");
        // Also puts the value a back, so that the next case starts from the same row and really
        // changes it.
        EXPECT_TRUE(ApplyEdits(handle, {Update(e, again, 0, {{1, CellValue::Of("a")}})}, style).applied);
    }
    // Statements built for another way of reading literals are not sent.
    const Loaded loaded = Load("select * from edit_charset");
    const EditEligibility e = Decide(loaded);
    // The statement must be built with the GBK style but applied under another character set, so
    // the change comes after Decide and before ApplyEdits.
    ExecSql(handle, "set names utf8mb4");
    const ApplyOutcome outcome = ApplyEdits(handle, {Update(e, loaded, 0, {{1, CellValue::Of("b")}})}, style);
    EXPECT_TRUE(outcome.styleChanged);
    // The check comes before the transaction is opened: not even START TRANSACTION is listed as
    // sent.
    EXPECT_TRUE(outcome.sent.empty());
}

}  // namespace
