/*
 * Exercises the check that judges a toolbar rewrite by parsing the text before and after it and
 * comparing the buttons found. Document and Button assemble the fixtures, Inserted and Cut make
 * the regular results with the toolbar functions, and hand-written results show what a purely
 * textual edit can do to a document. Check passes each pair on with ParseWellFormedButtons as the
 * parser, which is why that parser has a test of its own first.
 */
#include "RewriteCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WellFormedXml.h"

using toolbar::Text;

namespace {

// Copies each char into one UTF-16 unit without decoding, so the input must be ASCII; a UTF-8
// sequence would come out as several wrong characters.
Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

Text Document(const Text& buttons)
{
    // Each button brings its own indentation and line end, so buttons can be joined with + and an
    // empty string gives an empty list.
    return u"<CadrelleToolbar>\n\t<Buttons>\n" + buttons + u"\t</Buttons>\n</CadrelleToolbar>";
}

// CDATA lets the action or the tool tip hold markup such as "</Buttons>" as plain text, which the
// cases below rely on.
Text Button(const Text& action, const Text& toolTip)
{
    return u"\t\t<Button>\n"
           u"\t\t\t<Action><![CDATA[" + action + u"]]></Action>\n"
           u"\t\t\t<ToolTip><![CDATA[" + toolTip + u"]]></ToolTip>\n"
           u"\t\t</Button>\n";
}

// Our button comes from the toolbar's own builder, so the fixtures follow its format; the two
// others are written by hand.
const Text kOwn = Widen(toolbar::BuildButtonElement("C:\\Tessaly\\SW\\"));
const Text kMail = Button(u"C:\\Apps\\mail.exe", u"Mail");
const Text kFares = Button(u"C:\\Apps\\fares.exe", u"Fares");

using toolbar::Rewrite;

bool Check(const Text& before, const Text& after, Rewrite purpose)
{
    return toolbar::IsSafeRewrite(before, after, purpose, ParseWellFormedButtons);
}

Text Inserted(const Text& text) { return toolbar::InsertButtonElement(text, kOwn).value(); }
Text Cut(const Text& text) { return toolbar::CutOwnButtons(text).text; }

}  // namespace

