#pragma once

class Orrery;
class AdminPane;

// The server administration pages in panes of the frame: View > Processes
// and View > Server Status open the current editor page's connection's page;
// the pane shows the page of whichever connection is current. The server
// node's "Users" opens that node's connection's accounts page.
void AddAdminPanes(Orrery* frame);

// The pane of the process list and of the server status (null before
// AddAdminPanes).
AdminPane* ProcessesPane(Orrery* frame);
AdminPane* ServerStatusPane(Orrery* frame);
// The account pane, opened from a server node's context menu.
AdminPane* UsersPane(Orrery* frame);
// The replication pane, from the same menu.
AdminPane* ReplicationPane(Orrery* frame);
