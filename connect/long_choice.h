#pragma once

// A choice that may hold tens of thousands of entries (the "Saved:" list of a
// large profile file). GTK's combo box shows its entries as a popup menu
// that keeps track of every row: filling it, and later emptying it, is
// quadratic (about a second for ten thousand entries each way), and popping
// it up takes seconds. Long lists are therefore shown as a scrolling list.

class wxArrayString;
class wxChoice;

// Appends every name to an empty choice in one go, as Append would one by one.
void AppendAll(wxChoice* choice, const wxArrayString& names);