// The stand-in must tell well-formed from broken documents, or the cases
// below would prove nothing.
TEST(WellFormedXml, TellsWellFormedDocumentsFromBrokenOnes)
{
    // The rows cover the rules a loose parser would miss: only predefined entities and character
    // references count, so &nbsp; fails; "--" may not stand in a comment nor "]]>" in plain text;
    // there is one root element. A document type is refused too, although XML allows it.
    const struct {
        Text text;
        bool wellFormed;
    } cases[] = {
        {Document(kMail + kOwn), true},
        {u"<?xml version=\"1.0\"?>\n<!-- x -->\n<a b='1' c=\"&amp;&#65;&#x42;\"><b/><![CDATA[<]]></a>\n", true},
        {u"<a><!-- </a> --></a>", true},
        {u"<a></b>", false},
        {u"<a>", false},
        {u"<a></a><b></b>", false},
        {u"<a>&nbsp;</a>", false},
        {u"<a><!-- -- --></a>", false},
        {u"<a><![CDATA[x]]>]]></a>", false},
        {u"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", false},
        {u"<a b=\"<\"/>", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(ParseWellFormedButtons(c.text).has_value(), c.wellFormed);
    }
    // A parsed button runs from its start tag to its end tag. substr(2, size - 3) takes off the
    // three characters outside it: two leading tabs and the final line end.
    EXPECT_EQ(ParseWellFormedButtons(Document(kMail + u"\t\t<Button/>\n" + kFares)),
              (toolbar::ButtonList{kMail.substr(2, kMail.size() - 3), u"<Button/>",
                                   kFares.substr(2, kFares.size() - 3)}));
}

TEST(OtherButtons, LeavesOutEveryKindharbourButton)
{
    // Ownership goes by the tool tip, with its case: "Kindharbour Donate" is ours even with the
    // action "x", while "kindharbour" is another's even though its action lies in a Kindharbour
    // folder.
    const toolbar::ButtonList buttons = {kOwn, kMail, Button(u"x", u"Kindharbour Donate"), kFares,
                                         Button(u"C:\\Kindharbour\\kh.exe", u"kindharbour")};
    EXPECT_EQ(toolbar::OtherButtons(buttons),
              (toolbar::ButtonList{kMail, kFares, Button(u"C:\\Kindharbour\\kh.exe", u"kindharbour")}));
}

// One rewrite to judge. The purpose matters because an install has to leave a button of ours in
// the list, whereas a remove must leave none.
struct RewriteCase {
    const char* name;
    Text before;
    Text after;
    Rewrite purpose;
    bool safe;
};

TEST(IsSafeRewrite, LetsOnlyRewritesThroughThatKeepTheDocumentAndOtherButtons)
{
    // A tag inside a CDATA section or a comment, and what text operations
    // that took it for the real one made of the document.  Fixtures from
    // fuzzing.
    const Text cdataEndTag = Document(Button(u"</Buttons>", u"Odd") + kMail);
    // Our button set before the first "</Buttons>", which here is only text in the action of the
    // Odd button, so it lands inside that action and not in the list.
    const Text intoCData = u"<CadrelleToolbar>\n\t<Buttons>\n\t\t<Button>\n\t\t\t<Action><![CDATA[" + kOwn +
                           u"</Buttons>]]></Action>\n\t\t\t<ToolTip><![CDATA[Odd]]></ToolTip>\n\t\t</Button>\n" +
                           kMail + u"\t</Buttons>\n</CadrelleToolbar>";
    // The end tag in the comment comes before the real one. A cut that stops there leaves " -->"
    // and an end tag without a start, as the matching case spells out.
    const Text commentInOwn =
        Document(kMail + u"\t\t<Button>\n\t\t\t<ToolTip>Kindharbour</ToolTip><!-- </Button> -->\n\t\t</Button>\n");
    // A cut that starts at the tag in the comment and runs to the end of our button takes the
    // "-->" with it, so the comment is never closed.
    const Text commentedStartBeforeOwn = Document(kMail + u"\t\t<!-- <Button> -->\n" + kOwn);

    // Buttons are counted as the parser sees them. For an install, two of ours before and two
    // after pass, but one before and two after does not, since a button was added where one should
    // have been replaced. The other buttons must stay the same, in the same order. Where only text
    // in a comment goes, the list is unchanged and a remove passes.
    const std::vector<RewriteCase> cases = {
        {"install", Document(kMail + kFares), Inserted(Document(kMail + kFares)), Rewrite::install, true},
        {"remove", Document(kMail + kOwn + kFares), Cut(Document(kMail + kOwn + kFares)), Rewrite::remove, true},
        {"remove two of ours", Document(kOwn + kMail + kOwn), Document(kMail), Rewrite::remove, true},
        {"replace", Document(kMail + Button(u"D:\\Old\\KindHarb.exe", u"Kindharbour") + kFares),
         Document(kMail + kOwn + kFares), Rewrite::install, true},
        {"replace the first of two of ours", Document(kOwn + kMail + kOwn), Document(kOwn + kMail + kOwn),
         Rewrite::install, true},
        {"insertion into a CDATA section", cdataEndTag, intoCData, Rewrite::install, false},
        {"cut up to an end tag in a comment", commentInOwn,
         Document(kMail + u" -->\n\t\t</Button>\n"), Rewrite::remove, false},
        // What the scan did before it stopped at a second start tag.
        {"cut from a start tag in a comment", commentedStartBeforeOwn,
         Document(kMail + u"\t\t<!-- "), Rewrite::remove, false},
        {"another button changed", Document(kMail + kFares),
         Document(kMail + Button(u"C:\\Apps\\fares2.exe", u"Fares")), Rewrite::install, false},
        {"another button gone", Document(kMail + kOwn + kFares), Document(kMail), Rewrite::remove, false},
        {"other buttons in another order", Document(kMail + kFares), Document(kFares + kMail),
         Rewrite::install, false},
        // The Kindharbour button the host would show, or not: a button in a
        // comment is none.
        {"install into a comment", Document(kMail) + u"<!--" + Document(u"") + u"-->",
         Document(kMail) + u"<!--" + Document(kOwn) + u"-->", Rewrite::install, false},
        {"install that replaced a commented-out button",
         Document(kMail + u"\t\t<!--" + Button(u"x", u"Kindharbour") + u"-->\n"),
         Document(kMail + u"\t\t<!--" + kOwn + u"-->\n"), Rewrite::install, false},
        {"install beside a button of ours the scan did not see",
         Document(u"\t\t<Button id=\"1\"><ToolTip>x</ToolTip></Button>\n" + kOwn),
         Document(u"\t\t<Button id=\"1\"><ToolTip>x</ToolTip></Button>\n" + kOwn + kOwn), Rewrite::install,
         false},
        {"remove that left one of ours", Document(kOwn + kMail + kOwn), Document(kMail + kOwn),
         Rewrite::remove, false},
        {"remove of a button in a comment only", Document(kMail + u"\t\t<!--" + kOwn + u"-->\n"),
         Document(kMail + u"\t\t<!--" + u"-->\n"), Rewrite::remove, true},
        {"a document that did not parse has nothing to protect", u"<a><b></a>", u"garbage",
         Rewrite::install, true},
        // A DTD could give the document a meaning the check cannot see: it is
        // refused whatever the parser makes of it, before or after.
        {"a DTD before", u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", u"<", Rewrite::install, false},
        {"a DTD with a document the stand-in parses otherwise",
         u"<!DOCTYPE CadrelleToolbar>\n" + Document(kMail), u"<!DOCTYPE CadrelleToolbar>\n" + Inserted(Document(kMail)),
         Rewrite::install, false},
        {"a DTD only after", Document(kMail), u"<!DOCTYPE a>" + Inserted(Document(kMail)), Rewrite::install,
         false},
        {"well-formed before, broken after", Document(kMail), Document(kMail) + u"<", Rewrite::install, false},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.before, c.after, c.purpose), c.safe);
    }
}

