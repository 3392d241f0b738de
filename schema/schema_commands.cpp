// Placeholder until the inspection commands land.
#include "schema/schema_commands.h"

void ActivateSchemaItem(EditNotebook*, wxTreeItemId, wxTreeCtrl*, wxStatusBar*, wxChoice*, Edit*,
                        ResultNotebook*) {}
void RunSchemaCommand(int, EditNotebook*, wxTreeItemId, wxTreeCtrl*, wxStatusBar*, wxChoice*, Edit*,
                      ResultNotebook*) {}
