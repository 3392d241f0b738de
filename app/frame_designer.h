#pragma once

class Orrery;

// Gives the tree's schema-editing items their commands: New Table... and
// Alter Table... open a designer page; Edit and the New ... items put a
// replacing definition or a template into the connection's editor page;
// Drop... and Rename... ask with the exact statement first.
void BindSchemaEditing(Orrery* frame);
