#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One box of a query plan: a table access or an operation (a query block, a
// union's result, a filesort, a materialisation, ...), read from the JSON
// the server gives for EXPLAIN FORMAT=JSON or ANALYZE FORMAT=JSON. Members the
// parser does not know are kept: an object member that holds further objects
// becomes a child node of its own (known = false), any other member a field.
struct PlanNode {
    std::string kind;   // the JSON member the node came from: "table", "filesort", ...
    bool known = true;  // a kind the picture knows how to label
    std::string title;  // "a", "SELECT #1", "filesort", ...

    // The figures a box shows, where the server gave them.
    std::string table;
    std::string accessType;
    std::string key;
    std::optional<double> rows;            // rows examined per scan, estimated
    std::optional<double> actualRows;      // ANALYZE: rows examined per scan
    std::optional<double> loops;           // ANALYZE: scans made
    std::optional<double> filtered;        // percent, estimated
    std::optional<double> actualFiltered;  // percent, ANALYZE
    std::optional<double> cost;            // the server's cost figure
    std::optional<double> timeMs;          // ANALYZE: time spent in the node
    // How often the node is read, estimated: once for every row the tables
    // before it in a join let through.
    double estimatedScans = 1;
    // What the node's share is measured in: the server's cost where it gives
    // one, else time (ANALYZE), else rows read (scans times rows). 0: none.
    double weight = 0;
    double costShare = 0;  // weight over the plan's total weight, 0 to 1

    bool fullScanOfLargeTable = false;
    bool filesortOfLargeTable = false;

    // Every scalar member, in the server's order, as "name" and its text;
    // members of flat sub-objects read "group.name".
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::unique_ptr<PlanNode>> children;
};

// Rows at or above this many make a full scan or a filesort worth a mark.
constexpr double largeTableRows = 1000;

struct PlanParse {
    std::unique_ptr<PlanNode> root;  // null when the text is no plan
    std::string error;               // why, then
};

// Reads a plan. The root is the plan's outermost query block (ANALYZE's
// "query_optimization" and other top-level members become its fields or
// children).
PlanParse ParsePlan(const std::string& json);

// The JSON again, indented for reading; the text itself when it is no JSON.
std::string IndentedPlanText(const std::string& json);

// The lines a box shows, and all its fields for the hover text.
std::vector<std::string> PlanBoxLines(const PlanNode& node);
std::string PlanNodeDetails(const PlanNode& node);

// Counts of the nodes of a plan, for callers that check a whole plan.
int CountPlanNodes(const PlanNode& node, const std::string& kind);
int CountUnknownPlanNodes(const PlanNode& node);
