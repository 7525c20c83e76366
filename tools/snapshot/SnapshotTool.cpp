#include "SnapshotTool.h"

#include "PanelScenes.h"

#include <juce_graphics/juce_graphics.h>

namespace hoopvane::tools
{
juce::String snapshotUsage()
{
    return "usage: hoopvane-snapshot --out FOLDER";
}

int runSnapshotTool (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const int outIndex = arguments.indexOf ("--out");
    if (arguments.contains ("--help") || outIndex < 0 || outIndex + 1 >= arguments.size())
    {
        (arguments.contains ("--help") ? out : err) << snapshotUsage() << std::endl;
        return arguments.contains ("--help") ? 0 : 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[outIndex + 1]);
    if (! folder.createDirectory())
    {
        err << "hoopvane-snapshot: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    juce::PNGImageFormat png;
    for (const auto& scene : standardScenes())
    {
        const auto file = folder.getChildFile (scene.fileName);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk() || ! png.writeImageToStream (renderScene (scene), stream))
        {
            err << "hoopvane-snapshot: cannot write " << file.getFullPathName() << std::endl;
            return 1;
        }
        out << file.getFullPathName() << ": " << scene.description << std::endl;
    }
    return 0;
}
} // namespace hoopvane::tools
