/*
 * Turns the text of an XML profile file into attribute lists. One XML_Parse call drives both
 * handlers, which share a ParseState through the user data pointer; its depth count picks out the
 * root's direct children.
 */
#include "connect/profile_elements.h"

#include <cstring>
#include <limits>

#include <expat.h>

namespace {

struct ParseState {
    ProfileElements result;
    int depth = 0;
};

void XMLCALL StartElement(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto* state = static_cast<ParseState*>(data);
    // The depth before this tag is 0 for the root and 1 for its children. It must grow for skipped
    // elements too, since EndElement lowers it for each.
    if (state->depth++ != 1)
        return;
    ProfileAttributes& element = state->result.elements.emplace_back();
    for (const XML_Char** a = attributes; a[0]; a += 2)
        element.emplace_back(a[0], a[1]);
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    --static_cast<ParseState*>(data)->depth;
}

}  // namespace

ProfileElements ParseProfileElements(const std::string& text)
{
    ParseState state;
    // XML_Parse takes the length as an int, so the cast below needs this limit.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        state.result.error = "the file is too large";
        return state.result;
    }
    // No encoding forced: the file's declaration (UTF-8 when it has none) holds.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        state.result.error = "out of memory";
        return state.result;
    }
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, StartElement, EndElement);
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
        // Elements gathered before the error are dropped, so a broken file gives no partial list.
        state.result.elements.clear();
        state.result.error = std::string("XML parsing error: '") + XML_ErrorString(XML_GetErrorCode(parser)) +
                             "' at line " + std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return state.result;
}

const std::string& AttributeValue(const ProfileAttributes& attributes, const char* name)
{
    // Static, because a reference to it is returned.
    static const std::string none;
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return none;
}
