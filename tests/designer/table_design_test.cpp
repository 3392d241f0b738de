// The designer's reading of the server's tables and the one statement it
// writes, on the real server, over the table corpus.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/query_batch.h"
#include "designer/table_design.h"
#include "tests/designer/corpus.h"
#include "tests/support/test_server.h"

namespace {

class TableDesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadTypeCorpus(); }

    void SetUp() override
    {
        handle = ConnectTestHandle("type_corpus");
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        if (handle)
            mysql_close(handle);
    }

    TableDesign Read(const std::string& db, const std::string& table)
    {
        TableDesign design;
        std::string why;
        const std::string text = ShowCreateTable(handle, db, table);
        EXPECT_TRUE(ParseCreateTable(text, db, style, &design, &why)) << why << "\n" << text;
        return design;
    }

    MYSQL* handle = nullptr;
    LiteralStyle style;
};

TEST_F(TableDesignTest, CorpusOpensWithoutStatementAndEveryTableIsWrittenBackAsTheServerHasIt)
{
    const std::vector<std::string> tables = CorpusTables(handle);
    ASSERT_GE(tables.size(), 30u);
    ExecSql(handle, "DROP DATABASE IF EXISTS type_corpus_copy; CREATE DATABASE type_corpus_copy");
    // The copies' keys may name tables made later.
    ExecSql(handle, "SET foreign_key_checks = 0");
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const TableDesign design = Read("type_corpus", table);
        const DesignStatement unchanged = DesignChangeStatement(&design, design, OnlineOptions(), style);
        EXPECT_EQ(unchanged.sql, "");
        EXPECT_EQ(unchanged.why, "");

        // The design written as a new table gives the same table again.
        TableDesign copy = design;
        copy.database = "type_corpus_copy";
        const DesignStatement create = DesignChangeStatement(nullptr, copy, OnlineOptions(), style);
        ASSERT_EQ(create.why, "");
        ExecSql(handle, create.sql);
        const TableDesign reread = Read("type_corpus_copy", table);
        EXPECT_EQ(DesignText(reread, style), DesignText(copy, style)) << create.sql;
    }
    ExecSql(handle, "SET foreign_key_checks = 1; DROP DATABASE type_corpus_copy");
}

struct ChangeCase {
    const char* name;
    const char* table;
    std::function<void(TableDesign&)> change;
};

ColumnDesign& Column(TableDesign& design, const std::string& name)
{
    for (ColumnDesign& column : design.columns)
        if (column.name == name)
            return column;
    ADD_FAILURE() << "no column " << name;
    return design.columns.front();
}

IndexDesign& Index(TableDesign& design, const std::string& name)
{
    for (IndexDesign& index : design.indexes)
        if (index.name == name)
            return index;
    ADD_FAILURE() << "no index " << name;
    return design.indexes.front();
}

const std::vector<ChangeCase>& ChangeCases()
{
    static const std::vector<ChangeCase> cases = {
        {"AddColumnAtEnd", "int_types",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "k";
             column.type = "varchar(20)";
             column.nullable = false;
             column.defaultKind = DefaultKind::Literal;
             column.defaultValue = "it's a \\ back";
             d.columns.push_back(column);
         }},
        {"AddColumnFirst", "no_key_table",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "id";
             column.type = "bigint(20)";
             column.isUnsigned = true;
             column.nullable = false;
             column.autoIncrement = true;
             d.columns.insert(d.columns.begin(), column);
             IndexDesign key;
             key.name = "PRIMARY";
             key.kind = IndexKind::Primary;
             key.parts.push_back({"id", "", false});
             d.indexes.push_back(key);
         }},
        {"RenameRetypeAndMove", "char_types",
         [](TableDesign& d) {
             ColumnDesign column = Column(d, "c");
             column.name = "c2";
             column.type = "varchar(300)";
             column.comment = "moved, \"renamed\"";
             d.columns.erase(d.columns.begin() + 2);
             d.columns.insert(d.columns.begin(), column);
         }},
        {"DropColumnAndDefaults", "quoted_defaults",
         [](TableDesign& d) {
             d.columns.erase(d.columns.begin() + 1);
             Column(d, "a").defaultValue = "a''b";
             Column(d, "c").defaultKind = DefaultKind::None;
             Column(d, "g").nullable = true;
         }},
        {"TemporalDefaultAndOnUpdate", "temporal_types",
         [](TableDesign& d) {
             ColumnDesign& e = Column(d, "e");
             e.nullable = false;
             e.defaultKind = DefaultKind::Expression;
             e.defaultValue = "current_timestamp(6)";
             e.onUpdate = "current_timestamp(6)";
         }},
        {"EnumValuesWithQuotesAndCommas", "enum_set_types",
         [](TableDesign& d) { Column(d, "a").type = "enum('one','two','three','fo''ur','fi,ve')"; }},
        {"ReplaceIndexAForeignKeyNeeds", "child_table",
         [](TableDesign& d) { Index(d, "pa_pb").parts.push_back({"id", "", false}); }},
        {"IndexKindPrefixAndOrder", "composite_indexes",
         [](TableDesign& d) {
             IndexDesign& index = Index(d, "b_a");
             index.kind = IndexKind::Unique;
             index.parts = {{"d", "30", true}, {"b", "", false}};
             index.comment = "now unique";
             Index(d, "d_prefix").ignored = true;
         }},
        {"ForeignKeyChangedUnderNewName", "self_reference",
         [](TableDesign& d) {
             d.foreignKeys[0].name = "parent_fk2";
             d.foreignKeys[0].onDelete = "CASCADE";
             d.foreignKeys[0].onUpdate = "";
         }},
        {"ForeignKeyAcrossDatabasesAdded", "parent_table",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "owner_id";
             column.type = "int(10)";
             column.isUnsigned = true;
             d.columns.push_back(column);
             IndexDesign index;
             index.name = "owner_id";
             index.parts.push_back({"owner_id", "", false});
             d.indexes.push_back(index);
             ForeignKeyDesign key;
             key.name = "parent_owner";
             key.columns = {"owner_id"};
             key.refDatabase = "type_corpus_ref";
             key.refTable = "owner";
             key.refColumns = {"id"};
             key.onDelete = "SET NULL";
             d.foreignKeys.push_back(key);
         }},
        {"GeneratedAndInvisibleColumns", "generated_columns",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "twice";
             column.type = "int(11)";
             column.generated = "`a` * 2";
             column.stored = true;
             d.columns.push_back(column);
             Column(d, "b").invisible = true;
         }},
        {"TableOptions", "myisam_table",
         [](TableDesign& d) {
             d.options.engine = "InnoDB";
             d.options.comment = "now 'InnoDB'";
             d.options.autoIncrement = "500";
         }},
        {"DecimalPrecisionAndSign", "decimal_types",
         [](TableDesign& d) {
             Column(d, "b").type = "decimal(7,3)";
             Column(d, "d").isUnsigned = false;
             Column(d, "d").zerofill = false;
         }},
        {"PartitionedTableKeepsItsPartitions", "partitioned_table",
         [](TableDesign& d) {
             ColumnDesign column;
             column.name = "note";
             column.type = "varchar(20)";
             d.columns.push_back(column);
         }},
        {"RenameTable", "unicode_names", [](TableDesign& d) { d.name = "unicode_names_renamed"; }},
    };
    return cases;
}

