// Routines, views, triggers and events replaced in one step on the real
// server: the definition run again as the editor gets it changes nothing, a
// body the server refuses keeps the old one, and the templates run.
#include <string>

#include <gtest/gtest.h>
#include <mysql.h>

#include "db/query_batch.h"
#include "designer/object_definitions.h"
#include "tests/support/test_server.h"

namespace {

struct ObjectCase {
    const char* name;
    ObjectKind kind;
    const char* object;
    const char* create;
    const char* oldPart;  // a piece of the body, replaced by...
    const char* broken;   // ...a piece the server's parser refuses
};

std::string Definition(MYSQL* handle, ObjectKind kind, const std::string& name)
{
    const LiteralStyle style;
    BatchPtr batch(RunBatch(handle, ShowCreateStatement(kind, "designer_objects", name, style).c_str()));
    const ResultNode* node = batch->head;
    if (!node || node->kind != ResultRowSet || node->rows < 1) {
        ADD_FAILURE() << "no definition of " << name << ": " << (node && node->text ? *node->text : "");
        return std::string();
    }
    const char* cell = node->Cell(static_cast<std::size_t>(node->cols + DefinitionColumn(kind)));
    return cell ? cell : "";
}

// The first error of a text, "" when it all ran.
std::string RunText(MYSQL* handle, const std::string& sql)
{
    BatchPtr batch(RunBatch(handle, sql.c_str()));
    for (const ResultNode* node = batch->head; node; node = node->next)
        if (node->kind == ResultError)
            return node->text.value_or("error");
    NodePtr late(MakeStatusNode(handle, nullptr));
    return late->kind == ResultError ? late->text.value_or("error") : std::string();
}

class ObjectDefinitionTest : public ::testing::TestWithParam<ObjectCase> {
protected:
    void SetUp() override
    {
        ExecAdminSql("DROP DATABASE IF EXISTS designer_objects; CREATE DATABASE designer_objects;"
                     " CREATE TABLE designer_objects.items (id INT PRIMARY KEY, n INT)");
        handle = ConnectTestHandle("designer_objects");
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        mysql_close(handle);
        ExecAdminSql("DROP DATABASE IF EXISTS designer_objects");
    }
    MYSQL* handle = nullptr;
};

TEST_P(ObjectDefinitionTest, ReplacedInOneStepKeepingDefinerAndSecurity)
{
    const ObjectCase& c = GetParam();
    const LiteralStyle style;
    ExecSql(handle, c.create);
    const std::string was = Definition(handle, c.kind, c.object);
    const std::string edited = ReplacingDefinition(c.kind, "designer_objects", was, style);
    ASSERT_NE(edited, "") << was;
    EXPECT_EQ(edited.rfind("USE `designer_objects`;\n", 0), 0u) << edited;

    // Run as it is, the definition replaces the object with itself.
    EXPECT_EQ(RunText(handle, edited), "") << edited;
    EXPECT_EQ(Definition(handle, c.kind, c.object), was);

    // A body the server refuses leaves the old definition in place.
    std::string broken = edited;
    const std::size_t at = broken.find(c.oldPart);
    ASSERT_NE(at, std::string::npos) << broken;
    broken.replace(at, std::string(c.oldPart).size(), c.broken);
    EXPECT_NE(RunText(handle, broken), "") << broken;
    EXPECT_EQ(Definition(handle, c.kind, c.object), was);

    // A changed body replaces it; the definer and SQL SECURITY stay.
    std::string changed = edited;
    changed.replace(changed.find(c.oldPart), std::string(c.oldPart).size(), std::string(c.oldPart) + " ");
    EXPECT_EQ(RunText(handle, changed), "") << changed;
    const std::string now = Definition(handle, c.kind, c.object);
    const std::size_t definer = was.find("DEFINER=");
    ASSERT_NE(definer, std::string::npos);
    EXPECT_NE(now.find(was.substr(definer, was.find(' ', definer) - definer)), std::string::npos) << now;
    if (was.find("SQL SECURITY INVOKER") != std::string::npos)
        EXPECT_NE(now.find("SQL SECURITY INVOKER"), std::string::npos) << now;
}

TEST_P(ObjectDefinitionTest, TheNewTemplateRuns)
{
    const ObjectCase& c = GetParam();
    const std::string text = NewObjectTemplate(c.kind, "designer_objects", "items", LiteralStyle());
    EXPECT_EQ(RunText(handle, text), "") << text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ObjectDefinitionTest,
    ::testing::Values(
        ObjectCase{"Procedure", ObjectKind::Procedure, "count_items",
                   "CREATE PROCEDURE count_items(IN least INT) SQL SECURITY INVOKER COMMENT 'kept'\n"
                   "BEGIN\n  SELECT COUNT(*) FROM items WHERE n >= least;\nEND",
                   "SELECT COUNT(*)", "SELEKT COUNT(*)"},
        ObjectCase{"Function", ObjectKind::Function, "twice",
                   "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC SQL SECURITY INVOKER RETURN x * 2",
                   "RETURN x * 2", "RETURN x * * 2"},
        ObjectCase{"View", ObjectKind::View, "big_items",
                   "CREATE SQL SECURITY INVOKER VIEW big_items AS SELECT id, n FROM items WHERE n > 10", "where",
                   "wher"},
        ObjectCase{"Trigger", ObjectKind::Trigger, "items_check",
                   "CREATE TRIGGER items_check BEFORE INSERT ON items FOR EACH ROW SET NEW.n = NEW.n + 1",
                   "SET NEW.n", "SET NEW.n ="},
        ObjectCase{"Event", ObjectKind::Event, "nightly",
                   "CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM items WHERE n < 0",
                   "DELETE FROM", "DELETE FRUM"}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return info.param.name; });

}  // namespace
