/*
 * Turns the JSON text of a query plan into a tree of PlanNode and words that tree for boxes, hover
 * texts and counts. ParsePlan builds the tree first: ReadNode and ReadMembers call each other down
 * the JSON, so a node's figures are taken once its fields and children are complete. It then picks
 * one measure for the whole plan, lets SetWeights store and add up the weights, and lets SetShares
 * divide each by that total, in this order. The functions that make texts and counts only read the
 * finished tree.
 */
#include "results/plan_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// The members that stand for a table access or an operation in the plans of
// MariaDB and MySQL. Any other member holding objects is kept as an unknown node.
const std::set<std::string> knownKinds = {
    "query_block",       "table",
    "union_result",      "filesort",
    "read_sorted_file",  "materialized",
    "temporary_table",   "duplicates_removal",
    "block-nl-join",     "expression_cache",
    "ordering_operation", "grouping_operation",
    "window_functions_computation", "windowing",
    "rowid_filter",      "range-checked-for-each-record",
    "query_specifications", "subqueries",
    "attached_subqueries", "having_subqueries",
    "select_list_subqueries", "order_by_subqueries",
    "group_by_subqueries", "optimized_away_subqueries",
    "materialized_from_subquery", "buffer_result",
    "sort_result",       "duplicate_removal",
    "message",
};

// Whole numbers below 1e15 print without decimals; the rest get four significant digits, so
// 12.3456 gives "12.35" and 12345.6 gives "1.235e+04".
std::string NumberText(double value)
{
    char text[64];
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string ScalarText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (value.is_null())
        return "null";
    // Integers are written by the JSON library and not passed through a double, so large ids and
    // counters keep all their digits.
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.dump();
    if (value.is_number())
        return NumberText(value.get<double>());
    // Elements are joined by recursion: ["a", "b"] becomes "a, b", and an empty array becomes an
    // empty text.
    if (value.is_array()) {
        std::string joined;
        for (const Json& element : value) {
            if (!joined.empty())
                joined += ", ";
            joined += ScalarText(element);
        }
        return joined;
    }
    return value.dump();
}

// Whether a member stands for a node of the plan: a kind the picture knows,
// or an object that holds one somewhere, or an array of objects. Other
// objects (cost_info, r_engine_stats, ...) are groups of fields.
bool IsNode(const std::string& name, const Json& value)
{
    // One object among the elements is enough. An empty array or one of plain values is no node
    // and ends up as a field.
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
    if (!value.is_object())
        return false;
    // The name counts only after the value has proved to be an object: a "message" holding a plain
    // text stays a field.
    if (knownKinds.count(name) != 0)
        return true;
    // The search goes to any depth, so an object with an unknown name is kept as a node when a
    // plan step is buried inside it.
    for (const auto& member : value.items())
        if (IsNode(member.key(), member.value()))
            return true;
    return false;
}