class TableChangeTest : public TableDesignTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(TableChangeTest, OneStatementAfterWhichTheServerHasTheDesign)
{
    const ChangeCase& change = GetParam();
    const TableDesign before = Read("type_corpus", change.table);
    TableDesign after = before;
    change.change(after);
    const DesignStatement statement = DesignChangeStatement(&before, after, OnlineOptions(), style);
    ASSERT_EQ(statement.why, "");
    ASSERT_NE(statement.sql, "");
    ASSERT_EQ(statement.sql.rfind("ALTER TABLE ", 0), 0u) << statement.sql;
    ExecSql(handle, statement.sql);
    const TableDesign reread = Read("type_corpus", after.name);
    // The auto-increment counter is the server's after a change of engine.
    TableDesign expected = after;
    if (std::string(change.name) != "TableOptions")
        expected.options.autoIncrement = reread.options.autoIncrement;
    EXPECT_EQ(DesignText(reread, style), DesignText(expected, style)) << statement.sql;
    // Read back, the table needs no further statement.
    EXPECT_EQ(DesignChangeStatement(&reread, reread, OnlineOptions(), style).sql, "");
}

INSTANTIATE_TEST_SUITE_P(Corpus, TableChangeTest, ::testing::ValuesIn(ChangeCases()),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(TableDesignTest, AFailingAlterLeavesTheTableAsItWas)
{
    ExecSql(handle, "CREATE TABLE failing (a INT, b INT); INSERT INTO failing VALUES (1, 1), (1, 2)");
    const std::string was = ShowCreateTable(handle, "type_corpus", "failing");
    const TableDesign before = Read("type_corpus", "failing");
    TableDesign after = before;
    ColumnDesign column;
    column.name = "c";
    column.type = "int(11)";
    after.columns.push_back(column);
    IndexDesign unique;
    unique.name = "a_unique";
    unique.kind = IndexKind::Unique;
    unique.parts.push_back({"a", "", false});
    after.indexes.push_back(unique);
    const DesignStatement statement = DesignChangeStatement(&before, after, OnlineOptions(), style);
    BatchPtr batch(RunBatch(handle, statement.sql.c_str()));
    ASSERT_EQ(batch->head->kind, ResultError);
    EXPECT_EQ(batch->head->errorNo, 1062);  // duplicate entry
    EXPECT_EQ(ShowCreateTable(handle, "type_corpus", "failing"), was);
    ExecSql(handle, "DROP TABLE failing");
}

TEST_F(TableDesignTest, AForeignKeyChangedUnderItsOwnNameGivesNoStatement)
{
    const TableDesign before = Read("type_corpus", "child_table");
    TableDesign after = before;
    after.foreignKeys[0].onDelete = "CASCADE";
    const DesignStatement statement = DesignChangeStatement(&before, after, OnlineOptions(), style);
    EXPECT_EQ(statement.sql, "");
    EXPECT_NE(statement.why.find(after.foreignKeys[0].name), std::string::npos) << statement.why;
}

TEST(IndexPartsText, ReadsBackWhatItShows)
{
    const LiteralStyle style;
    struct Case {
        const char* text;
        bool ok;
        const char* shown;
    };
    const Case cases[] = {
        {"a", true, "a"},
        {"a, b(20) DESC", true, "a, b(20) DESC"},
        {"`odd ``name`` col`(5) asc,c", true, "`odd ``name`` col`(5), c"},
        {"", false, ""},
        {"a b", false, ""},
        {"a,,b", false, ""},
        {"a(", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<IndexPart> parts;
        EXPECT_EQ(ParseIndexParts(c.text, style, &parts), c.ok);
        if (c.ok)
            EXPECT_EQ(IndexPartsText(parts), c.shown);
    }
}

}  // namespace
