#pragma once

class Orrery;

// Gives a table's context menu item "Import CSV..." its command: a file
// chosen, the table's columns read, the import dialog, then the import on
// the table's connection.
void BindImportCsv(Orrery* frame);
