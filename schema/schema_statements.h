#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "db/sql_quote.h"

// The statements the schema browser sends. Names go in as quoted identifiers
// or as string literals escaped for the session's style (as the connection's
// thread last read it), never as they are.

// "use `db`".
wxString UseStatement(const wxString& db);
// `db`.`table`
wxString QualifiedName(const wxString& db, const wxString& table);
// A server node's label: "name (MySQL version)", or for an encrypted
// connection "name (TLS cipher, MySQL version)", TLS first so that a narrow
// tree still shows it.
wxString ServerNodeLabel(const wxString& name, const wxString& versionText,
                         const wxString& tlsCipher = wxString());

// The tables of a database on a server above 4.0 (information_schema).
wxString TableListQuery(const LiteralStyle& style, const wxString& db);
// The query that fills a group folder of the given kind (KindProcedureGroup,
// KindFunctionGroup, KindViewGroup); "" for any other kind.
wxString GroupQuery(const LiteralStyle& style, int groupKind, const wxString& db);

// The statement of a table command (ids 14004 to 14008) or of a table's
// activation (14006's "desc"); "" for any other id. asText tells whether the
// runner shows it as the text transcript.
wxString TableCommandStatement(const LiteralStyle& style, int id, const wxString& db, const wxString& table,
                               bool* asText);

// The routine's parameter list from the routine table (mysql.proc).
wxString RoutineParamQuery(const LiteralStyle& style, const wxString& procTable, const wxString& db,
                           const wxString& routine, bool function);
// A name as a LIKE pattern that matches only itself: \, % and _ escaped.
wxString LikePatternOf(const wxString& name);
// For servers without mysql.proc: two statements, the number of routines of
// that name and type, then mode, name and type of each parameter in order.
wxString RoutineParamFallbackQuery(const LiteralStyle& style, const wxString& db, const wxString& routine,
                                   bool function);
// A parameter as its declaration reads: "IN first_day date"; a function's
// parameters have no mode.
wxString ParamDeclaration(const wxString& mode, const wxString& name, const wxString& type,
                          bool function);
// The parameters of a parameter list, split at the commas between them,
// leading blanks removed; nothing follows a final comma.
wxArrayString SplitParamList(const wxString& list);

// "show create procedure `db`.`r`" (definitionKind 0) or "show create function
// `db`.`r`": qualified, so the session's current database stays as it is.
wxString ShowCreateRoutineStatement(const wxString& db, const wxString& routine, int definitionKind);
wxString ShowCreateViewStatement(const wxString& db, const wxString& view);
// The cell of the CREATE text in a "show create" answer (header row first),
// by server version; -1 when the server is too old to give one.
int RoutineDefinitionCell(double serverVersion);
int ViewDefinitionCell(double serverVersion);
