#pragma once

#include <string>

#include "db/sql_quote.h"

// Routines, views, triggers and events, changed in place: the definition the
// server gives (SHOW CREATE ...) becomes a statement that replaces the
// object in one step (CREATE OR REPLACE; ALTER for an event), so a new body
// the server refuses leaves the old definition where it was. Definer, SQL
// SECURITY and the other clauses stay as the server wrote them.

enum class ObjectKind { Procedure, Function, View, Trigger, Event };

// The SHOW CREATE statement of an object, and the column of its answer that
// holds the definition (counted from 0).
std::string ShowCreateStatement(ObjectKind kind, const std::string& database, const std::string& name,
                                const LiteralStyle& style);
int DefinitionColumn(ObjectKind kind);

// The text an editor tab gets for a definition: a USE of the object's
// database (its unqualified names are the database's), then the replacing
// statement. "" for a text that is no CREATE of that kind.
std::string ReplacingDefinition(ObjectKind kind, const std::string& database, const std::string& createText,
                                const LiteralStyle& style);

// A new object's template, in the same form; `table` names a trigger's table.
std::string NewObjectTemplate(ObjectKind kind, const std::string& database, const std::string& table,
                              const LiteralStyle& style);

// The statements of the drop and rename commands.
std::string DropObjectStatement(ObjectKind kind, const std::string& database, const std::string& name,
                                const LiteralStyle& style);
std::string DropTableStatement(const std::string& database, const std::string& table, const LiteralStyle& style);
std::string RenameTableStatement(const std::string& database, const std::string& from, const std::string& to,
                                 const LiteralStyle& style);
