#pragma once

class Orrery;

// Gives "Dump to SQL File..." and "Copy to..." (a database's or a table's
// context menu items, and the File menu's item for the current page's
// database) their commands: the database's tables read, the dump dialog,
// then the dump or the copy on sessions of their own.
void BindDump(Orrery* frame);
