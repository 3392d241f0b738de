#pragma once

class wxAuiNotebook;

// Gives the notebook's tabs the palette's colours where it has them (else the
// theme's), made readable against the text colour the toolkit writes the
// tabs' names in.
void ColourNotebookTabs(wxAuiNotebook* notebook);
