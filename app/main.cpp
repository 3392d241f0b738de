#include "app/orrery_app.h"

wxIMPLEMENT_APP(OrreryApp);
