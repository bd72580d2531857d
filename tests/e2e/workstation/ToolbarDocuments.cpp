/*
 * Builds toolbar XML from string pieces: Button results are joined, passed to Document as its
 * contents, and Crlf turns the finished text into its on-disk form.
 */
#include "ToolbarDocuments.h"

namespace e2e {

std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Every LF gains a CR, even one that already has it, so text must pass through here only
        // once.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// `buttons` must end with a line feed, as Button's result does, for the closing tag to start its
// own line.
std::string Document(const std::string& buttons, const std::string& afterButtons)
{
    return "<CadrelleToolbar>\n"
           "\t<BitmapSizeX>32</BitmapSizeX>\n"
           "\t<BitmapSizeY>32</BitmapSizeY>\n"
           "\t<Buttons>\n" +
           buttons + "\t</Buttons>\n" + afterButtons + "</CadrelleToolbar>";
}

std::string Button(const std::string& picture, const std::string& program,
                   const std::string& toolTip, const std::string& argument)
{
    return "\t\t<Button>\n"
           "\t\t\t<Picture><![CDATA[" + picture + "]]></Picture>\n"
           "\t\t\t<Transparent>N</Transparent>\n"
           "\t\t\t<ActionType>E</ActionType>\n"
           "\t\t\t<Action><![CDATA[" + program + "]]></Action>\n"
           "\t\t\t<Argument><![CDATA[" + argument + "]]></Argument>\n"
           "\t\t\t<ToolTip><![CDATA[" + toolTip + "]]></ToolTip>\n"
           "\t\t</Button>\n";
}

}  // namespace e2e
