#pragma once

#include <string>
#include <vector>

#include "db/sql_quote.h"

// A table as the designer edits it, read from the server's SHOW CREATE TABLE
// text. Every text is in the session's bytes. Each part remembers the name it
// had on the server (empty for one the user added), so the change to the
// server's table is worked out part by part.

enum class DefaultKind { None, Null, Literal, Expression };

struct ColumnDesign {
    std::string originalName;  // "" for a column the user added
    std::string name;
    // The type as the server writes it, arguments included: "decimal(10,2)",
    // "enum('a','b')", "double" (never a length the server did not write).
    std::string type;
    bool isUnsigned = false;
    bool zerofill = false;
    std::string charset;    // "" when the table's
    std::string collation;  // "" when the table's (or the charset's default)
    // A generated column's expression (without its parentheses), and
    // whether it is stored (PERSISTENT) rather than VIRTUAL.
    std::string generated;
    bool stored = false;
    bool invisible = false;
    bool nullable = true;
    DefaultKind defaultKind = DefaultKind::None;
    // A literal's value (unquoted), or an expression as SQL.
    std::string defaultValue;
    std::string onUpdate;  // an expression, "" for none
    bool autoIncrement = false;
    std::string comment;
    std::string check;  // the column's CHECK condition as SQL, "" for none
    // Whatever else the server wrote after the column's type, kept as it is.
    std::string rest;
};

enum class IndexKind { Primary, Unique, Plain, Fulltext, Spatial };

struct IndexPart {
    std::string column;
    std::string prefix;  // prefix length, "" for the whole column
    bool descending = false;
};

struct IndexDesign {
    std::string originalName;  // "" for one the user added; "PRIMARY" for the primary key
    std::string name;
    IndexKind kind = IndexKind::Plain;
    std::vector<IndexPart> parts;
    std::string comment;
    bool ignored = false;
    std::string rest;  // USING ..., KEY_BLOCK_SIZE ..., WITH PARSER ..., as written
};

struct ForeignKeyDesign {
    std::string originalName;
    std::string name;
    std::vector<std::string> columns;
    std::string refDatabase;  // "" for the table's own database
    std::string refTable;
    std::vector<std::string> refColumns;
    std::string onDelete;  // "" for the server's default (RESTRICT)
    std::string onUpdate;
};

// A table-level CHECK constraint, kept as the server wrote it.
struct CheckDesign {
    std::string name;
    std::string condition;
};

struct TableOptionsDesign {
    std::string engine;
    std::string charset;
    std::string collation;
    std::string comment;
    std::string autoIncrement;  // "" when the server wrote none
    std::string rowFormat;
    // Options the designer does not edit (PAGE_CHECKSUM=1, WITH SYSTEM
    // VERSIONING...) and the partitioning, as written.
    std::string rest;
    std::string partitioning;
};

struct TableDesign {
    std::string database;
    std::string name;
    std::vector<ColumnDesign> columns;
    std::vector<IndexDesign> indexes;
    std::vector<ForeignKeyDesign> foreignKeys;
    std::vector<CheckDesign> checks;
    TableOptionsDesign options;
};

// Reads SHOW CREATE TABLE's text (the session's bytes) into a design of the
// table `database`.`table`; false, with why, for a text it cannot read.
// `style` is the session's that read the text (its literals follow its mode).
bool ParseCreateTable(const std::string& createText, const std::string& database, const LiteralStyle& style,
                      TableDesign* design, std::string* why);

// How an ALTER may be run: "" for the server's choice.
struct OnlineOptions {
    std::string algorithm;  // INSTANT, INPLACE, COPY
    std::string lock;       // NONE, SHARED, EXCLUSIVE
};

// The one statement that makes `before` into `after`: a CREATE TABLE when
// `before` is null (a new table), else one ALTER TABLE carrying every change,
// "" when nothing changed. `target` names the table the ALTER is run on (the
// table itself, or a copy for a check); "" for after's own name. A change the
// server cannot take in one statement gives "" and why in *why.
struct DesignStatement {
    std::string sql;
    std::string why;  // set when no statement can carry the changes
};
DesignStatement DesignChangeStatement(const TableDesign* before, const TableDesign& after,
                                      const OnlineOptions& online, const LiteralStyle& style,
                                      const std::string& target = std::string());

// One column's definition as the statements write it (without its position).
std::string ColumnDefinition(const ColumnDesign& column, const LiteralStyle& style);
// An index's clause for CREATE TABLE and ADD ("PRIMARY KEY (`a`)", "UNIQUE KEY `u` (`b`(10) DESC)").
std::string IndexDefinition(const IndexDesign& index, const LiteralStyle& style);
std::string ForeignKeyDefinition(const ForeignKeyDesign& key, const LiteralStyle& style);

// An index's columns as the designer's list shows them ("a, b(20) DESC"), and
// back: false for a text that names no column or is not such a list.
std::string IndexPartsText(const std::vector<IndexPart>& parts);
bool ParseIndexParts(const std::string& text, const LiteralStyle& style, std::vector<IndexPart>* parts);
// A list of names as shown ("a, b") and back.
std::string NameListText(const std::vector<std::string>& names);
bool ParseNameList(const std::string& text, const LiteralStyle& style, std::vector<std::string>* names);

// The text of a string literal as the server wrote it ('it''s', 'a\\b'),
// without its quotes.
std::string UnquoteStringLiteral(const std::string& literal, const LiteralStyle& style);
// A quoted name as written (`a``b`), without its backquotes.
std::string UnquoteIdentifier(const std::string& quoted);

// Whether the two designs' foreign keys differ.
bool ForeignKeysDiffer(const TableDesign& before, const TableDesign& after);