// A figure the server may give as a number or as a text ("100.00").
std::optional<double> NumberOf(const PlanNode& node, const std::string& name)
{
    // The first field of that name decides. If its text is no number, later fields of the same
    // name are not tried.
    for (const auto& [field, text] : node.fields) {
        if (field != name)
            continue;
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod leaves end at the start when it found no number. Text after a number is ignored,
        // so "100.00" gives 100 and "12 rows" gives 12.
        if (end != text.c_str())
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

// A missing field and an empty one both give an empty text, so callers cannot tell them apart.
std::string TextOf(const PlanNode& node, const std::string& name)
{
    for (const auto& [field, text] : node.fields)
        if (field == name)
            return text;
    return std::string();
}

// Nested groups are flattened into dotted names: "read_cost" inside "cost_info" becomes the field
// "cost_info.read_cost", the form ReadNode looks up. An empty group leaves no field.
void AddFlatFields(PlanNode& node, const std::string& prefix, const Json& object)
{
    for (const auto& member : object.items()) {
        const std::string name = prefix + member.key();
        if (member.value().is_object())
            AddFlatFields(node, name + ".", member.value());
        else
            node.fields.emplace_back(name, ScalarText(member.value()));
    }
}

// Declared ahead because ReadMembers makes children with ReadNode, which in turn calls
// ReadMembers.
std::unique_ptr<PlanNode> ReadNode(const std::string& kind, const Json& object);

// The rows a node reads per scan, estimated: its own, or that of the first
// node below it that has them (a filesort reads its table).
std::optional<double> FirstRows(const PlanNode& node)
{
    // The presence of the figure is tested, not its size: an estimate of 0 rows ends the search
    // here.
    if (node.rows)
        return node.rows;
    for (const auto& child : node.children)
        if (auto rows = FirstRows(*child))
            return rows;
    return std::nullopt;
}

// Searches depth first like FirstRows but on its own, so the two figures may come from different
// nodes below the same step.
std::optional<double> FirstFiltered(const PlanNode& node)
{
    if (node.filtered)
        return node.filtered;
    for (const auto& child : node.children)
        if (auto filtered = FirstFiltered(*child))
            return filtered;
    return std::nullopt;
}

// Estimates and measured figures compete in one maximum over the whole subtree; a missing figure
// counts as 0.
double LargestRows(const PlanNode& node)
{
    double largest = std::max(node.rows.value_or(0), node.actualRows.value_or(0));
    for (const auto& child : node.children)
        largest = std::max(largest, LargestRows(*child));
    return largest;
}

// Sorts each member into a child node, a group of flat fields, an array of nodes or a plain field.
// It only adds to the node, which lets ParsePlan call it a second time on the root.
void ReadMembers(PlanNode& node, const Json& object)
{
    for (const auto& member : object.items()) {
        const std::string& name = member.key();
        const Json& value = member.value();
        if (value.is_object()) {
            if (IsNode(name, value))
                node.children.push_back(ReadNode(name, value));
            else
                AddFlatFields(node, name + ".", value);
        } else if (IsNode(name, value)) {
            // A join's tables in their order ("nested_loop"), a union's
            // selects, a block's subqueries: each element is one member
            // naming what it is, or a node of the array's own kind.
            const size_t first = node.children.size();
            for (const Json& element : value) {
                // {"table": {...}} becomes a node of kind "table". An object with several members,
                // or with a single plain one, becomes a node named after the array.
                if (element.is_object() && element.size() == 1 && element.begin().value().is_object())
                    node.children.push_back(ReadNode(element.begin().key(), element.begin().value()));
                else if (element.is_object())
                    node.children.push_back(ReadNode(name, element));
                else
                    node.fields.emplace_back(name, ScalarText(element));
            }
            if (name == "nested_loop") {
                // Each table of a join is read once for every row the tables
                // before it let through.
                double scans = 1;
                // Starts at the first child this array added, since members read earlier may
                // already have put children in the list. The steps are complete here, so their
                // rows can be looked up.
                for (size_t i = first; i < node.children.size(); ++i) {
                    PlanNode& step = *node.children[i];
                    step.estimatedScans = scans;
                    // With 1000 rows at 10 percent the next table is scanned 1 * 1000 * 10 / 100 =
                    // 100 times; if that one reads 5 rows at 100 percent, the third is scanned 500
                    // times. Missing rows count as 1 and a missing percentage as 100, which leaves
                    // the product unchanged.
                    scans *= FirstRows(step).value_or(1) * FirstFiltered(step).value_or(100) / 100.0;
                }
            }
        } else {
            node.fields.emplace_back(name, ScalarText(value));
        }
    }
}

// Reads node.table and the fields, so ReadNode calls it only after both are filled.
std::string Title(const PlanNode& node)
{
    if (node.kind == "table")
        return node.table.empty() ? "table" : node.table;
    if (node.kind == "query_block") {
        const std::string operation = TextOf(node, "operation");
        const std::string id = TextOf(node, "select_id");
        return (operation.empty() ? std::string("SELECT") : operation) + (id.empty() ? "" : " #" + id);
    }
    if (node.kind == "union_result")
        return "UNION RESULT " + node.table;
    std::string title = node.kind;
    // Only underscores are replaced: "read_sorted_file" reads "read sorted file", while
    // "block-nl-join" stays as it is.
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

std::unique_ptr<PlanNode> ReadNode(const std::string& kind, const Json& object)
{
    auto node = std::make_unique<PlanNode>();
    node->kind = kind;
    node->known = knownKinds.count(kind) != 0;
    // Has to come first: all figures below are looked up in the fields it fills, and LargestRows
    // needs the finished children.
    ReadMembers(*node, object);

    node->table = TextOf(*node, "table_name");
    node->accessType = TextOf(*node, "access_type");
    node->key = TextOf(*node, "key");
    node->rows = NumberOf(*node, "rows");
    // The servers name this estimate differently; the second name is tried only when "rows" gave
    // no number.
    if (!node->rows)
        node->rows = NumberOf(*node, "rows_examined_per_scan");
    node->actualRows = NumberOf(*node, "r_rows");
    node->loops = NumberOf(*node, "r_loops");
    node->filtered = NumberOf(*node, "filtered");
    node->actualFiltered = NumberOf(*node, "r_filtered");
    node->cost = NumberOf(*node, "cost");
    // A direct "cost" wins. Otherwise read and evaluation cost are added, with a missing one as 0,
    // so "0.25" and "1.00" give 1.25. The query cost and then the sort cost are used only when
    // neither part is there.
    if (!node->cost) {
        const auto read = NumberOf(*node, "cost_info.read_cost");
        const auto eval = NumberOf(*node, "cost_info.eval_cost");
        if (read || eval)
            node->cost = read.value_or(0) + eval.value_or(0);
        else if (auto query = NumberOf(*node, "cost_info.query_cost"))
            node->cost = query;
        else if (auto sort = NumberOf(*node, "cost_info.sort_cost"))
            node->cost = sort;
    }
    node->timeMs = NumberOf(*node, "r_total_time_ms");
    // Without a total, the two partial times are added. With none of the three, timeMs stays
    // empty, which ParsePlan relies on when it chooses the measure.
    if (!node->timeMs) {
        const auto tableTime = NumberOf(*node, "r_table_time_ms");
        const auto otherTime = NumberOf(*node, "r_other_time_ms");
        if (tableTime || otherTime)
            node->timeMs = tableTime.value_or(0) + otherTime.value_or(0);
    }
    node->title = Title(*node);

    // Taken over the whole subtree because a sort may carry no row count itself and get its rows
    // from a node below.
    const double largest = LargestRows(*node);
    // Looks at the table's own rows only, estimated or measured: 1000 sets the mark, 999 does not.
    node->fullScanOfLargeTable =
        node->accessType == "ALL" && node->kind == "table" &&
        std::max(node->rows.value_or(0), node->actualRows.value_or(0)) >= largeTableRows;
    // The JSON boolean was stored as text by ScalarText, hence the comparison with "true".
    const bool sorts = node->kind == "filesort" || TextOf(*node, "using_filesort") == "true";
    node->filesortOfLargeTable = sorts && largest >= largeTableRows;
    return node;
}

// One measure holds for a whole plan. Weights taken partly from costs and partly from milliseconds
// could not be added up into a meaningful total.
enum class WeightBasis { Cost, Time, Rows };

// Tests the node before its children and stops at the first match. The test is a plain function
// pointer, so a lambda passed here cannot capture anything.
bool AnyNode(const PlanNode& node, bool (*test)(const PlanNode&))
{
    if (test(node))
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [test](const auto& child) { return AnyNode(*child, test); });
}

// Query blocks sum up what is below them: they take no share of their own.
bool TakesShare(const PlanNode& node)
{
    return node.kind != "query_block";
}

// Stores each node's weight and returns the sum of its subtree; the value returned for the root is
// the total that SetShares needs.
double SetWeights(PlanNode& node, WeightBasis basis)
{
    double weight = 0;
    if (TakesShare(node)) {
        switch (basis) {
        case WeightBasis::Cost:
            weight = node.cost.value_or(0);
            break;
        case WeightBasis::Time:
            weight = node.timeMs.value_or(0);
            break;
        case WeightBasis::Rows:
            // A table scanned 100 times at 5 rows weighs 500. A filesort weighs the largest row
            // count in its subtree, and other kinds weigh nothing in this measure.
            if (node.kind == "table")
                weight = node.estimatedScans * node.rows.value_or(0);
            else if (node.kind == "filesort")
                weight = LargestRows(node);
            break;
        }
    }
    node.weight = weight;
    double total = weight;
    for (auto& child : node.children)
        total += SetWeights(*child, basis);
    return total;
}

void SetShares(PlanNode& node, double total)
{
    // A weight of 25 in a total of 200 gives 0.125. A total of 0 gives every node a share of 0
    // instead of a division by zero.
    node.costShare = total > 0 ? std::clamp(node.weight / total, 0.0, 1.0) : 0;
    for (auto& child : node.children)
        SetShares(*child, total);
}

std::string Percent(double value)
{
    // Rounded to two decimals before formatting: 33.3333 gives "33.33%" and 100 gives "100%".
    return NumberText(std::round(value * 100) / 100) + "%";
}

}  // namespace

PlanParse ParsePlan(const std::string& json)
{
    PlanParse parse;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        parse.error = "The server's answer is no plan in JSON.";
        return parse;
    }
    auto found = document.find("query_block");
    if (found != document.end() && found->is_object()) {
        parse.root = ReadNode("query_block", *found);
        // The block is removed from a copy, otherwise the second reading would add it again as a
        // child of itself. ReadNode has already taken the root's figures and title, so these
        // members add fields and children only.
        Json rest = document;
        rest.erase("query_block");
        ReadMembers(*parse.root, rest);
    } else {
        // An object without a query block is still shown. "plan" is not among the known kinds, so
        // this root counts as unknown.
        parse.root = ReadNode("plan", document);
    }

    // Nodes that take no share are left out of the test: if only query blocks had a cost, choosing
    // cost would make the total 0.
    const auto hasCost = [](const PlanNode& n) { return TakesShare(n) && n.cost.has_value(); };
    const auto hasTime = [](const PlanNode& n) { return TakesShare(n) && n.timeMs.has_value(); };
    const WeightBasis basis = AnyNode(*parse.root, hasCost)   ? WeightBasis::Cost
                              : AnyNode(*parse.root, hasTime) ? WeightBasis::Time
                                                              : WeightBasis::Rows;
    const double total = SetWeights(*parse.root, basis);
    SetShares(*parse.root, total);
    return parse;
}