TEST(IsSafeRewrite, ParsesTheNewTextOnlyWhenTheOldOneParsed)
{
    // Keeps every text handed to the parser, so that the test can see which ones were parsed and
    // in what order.
    std::vector<Text> parsed;
    const toolbar::ButtonParser recording = [&](const Text& text) {
        parsed.push_back(text);
        return ParseWellFormedButtons(text);
    };
    // The new text is well-formed, so the result alone would not show whether it was parsed; the
    // single recorded entry does.
    EXPECT_TRUE(toolbar::IsSafeRewrite(u"<broken", u"<a/>", Rewrite::remove, recording));
    EXPECT_EQ(parsed, std::vector<Text>{u"<broken"});
}

TEST(HoldsDocumentType, FindsTheDeclarationAnywhere)
{
    EXPECT_TRUE(toolbar::HoldsDocumentType(u"<!DOCTYPE a><a/>"));
    EXPECT_TRUE(toolbar::HoldsDocumentType(u"<?xml version=\"1.0\"?>\r\n<!DOCTYPE a SYSTEM \"a.dtd\">\r\n<a/>"));
    // The search is on the text alone: a declaration inside a comment counts as well, which can
    // only lead to a refusal too many. The word without "<!" does not count.
    EXPECT_TRUE(toolbar::HoldsDocumentType(Document(u"\t\t<!-- <!DOCTYPE -->\n")));
    EXPECT_FALSE(toolbar::HoldsDocumentType(Document(kMail)));
    EXPECT_FALSE(toolbar::HoldsDocumentType(u"<!-- DOCTYPE --><a/>"));
}
