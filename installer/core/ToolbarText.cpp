#include "ToolbarText.h"

#include <string_view>

namespace toolbar {

namespace {

constexpr std::u16string_view kButtonStart = u"<Button>";
constexpr std::u16string_view kButtonEnd = u"</Button>";
constexpr std::u16string_view kButtonsStart = u"<Buttons>";
constexpr std::u16string_view kButtonsEnd = u"</Buttons>";
constexpr std::u16string_view kToolTipStart = u"<ToolTip>";
constexpr std::u16string_view kOwnWord = u"Kindharbour";

bool Contains(const Text& text, std::u16string_view part) {
    return text.find(part) != Text::npos;
}

// The tabs that indent a tag belong to its line, so that whole lines come
// and go.  Only tabs: the installer indents with nothing else, and spaces
// before a tag are left where they are.
size_t BackOverTabs(const Text& text, size_t pos) {
    while (pos > 0 && text[pos - 1] == u'\t') --pos;
    return pos;
}

// The line feeds after a block go with it, so no empty line is left behind.
// A carriage return is not a line end of the working text and stays.
size_t ForwardOverLineFeeds(const Text& text, size_t pos) {
    while (pos < text.size() && text[pos] == u'\n') ++pos;
    return pos;
}


// A tag inside a comment or a CDATA section is text, not a tag: the host
// shows no button that stands in "<!-- ... -->", and a "</Buttons>" left in
// an old comment is no place for ours.  The scan steps over both whole; an
// opening without its end hides everything after it.
constexpr std::u16string_view kCommentStart = u"<!--";
constexpr std::u16string_view kCommentEnd = u"-->";
constexpr std::u16string_view kCDataStart = u"<![CDATA[";
constexpr std::u16string_view kCDataEnd = u"]]>";

// The position right after the comment or CDATA section that starts at
// `pos`, `pos` itself where none starts there, or npos where it never ends.
size_t PastOpaqueSection(std::u16string_view text, size_t pos) {
    const std::u16string_view rest = text.substr(pos);
    size_t end = std::u16string_view::npos;
    if (rest.starts_with(kCommentStart)) {
        end = text.find(kCommentEnd, pos + kCommentStart.size());
        if (end != std::u16string_view::npos) end += kCommentEnd.size();
    } else if (rest.starts_with(kCDataStart)) {
        end = text.find(kCDataEnd, pos + kCDataStart.size());
        if (end != std::u16string_view::npos) end += kCDataEnd.size();
    } else {
        return pos;
    }
    return end;
}

// The first markup at or after `from` for which `matches(text, pos)` holds,
// outside comments and CDATA sections.  One pass: each '<' is looked at
// once, and a section is stepped over whole.
template <class Matches>
size_t FindMarkup(std::u16string_view text, size_t from, Matches matches) {
    for (size_t pos = text.find(u'<', from); pos != std::u16string_view::npos;
         pos = text.find(u'<', pos)) {
        const size_t past = PastOpaqueSection(text, pos);
        if (past == std::u16string_view::npos) return past;
        if (past != pos) {
            pos = past;
            continue;
        }
        if (matches(text, pos)) return pos;
        ++pos;
    }
    return std::u16string_view::npos;
}

// A tag exactly as given, outside comments and CDATA sections.
size_t FindTag(std::u16string_view text, std::u16string_view tag, size_t from) {
    return FindMarkup(text, from, [tag](std::u16string_view t, size_t pos) {
        return t.substr(pos).starts_with(tag);
    });
}

// "<Button" opens a button whatever follows it, except the 's' of
// "<Buttons"; a bare "<Button" at the very end counts too.
bool IsButtonStartTagAt(std::u16string_view text, size_t pos) {
    constexpr std::u16string_view kTagStart = u"<Button";
    if (!text.substr(pos).starts_with(kTagStart)) return false;
    const size_t next = pos + kTagStart.size();
    return next >= text.size() || text[next] != u's';
}

// A button start tag of any form outside comments and CDATA sections.
size_t FindButtonStartTag(std::u16string_view text, size_t from) {
    return FindMarkup(text, from, IsButtonStartTagAt);
}

}  // namespace

// Only the tool tip identifies the button: the word may also appear in the
// paths of someone else's button, before its tool tip.
bool IsOwnButton(std::u16string_view block) {
    const size_t toolTip = block.find(kToolTipStart);
    return toolTip != std::u16string_view::npos &&
           block.find(kOwnWord, toolTip) != std::u16string_view::npos;
}

const char kNewDocumentText[] =
    "<CadrelleToolbar>\n"
    "\t<BitmapSizeX>32</BitmapSizeX>\n"
    "\t<BitmapSizeY>32</BitmapSizeY>\n"
    "\t<Buttons>\n"
    "\t</Buttons>\n</CadrelleToolbar>";

ButtonScan FindOwnButton(const Text& text, size_t start) {
    ButtonScan scan;
    size_t pos = start;
    for (;;) {
        // The two tags are looked up independently: an end tag before the
        // next start tag (left by a start tag with attributes) ends the scan.
        const size_t open = FindTag(text, kButtonStart, pos);
        const size_t close = FindTag(text, kButtonEnd, pos);
        if (open == Text::npos || close == Text::npos || close < open) return scan;
        // Another button starting before this end tag means that this
        // "<Button>" is not closed where the scan would take it to be (an
        // end tag written "</Button >"): the block would swallow the next
        // button, which may be someone else's.  The scan ends here, as at a
        // start tag with attributes.
        const std::u16string_view inside = std::u16string_view(text).substr(0, close);
        if (FindButtonStartTag(inside, open + kButtonStart.size()) != inside.npos) return scan;

        const size_t begin = BackOverTabs(text, open);
        const size_t end = ForwardOverLineFeeds(text, close + kButtonEnd.size());
        if (IsOwnButton(std::u16string_view(text).substr(begin, end - begin))) {
            scan.found = true;
            scan.begin = begin;
            scan.end = end;
            return scan;
        }
        scan.passedOther = true;
        pos = end;
    }
}

std::string BuildButtonElement(const std::string& swDir) {
    return "\t\t<Button>\n"
           "\t\t\t<Picture><![CDATA[" + swDir +
           "Content\\Toolbar Artwork\\Kindharbour.bmp]]></Picture>\n"
           "\t\t\t<Transparent>N</Transparent>\n"
           "\t\t\t<ActionType>E</ActionType>\n"
           "\t\t\t<Action><![CDATA[" + swDir + "KindHarb.exe]]></Action>\n"
           "\t\t\t<Argument><![CDATA[]]></Argument>\n"
           "\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\n"
           "\t\t</Button>\n";
}

// The element starts with its own indentation, so it goes in at the start
// of the closing tag's line and becomes the last button.
std::optional<Text> InsertButtonElement(const Text& text, const Text& element) {
    const size_t closing = FindTag(text, kButtonsEnd, 0);
    if (closing == Text::npos) return std::nullopt;
    const size_t at = BackOverTabs(text, closing);
    Text result = text;
    result.insert(at, element);
    return result;
}

Text ReplaceBlock(const Text& text, const ButtonScan& block, const Text& element) {
    return text.substr(0, block.begin) + element + text.substr(block.end);
}

// One pass: the text between the blocks is appended as the scan passes
// it.  After a cut the text would close up at the block's begin; the tabs
// before a block are its own, so the next scan from the block's end finds
// the same blocks as a scan of the closed-up text would.
CutResult CutOwnButtons(const Text& text) {
    CutResult result;
    result.text.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        const ButtonScan scan = FindOwnButton(text, pos);
        if (scan.passedOther) result.passedOther = true;
        if (!scan.found) break;
        result.text.append(text, pos, scan.begin - pos);
        result.cut = true;
        pos = scan.end;
    }
    result.text.append(text, pos, Text::npos);
    return result;
}

// A doubtful document is kept rather than deleted: any start tag counts,
// one in a comment too (a button the user set aside is theirs to keep).
bool HasAnyButtonTag(const Text& text) {
    const std::u16string_view view(text);
    for (size_t pos = view.find(u"<Button"); pos != view.npos; pos = view.find(u"<Button", pos + 1))
        if (IsButtonStartTagAt(view, pos)) return true;
    return false;
}

bool HasButtonsStartTag(const Text& text) {
    return Contains(text, kButtonsStart);
}

bool MentionsButtons(const Text& text) {
    return Contains(text, u"Buttons");
}

// The working text ends at its first NUL, as a wide string of the Windows
// side does; the stored form carries no terminating NUL.
std::string Utf16DocumentBytes(const Text& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        if (unit == u'\0') break;
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

Text LineEndsFromCrLf(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        out += text[i];
    }
    return out;
}

Text LineEndsToCrLf(const Text& text) {
    Text out;
    out.reserve(text.size() + text.size() / 16);
    for (const char16_t unit : text) {
        if (unit == u'\n')
            out += u'\r';
        out += unit;
    }
    return out;
}

}  // namespace toolbar