std::string IndentedPlanText(const std::string& json)
{
    // Any valid JSON is accepted here, not just an object. The ordered JSON type keeps the members
    // in the server's order.
    Json document = Json::parse(json, nullptr, false);
    if (document.is_discarded())
        return json;
    return document.dump(2);
}

std::vector<std::string> PlanBoxLines(const PlanNode& node)
{
    std::vector<std::string> lines;
    lines.push_back(node.title);
    if (!node.known) {
        // What a picture that does not know the node can say: its first fields.
        for (size_t i = 0; i < node.fields.size() && i < 4; ++i)
            lines.push_back(node.fields[i].first + ": " + node.fields[i].second);
        return lines;
    }
    if (!node.accessType.empty())
        lines.push_back("access: " + node.accessType + (node.accessType == "ALL" ? " (full scan)" : ""));
    if (node.kind == "table")
        lines.push_back("key: " + (node.key.empty() ? std::string("none") : node.key));
    if (node.rows || node.actualRows) {
        // A missing estimate shows as a question mark beside a measured figure: "rows: ?, actual
        // 12".
        std::string line = "rows: " + (node.rows ? NumberText(*node.rows) : std::string("?"));
        if (node.actualRows)
            line += ", actual " + NumberText(*node.actualRows);
        lines.push_back(line);
    }
    if (node.filtered || node.actualFiltered) {
        std::string line = "filtered: " + (node.filtered ? Percent(*node.filtered) : std::string("?"));
        if (node.actualFiltered)
            line += ", actual " + Percent(*node.actualFiltered);
        lines.push_back(line);
    }
    const std::string sortKey = TextOf(node, "sort_key");
    if (!sortKey.empty())
        lines.push_back("sort key: " + sortKey);
    if (node.cost)
        lines.push_back("cost: " + NumberText(*node.cost));
    if (node.timeMs)
        lines.push_back("time: " + NumberText(*node.timeMs) + " ms");
    // Rounded to a whole percent, so 0.125 shows as 13%. A node without weight gets no line rather
    // than a 0%.
    if (TakesShare(node) && node.weight > 0)
        lines.push_back("share of cost: " + NumberText(std::round(node.costShare * 100)) + "%");
    if (node.fullScanOfLargeTable)
        lines.push_back("! full scan of a large table");
    if (node.filesortOfLargeTable)
        lines.push_back("! filesort of a large table");
    return lines;
}

std::string PlanNodeDetails(const PlanNode& node)
{
    // The title of an unknown node has lost its underscores, so the raw member name is added in
    // brackets.
    std::string text = node.title + (node.known ? "" : " (" + node.kind + ")");
    for (const auto& [name, value] : node.fields)
        text += "\n" + name + ": " + value;
    // One decimal more than in the box: a share of 0.1234 reads 12.3%.
    if (TakesShare(node) && node.weight > 0)
        text += "\nshare of cost: " + NumberText(std::round(node.costShare * 1000) / 10) + "%";
    if (node.fullScanOfLargeTable)
        text += "\nA full scan of a large table.";
    if (node.filesortOfLargeTable)
        text += "\nA filesort of a large table.";
    return text;
}

// Counts the node itself and its whole subtree. The kind must match the JSON name exactly,
// underscores included.
int CountPlanNodes(const PlanNode& node, const std::string& kind)
{
    int count = node.kind == kind ? 1 : 0;
    for (const auto& child : node.children)
        count += CountPlanNodes(*child, kind);
    return count;
}

int CountUnknownPlanNodes(const PlanNode& node)
{
    int count = node.known ? 0 : 1;
    for (const auto& child : node.children)
        count += CountUnknownPlanNodes(*child);
    return count;
}
