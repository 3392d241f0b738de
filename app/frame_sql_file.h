#pragma once

class Orrery;

// Gives the File menu's "Run SQL File..." its command: a file chosen, the
// error policy (and the encoding of a file that is not UTF-8) asked, then the
// file run on the current page's connection.
void BindRunSqlFile(Orrery* frame);
