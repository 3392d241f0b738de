// Placeholder until the new connection command lands.
#include "connect/new_connection.h"

void OpenNewConnection(wxTreeCtrl*, EditNotebook*, wxChoice*, wxStatusBar*) {}
