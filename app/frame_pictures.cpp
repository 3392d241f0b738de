#include "app/frame_pictures.h"

#include "resources/app_pictures.h"
#include "resources/picture_inks.h"
#include "resources/toolbar_pictures.h"
#include "ui/palette.h"
#include "ui/window_ids.h"

namespace {

struct Drawing {
    int toolId;
    const char* name;  // nullptr for the tools that have no name
    const char* svg;
};

const Drawing toolDrawings[] = {
    {ID_TOOL_NEW_CONNECTION, nullptr, newConnectionPicture},
    {ID_TOOL_NEW, "Icon/new.xpm", newPicture},
    {ID_TOOL_OPEN, "Icon/open.xpm", openPicture},
    {ID_TOOL_SAVE, "Icon/save.xpm", savePicture},
    {ID_TOOL_RUN, "Icon/run.xpm", runPicture},
    {ID_TOOL_RUN_LINE, "Icon/run_line.xpm", runLinePicture},
    {ID_TOOL_RUN_IN_TEXT, nullptr, runInTextPicture},
    {ID_TOOL_STOP, nullptr, stopPicture},
    {ID_TOOL_APPLY_DATA, nullptr, applyDataPicture},
    {ID_TOOL_COMMIT, nullptr, commitPicture},
    {ID_TOOL_ROLLBACK, nullptr, rollbackPicture},
};

const wxSize toolSize(32, 32);

wxBitmap CurrentBitmap(const wxBitmapBundle& bundle)
{
    return bundle.IsOk() ? bundle.GetBitmap(toolSize) : wxNullBitmap;
}

}  // namespace

std::vector<int> PicturedTools()
{
    std::vector<int> tools;
    for (const Drawing& drawing : toolDrawings)
        tools.push_back(drawing.toolId);
    return tools;
}

const char* ToolDrawing(int toolId)
{
    for (const Drawing& drawing : toolDrawings)
        if (drawing.toolId == toolId)
            return drawing.svg;
    return nullptr;
}

wxBitmapBundle ToolPicture(int toolId, bool dark)
{
    const char* svg = ToolDrawing(toolId);
    return svg ? PictureBundle(svg, toolSize, dark) : wxBitmapBundle();
}

wxBitmapBundle ToolPicture(int toolId)
{
    return ToolPicture(toolId, DarkColoursInUse());
}

wxBitmap BitmapFromName(const wxString& name)
{
    for (const Drawing& drawing : toolDrawings) {
        if (drawing.name && name == drawing.name)
            return CurrentBitmap(ToolPicture(drawing.toolId));
    }
    return wxNullBitmap;
}

wxIcon IconFromName(const wxString& name)
{
    // This name is not in `namedPictures`, so BitmapFromName gives a null bitmap for it.
    if (name == "Icon/mysql.xpm")
        return AppIcon();
    return wxNullIcon;
}

