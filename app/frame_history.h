#pragma once

class Orrery;

// Gives the frame its History pane (hidden until the View menu shows it) and
// starts recording runs in the history file.
void AddHistoryPane(Orrery* frame);
