#pragma once

class Orrery;

// Build > Commit and Rollback and their tools: end the current page's open
// transaction (enabled while it has one), the Message page and the Query Log
// told of it.
void BindTransactionCommands(Orrery* frame);
