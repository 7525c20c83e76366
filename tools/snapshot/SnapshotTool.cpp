/*
 * Runs the snapshot command: it reads --out, --session and --help, creates the output folder
 * relative to the working directory, and writes one PNG per standard scene. When a session is
 * given it also writes the LINK MANAGER picture. The exit code is 0 on success or --help, 2 for a
 * usage error, and 1 when a folder, file or session cannot be handled. Each written file is
 * reported on out with its description; failures go to err.
 */
#include "SnapshotTool.h"

#include "ManagerScene.h"
#include "PanelScenes.h"

#include <juce_graphics/juce_graphics.h>

namespace hoopvane::tools
{
namespace
{
    /** The value after `option`; empty when the option is absent. */
    juce::String valueOf (const juce::StringArray& arguments, const char* option)
    {
        const int index = arguments.indexOf (option);
        // When the option is the last argument, StringArray's operator[] returns an empty string,
        // so it counts as missing. A following option such as "--out --session" is taken as the
        // value.
        return index >= 0 ? arguments[index + 1] : juce::String();
    }

    bool writePng (const juce::File& file, const juce::Image& image, std::ostream& err)
    {
        // FileOutputStream appends to an existing file, so the old picture is deleted first to
        // replace it.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (stream.openedOk() && png.writeImageToStream (image, stream))
            return true;
        err << "hoopvane-snapshot: cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    int writeManagerScene (const juce::File& sessionFolder, const juce::File& folder, std::ostream& out, std::ostream& err)
    {
        try
        {
            // The scene throws std::runtime_error when the session cannot be read or has no
            // kick_in track. The message is caught here and prefixed with the session folder.
            ManagerScene scene (sessionFolder);
            const auto file = folder.getChildFile ("instance-manager.png");
            if (! writePng (file, scene.paint(), err))
                return 1;
            out << file.getFullPathName() << ": the LINK MANAGER of the session, in the window of \"" << scene.getOwnName()
                << "\" (kick_in), with " << scene.getRows().size() << " other instances" << std::endl;
            return 0;
        }
        catch (const std::exception& e)
        {
            err << "hoopvane-snapshot: cannot render the session " << sessionFolder.getFullPathName() << ": " << e.what() << std::endl;
            return 1;
        }
    }
} // namespace

juce::String snapshotUsage()
{
    return "usage: hoopvane-snapshot --out FOLDER [--session DEMO_SESSION_FOLDER]\n"
           "  --session renders that hoopvane-demo-session folder as hoopvane-render does and adds\n"
           "  instance-manager.png, the LINK MANAGER in the kick_in track's window";
}

int runSnapshotTool (const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const bool help = arguments.contains ("--help");
    const auto outFolder = valueOf (arguments, "--out");
    const auto sessionFolder = valueOf (arguments, "--session");
    // A --session given without a value is a usage error, just like a missing --out.
    if (help || outFolder.isEmpty() || (arguments.contains ("--session") && sessionFolder.isEmpty()))
    {
        (help ? out : err) << snapshotUsage() << std::endl;
        return help ? 0 : 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (outFolder);
    if (! folder.createDirectory())
    {
        err << "hoopvane-snapshot: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    for (const auto& scene : standardScenes())
    {
        const auto file = folder.getChildFile (scene.fileName);
        // The first failed write stops the run with exit code 1, and the files already written
        // stay in place.
        if (! writePng (file, renderScene (scene), err))
            return 1;
        out << file.getFullPathName() << ": " << scene.description << std::endl;
    }

    if (sessionFolder.isEmpty())
    {
        out << "no --session: the LINK MANAGER of a demo session is left out" << std::endl;
        return 0;
    }
    // The session path is resolved against the working directory, just as --out is.
    return writeManagerScene (cwd.getChildFile (sessionFolder), folder, out, err);
}
} // namespace hoopvane::tools
