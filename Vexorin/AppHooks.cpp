/*
 * Registers the program's answers to the library hooks. The temporary and log path callbacks are
 * built on the program's cache and support folders. An English text table is registered under
 * "ControlsLocal", mapping the label keys that are looked up to the words shown. Keys stay exactly
 * as written, spacing included, and some values carry leading or trailing spaces as part of their
 * text.
 */
#include "Vexorin/AppHooks.h"

#include "KMCommon/common/AppHooks.h"

namespace {

// English texts of the labels the browser and exports look up.
const std::vector<std::pair<std::string, std::string>> kControlsLocal = {
    {"ResTree : Shape", "Shapes"},
    {"ResTree : MShape", "Morph Shapes"},
    {"ResTree : Image", "Images"},
    {"ResTree : Sound", "Sounds"},
    {"ResTree : Video", "Videos"},
    {"ResTree : Font", "Fonts"},
    {"ResTree : Text", "Texts"},
    {"ResTree : Button", "Buttons"},
    {"ResTree : Sprite", "Sprites"},
    {"ResTree : Frame", "Frames"},
    {"ResTree : Action", "Action"},
    {"ResTree :  Mics Tags", "Other Tags"},
    {"Main Infomation : ", ""},
    {"Flv Info : Width Height", "Width x Height"},
    {"Main Infomation : Bg Color", "Background Color"},
    {"Main Infomation : Button", "Button"},
    {"Main Infomation : Character", "Character"},
    {"Main Infomation : Color Effect", "Color Effect"},
    {"Main Infomation : Error", "Error"},
    {"Main Infomation : File Size", "File Size"},
    {"Main Infomation : File Type", "File Type"},
    {"Main Infomation : Flv Audio Bite Rate", "Audio Bit Rate"},
    {"Main Infomation : Flv Audio Channel", "Audio Channels"},
    {"Main Infomation : Flv Audio Sample Rate", "Audio Sample Rate"},
    {"Main Infomation : Flv Audio Type", "Audio Format"},
    {"Main Infomation : Flv Unknow", "Unknown"},
    {"Main Infomation : Flv Video Type", "Video Format"},
    {"Main Infomation : Font", "Font"},
    {"Main Infomation : Frame", "Frame"},
    {"Main Infomation : Frame Name", "Frame Name"},
    {"Main Infomation : Frame Number", "Frame Number"},
    {"Main Infomation : Frame Rate", "Frame Rate"},
    {"Main Infomation : Image", "Image"},
    {"Main Infomation : Layer", "Layer"},
    {"Main Infomation : Location", "Location"},
    {"Main Infomation : Name", "Name"},
    {"Main Infomation : Position", "Position"},
    {"Main Infomation : Property", "Property"},
    {"Main Infomation : Shape", "Shape"},
    {"Main Infomation : Sound", "Sound"},
    {"Main Infomation : Sprite", "Sprite"},
    {"Main Infomation : SWF Version", "SWF Version"},
    {"Main Infomation : Tag Id", "Tag Id"},
    {"Main Infomation : Text", "Text"},
    {"Main Infomation : Transform", "Transform"},
    {"Main Infomation : Use Characters", "Used Characters"},
    {"Main Infomation : Use Fonts", "Used Fonts"},
    {"Main Infomation : Use Images", "Used Images"},
    {"Main Infomation : Value", "Value"},
    {"Main Infomation : Width Height", "Width x Height"},
    {"Export FLA", "Export FLA"},
    {"Export FLEX", "Export Flex"},
    {"General", "General"},
    {"Export", "Export"},
    {"Action", "Action"},
    {"Snapshot", "Snapshot"},
    {"Other...", "Other..."},
    {"Multi-Export : Export", "Export"},
    {"Multi-Export : Export Fla", "Export FLA"},
    {"Multi-Export : Export Flex", "Export Flex"},
    {"Multi-Export : Export Resources", "Export Resources"},
    {"Multi-Export : Export Complete", " converted, "},
    {"Multi-Export : Export Uncompleted", " interrupted, "},
    {"Multi-Export : Export Crashed", "failed"},
    {"Multi-Export : Files Not Written", "files could not be written"},
    {"Multi-Export : Not Converted", "not converted: the run was cancelled"},
    {"Multi-Export : Into Folder", "into the folder"},
    {"Multi-Export : Write Failed", "could not be written"},
    {"Multi-Export : Parsing file", "Parsing file "},
    {"Multi-Export : Crashed", " could not be read"},
    {"Multi-Export : finished", "Multi-Export finished"},
    {"Multi-Export : CreateThreadWithLargeStack", "Starting the Multi-Export thread"},
    {"Multi-Export : CreateFailed", "The Multi-Export thread could not be started"},
};

}  // namespace

void RegisterApplicationHooks()
{
    // The application keeps its files in its own XDG folders.
    LibHooks hooks;
    // The lambdas ask for the folder at every call, so a HOME changed after registration is seen,
    // as the tests show. An empty folder stays empty rather than becoming "/Library/" at the
    // filesystem root.
    hooks.getTempPath = [] {
        const std::string caches = GetAppCachesFolder();
        // With HOME of /home/someone and no XDG_CACHE_HOME, this gives
        // "/home/someone/.cache/vexorin/Library/".
        return caches.empty() ? caches : caches + "/Library/";
    };
    hooks.getLogPath = [] {
        const std::string support = GetAppSupportFolder();
        // In the same way this gives "/home/someone/.local/share/vexorin/Logs/", here from the
        // support folder.
        return support.empty() ? support : support + "/Logs/";
    };
    // Only the two path hooks are filled in; every other LibHooks member keeps its default.
    RegisterLibHooks(hooks);
    // The tests show that a label missing from the table comes back as the key itself.
    RegisterStringTable("ControlsLocal", kControlsLocal);
}
