#include "app/frame_pictures.h"

#include "resources/app_pictures.h"
#include "resources/toolbar_pictures.h"

namespace {

struct NamedPicture {
    const char* name;
    const char* const* xpm;
};

const NamedPicture namedPictures[] = {
    {"Icon/new.xpm", newPicture},   {"Icon/open.xpm", openPicture},
    {"Icon/save.xpm", savePicture}, {"Icon/run.xpm", runPicture},
    {"Icon/run_line.xpm", runLinePicture},
};

}  // namespace

wxBitmap BitmapFromName(const wxString& name)
{
    for (const NamedPicture& picture : namedPictures) {
        if (name == picture.name)
            return wxBitmap(picture.xpm);
    }
    return wxNullBitmap;
}

wxIcon IconFromName(const wxString& name)
{
    if (name == "Icon/mysql.xpm")
        return AppIcon();
    return wxNullIcon;
}

wxBitmap NewConnectionBitmap()
{
    return wxBitmap(newConnectionPicture);
}

wxBitmap RunInTextBitmap()
{
    return wxBitmap(runInTextPicture);
}

wxBitmap StopBitmap()
{
    return wxBitmap(stopPicture);
}

wxBitmap ApplyDataBitmap()
{
    return wxBitmap(applyDataPicture);
}
