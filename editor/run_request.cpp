#include "editor/run_request.h"

wxDEFINE_EVENT(EVT_RUN_REQUEST, RunRequestEvent);

RunRequestEvent::RunRequestEvent(Connection* connection, const wxString& sql, bool asText, RunEndHandler onEnd)
    : wxCommandEvent(EVT_RUN_REQUEST), connection(connection), sql(sql), asText(asText), onEnd(std::move(onEnd))
{
}
