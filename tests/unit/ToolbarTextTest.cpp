/*
 * Pins down the text editing that puts the Kindharbour button into a toolbar document, finds it
 * again and takes it out. FindOwnButton supplies the block bounds that ReplaceBlock uses,
 * CutOwnButtons removes such blocks, and InsertButtonElement places an element before the end tag
 * of the button list. The shared constants and builders make small documents with line feeds only,
 * which the tests join and compare as whole texts. The last part runs the UTF-16 path in its full
 * order: decode, line ends to LF, edit, line ends to CR LF, bytes.
 */
#include "ToolbarText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace std::string_literals;
using toolbar::ButtonScan;
using toolbar::CutResult;
using toolbar::Text;

namespace {

// The folder ends in a backslash because BuildButtonElement joins file names to it directly;
// without it the paths would run together as SWContent and SWKindHarb.exe.
const std::string kSwDir = "C:\\Tessaly\\SW\\";

// Every narrow text in these tests is ASCII, so widening is unit by unit.
Text Widen(const std::string& ascii) {
    return Text(ascii.begin(), ascii.end());
}

std::string Bytes(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}

// A toolbar document around the given button lines.
Text Document(const Text& buttons) {
    // Each piece passed in must end with its own line feed, since the tab of the closing Buttons
    // tag follows directly. No line feed comes after the root, so a test that expects one adds it,
    // as the UTF-16 tests do.
    return u"<CadrelleToolbar>\n\t<Buttons>\n" + buttons + u"\t</Buttons>\n</CadrelleToolbar>";
}

// A button block laid out as the installer lays it out.
Text Button(const Text& toolTip) {
    // The tool tip is the last element and the Action path names another program, so whether the
    // block counts as Kindharbour's depends on toolTip alone. The text goes raw into a CDATA
    // section and must not contain the section's end mark.
    return u"\t\t<Button>\n"
           u"\t\t\t<Action><![CDATA[C:\\Tools\\Other.exe]]></Action>\n"
           u"\t\t\t<ToolTip><![CDATA[" + toolTip + u"]]></ToolTip>\n"
           u"\t\t</Button>\n";
}

const Text kOwn = Button(u"Kindharbour");
const Text kOther = Button(u"Calculator");
// The Kindharbour button set aside in a comment, and buttons whose text
// holds tags that are none.
const Text kCommented = u"\t\t<!--" + kOwn + u"\t\t-->\n";
// If this start tag counted, the real start tag of a following kOwn would look like a second
// button inside an open block, and the scan would stop without finding ours.
const Text kCommentedStart = u"\t\t<!-- <Button> -->\n";
const Text kOtherWithComment =
    u"\t\t<Button>\n\t\t\t<!-- was </Button> -->\n\t\t\t<ToolTip>Calculator</ToolTip>\n\t\t</Button>\n";
// The CDATA text holds a start tag and an end tag. Read as tags, the inner start tag would stop
// the scan inside this block, and a kOwn placed after it would not be reached.
const Text kOtherWithCData =
    u"\t\t<Button>\n\t\t\t<Action><![CDATA[<Button></Button>]]></Action>\n"
    u"\t\t\t<ToolTip>Calculator</ToolTip>\n\t\t</Button>\n";

Text Repeated(const Text& piece, int times) {
    Text text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

Text Many(const Text& piece, int times) { return Document(Repeated(piece, times)); }

}  // namespace

// ---- Texts the installer writes ----------------------------------------

TEST(NewDocumentText, IsTheFivePiecesWithoutDeclarationOrFinalLineEnd) {
    EXPECT_EQ(std::string(toolbar::kNewDocumentText),
              "<CadrelleToolbar>\n"
              "\t<BitmapSizeX>32</BitmapSizeX>\n"
              "\t<BitmapSizeY>32</BitmapSizeY>\n"
              "\t<Buttons>\n"
              "\t</Buttons>\n"
              "</CadrelleToolbar>");
}

TEST(BuildButtonElement, IsTheEightLinesWithTheSoftwareFolder) {
    // The element starts with its two tabs and ends with one line feed, the same stretch that
    // FindOwnButton counts as the block. That match lets a later replace or cut leave no stray
    // tabs or empty lines.
    EXPECT_EQ(toolbar::BuildButtonElement(kSwDir),
              "\t\t<Button>\n"
              "\t\t\t<Picture><![CDATA[C:\\Tessaly\\SW\\Content\\Toolbar Artwork\\Kindharbour.bmp]]></Picture>\n"
              "\t\t\t<Transparent>N</Transparent>\n"
              "\t\t\t<ActionType>E</ActionType>\n"
              "\t\t\t<Action><![CDATA[C:\\Tessaly\\SW\\KindHarb.exe]]></Action>\n"
              "\t\t\t<Argument><![CDATA[]]></Argument>\n"
              "\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\n"
              "\t\t</Button>\n");
}

TEST(BuildButtonElement, AppendsFileNamesWithoutAddingASeparator) {
    const std::string element = toolbar::BuildButtonElement("D:\\Host");
    EXPECT_NE(element.find("<![CDATA[D:\\HostContent\\Toolbar Artwork\\Kindharbour.bmp]]>"),
              std::string::npos);
    EXPECT_NE(element.find("<![CDATA[D:\\HostKindHarb.exe]]>"), std::string::npos);
}

// ---- Recognising the Kindharbour button --------------------------------

struct ToolTipCase {
    const char* name;
    Text block;
    bool own;
};

TEST(FindOwnButton, RecognisesTheButtonOnlyByTheWordFromItsFirstToolTipOn) {
    // The word counts anywhere between the first ToolTip start tag and the block's end, in exact
    // case. So an Action path after the tool tip marks the block as ours, even though the tip says
    // Donate, while a Picture path before it does not.
    const std::vector<ToolTipCase> cases = {
        {"the word alone", Button(u"Kindharbour"), true},
        {"the word with more text", Button(u"Kindharbour Donate"), true},
        {"the word inside a longer tip", Button(u"Give to Kindharbour now"), true},
        {"lower case", Button(u"kindharbour"), false},
        {"upper case", Button(u"KINDHARBOUR"), false},
        {"word in Picture before the tool tip",
         u"\t\t<Button>\n"
         u"\t\t\t<Picture><![CDATA[C:\\Art\\Kindharbour.bmp]]></Picture>\n"
         u"\t\t\t<ToolTip><![CDATA[Calculator]]></ToolTip>\n"
         u"\t\t</Button>\n",
         false},
        {"word in Action after the tool tip",
         u"\t\t<Button>\n"
         u"\t\t\t<ToolTip><![CDATA[Donate]]></ToolTip>\n"
         u"\t\t\t<Action><![CDATA[C:\\SW\\Kindharbour.exe]]></Action>\n"
         u"\t\t</Button>\n",
         true},
        {"no tool tip at all",
         u"\t\t<Button>\n"
         u"\t\t\t<Action><![CDATA[C:\\SW\\Kindharbour.exe]]></Action>\n"
         u"\t\t</Button>\n",
         false},
        {"tool tip tag in other case",
         u"\t\t<Button>\n"
         u"\t\t\t<Tooltip><![CDATA[Kindharbour]]></Tooltip>\n"
         u"\t\t</Button>\n",
         false},
    };
    // This has to repeat the opening of Document character for character, for the expected begin
    // and end are measured from its length. The tabs before the start tag belong to the block, so
    // begin is exactly prefix.size().
    const Text prefix = u"<CadrelleToolbar>\n\t<Buttons>\n";
    for (const ToolTipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonScan scan = toolbar::FindOwnButton(Document(c.block), 0);
        EXPECT_EQ(scan.found, c.own);
        EXPECT_EQ(scan.passedOther, !c.own);
        if (c.own) {
            EXPECT_EQ(scan.begin, prefix.size());
            EXPECT_EQ(scan.end, prefix.size() + c.block.size());
        }
    }
}

TEST(FindOwnButton, FindsNothingInADocumentWithoutButtons) {
    const Text text = Widen(toolbar::kNewDocumentText);
    const ButtonScan scan = toolbar::FindOwnButton(text, 0);
    EXPECT_FALSE(scan.found);
    EXPECT_FALSE(scan.passedOther);
}

TEST(FindOwnButton, StopsWhenATagIsMissing) {
    // Both tags of a block are needed, whatever the tool tip says. A block that is not closed is
    // not reported as passed either, because passedOther counts complete blocks.
    const std::vector<Text> texts = {
        u"",
        u"\t\t<Button>\n\t\t\t<ToolTip>Kindharbour</ToolTip>\n",
        u"\t\t\t<ToolTip>Kindharbour</ToolTip>\n\t\t</Button>\n",
    };
    for (const Text& text : texts) {
        const ButtonScan scan = toolbar::FindOwnButton(text, 0);
        EXPECT_FALSE(scan.found);
        EXPECT_FALSE(scan.passedOther);
    }
}

TEST(FindOwnButton, FindsTheFirstOfTwoKindharbourBlocks) {
    const Text first = Button(u"Kindharbour Donate");
    const Text text = u"<Buttons>\n" + first + kOwn + u"</Buttons>";
    const ButtonScan scan = toolbar::FindOwnButton(text, 0);
    ASSERT_TRUE(scan.found);
    // The list's start tag and its line feed take 9 + 1 = 10 units, so the tabs of the first block
    // begin at 10.
    EXPECT_EQ(scan.begin, 10u);
    EXPECT_EQ(scan.end, 10u + first.size());
    EXPECT_FALSE(scan.passedOther);
}

TEST(FindOwnButton, StartsAtTheGivenPositionAndReportsBlocksPassed) {
    const Text text = u"<Buttons>\n" + kOwn + kOther + kOwn + u"</Buttons>";
    // The second own block lies behind 10 units of opening, the first own block and the other one.
    // The scan below starts past the first own block, yet begin and end still count from the start
    // of the whole text.
    const size_t second = 10 + kOwn.size() + kOther.size();
    const ButtonScan scan = toolbar::FindOwnButton(text, 10 + kOwn.size());
    ASSERT_TRUE(scan.found);
    EXPECT_EQ(scan.begin, second);
    EXPECT_EQ(scan.end, second + kOwn.size());
    EXPECT_TRUE(scan.passedOther);
}

TEST(FindOwnButton, ABlockOpenedWithAttributesHidesEveryButtonAfterIt) {
    // Only the bare start tag opens a block; one with attributes ends the scan. passedOther
    // therefore tells just what was passed up to that point: false with the tagged button first,
    // true with kOther before it, although both documents hold other buttons.
    const Text tagged = u"\t\t<Button id=\"x\">\n\t\t\t<ToolTip>Calculator</ToolTip>\n\t\t</Button>\n";
    {
        SCOPED_TRACE("tagged button first");
        const ButtonScan scan = toolbar::FindOwnButton(Document(tagged + kOther + kOwn), 0);
        EXPECT_FALSE(scan.found);
        EXPECT_FALSE(scan.passedOther);
    }
    {
        SCOPED_TRACE("another button before the tagged one");
        const ButtonScan scan = toolbar::FindOwnButton(Document(kOther + tagged + kOwn), 0);
        EXPECT_FALSE(scan.found);
        EXPECT_TRUE(scan.passedOther);
    }
}

// ---- Two buttons are never one block --------------------------------------
// Documents in which the "</Button>" after a "<Button>" belongs to a later
// button: the scan stops at the later button's start tag, so that nobody's
// button is cut or replaced together with ours.  Fixtures from fuzzing.

struct ScanStopCase {
    const char* name;
    Text text;
    bool passedOther;  // of the first scan, which finds nothing
    Text afterCut;
    bool cut;
};

TEST(FindOwnButton, StopsAtAButtonStartTagBeforeTheEndTag) {
    // A button whose end tag has a blank in it: "</Button >" is no end tag
    // to the scan, so the next "</Button>" is ours.
    const Text blankInEndTag =
        u"\t\t<Button>\n\t\t\t<ToolTip><![CDATA[Mail]]></ToolTip>\n\t\t</Button >\n";
    // The empty-element form also counts as a button start, so the open block before it is not
    // joined to the end tag of the kOwn that follows.
    const Text unclosedEmpty = u"\t\t<Button>\n\t\t<Button/>\n";
    // Taken from the first start tag to the end tag, this text holds the word in a tool tip and
    // would pass as ours, but the tool tip belongs to the inner button with the attribute. Cutting
    // the stretch would remove both.
    const Text unclosedThenTaggedOwn =
        u"\t\t<Button>\n\t\t<Button id=\"k\">\n\t\t\t<ToolTip>Kindharbour</ToolTip>\n\t\t</Button>\n";
    const std::vector<ScanStopCase> cases = {
        {"end tag with a blank, then ours", Document(blankInEndTag + kOwn), false,
         Document(blankInEndTag + kOwn), false},
        {"start tag with attributes inside the block", Document(unclosedThenTaggedOwn), false,
         Document(unclosedThenTaggedOwn), false},
        {"empty-element button inside the block", Document(unclosedEmpty + kOwn), false,
         Document(unclosedEmpty + kOwn), false},
    };
    for (const ScanStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonScan scan = toolbar::FindOwnButton(c.text, 0);
        EXPECT_FALSE(scan.found);
        EXPECT_EQ(scan.passedOther, c.passedOther);
        const CutResult result = toolbar::CutOwnButtons(c.text);
        EXPECT_EQ(result.text, c.afterCut);
        EXPECT_EQ(result.cut, c.cut);
    }
}

TEST(CutOwnButtons, CutsOurButtonBeforeTheStopAndKeepsTheRest) {
    const Text blankInEndTag =
        u"\t\t<Button>\n\t\t\t<ToolTip><![CDATA[Mail]]></ToolTip>\n\t\t</Button >\n";
    const CutResult result = toolbar::CutOwnButtons(Document(kOwn + blankInEndTag + kOwn));
    EXPECT_TRUE(result.cut);
    // False although the Mail button is still there, because its block was not completed. This
    // flag alone does not show that the document still holds a button; HasAnyButtonTag does.
    EXPECT_FALSE(result.passedOther);
    EXPECT_EQ(result.text, Document(blankInEndTag + kOwn));
    EXPECT_TRUE(toolbar::HasAnyButtonTag(result.text)) << "the document must be kept";
}

// ---- Block bounds: tabs before, line feeds after ------------------------

struct BoundsCase {
    const char* name;
    Text text;
    size_t begin;
    size_t end;
    Text afterCut;
    Text afterReplace;  // by the element "E"
};

TEST(FindOwnButton, BlockTakesTabsBeforeAndLineFeedsAfterButNoOtherSpace) {
    const Text b = u"<Button><ToolTip>Kindharbour</ToolTip></Button>";  // 47 units
    ASSERT_EQ(b.size(), 47u);
    // First row traced: A is unit 0 and the tabs are 1 and 2, so begin is 1; the tag starts at 3,
    // the block text ends at 3 + 47 = 50, and two line feeds bring end to 52. In the third row the
    // space at 2 halts the walk back, so only the tab at 3 is taken and begin is 3.
    const std::vector<BoundsCase> cases = {
        {"tabs and line feeds", u"A\t\t" + b + u"\n\nB", 1, 52, u"AB", u"AEB"},
        {"spaces before stay", u"A  " + b + u"\nB", 3, 51, u"A  B", u"A  EB"},
        {"space between tab and tag stops the tabs", u"A\t \t" + b + u"\nB", 3, 52,
         u"A\t B", u"A\t EB"},
        {"carriage return after stays", u"A\t" + b + u"\r\nB", 1, 49, u"A\r\nB",
         u"AE\r\nB"},
        {"line feeds up to a carriage return", u"A" + b + u"\n\r\nB", 1, 49, u"A\r\nB",
         u"AE\r\nB"},
        {"at both ends of the text", u"\t\t" + b + u"\n\n", 0, 51, u"", u"E"},
        {"without surroundings", b, 0, 47, u"", u"E"},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonScan scan = toolbar::FindOwnButton(c.text, 0);
        ASSERT_TRUE(scan.found);
        EXPECT_EQ(scan.begin, c.begin);
        EXPECT_EQ(scan.end, c.end);
        EXPECT_EQ(toolbar::CutOwnButtons(c.text).text, c.afterCut);
        EXPECT_EQ(toolbar::ReplaceBlock(c.text, scan, u"E"), c.afterReplace);
    }
}

TEST(ReplaceBlock, EmptyLinesAfterTheBlockDisappearAndTheElementEndsWithOneLineEnd) {
    const Text element = Widen(toolbar::BuildButtonElement(kSwDir));
    const Text old = Button(u"Kindharbour Donate");
    // The old block ends with its own line feed and three more follow. The scan takes all four
    // into the block and the element brings back one, so kOther starts on the next line without a
    // gap.
    const Text text = Document(kOther + old + u"\n\n\n" + kOther);
    const ButtonScan scan = toolbar::FindOwnButton(text, 0);
    ASSERT_TRUE(scan.found);
    EXPECT_EQ(toolbar::ReplaceBlock(text, scan, element), Document(kOther + element + kOther));
}

TEST(ReplaceBlock, ReplacesOnlyTheFirstOfTwoKindharbourBlocks) {
    const Text text = Document(kOwn + kOther + kOwn);
    const ButtonScan scan = toolbar::FindOwnButton(text, 0);
    ASSERT_TRUE(scan.found);
    EXPECT_EQ(toolbar::ReplaceBlock(text, scan, u"\t\t<New/>\n"),
              Document(u"\t\t<New/>\n" + kOther + kOwn));
}

// ---- Cutting ------------------------------------------------------------

struct CutCase {
    const char* name;
    Text text;
    Text expected;
    bool cut;
    bool passedOther;
};

TEST(CutOwnButtons, CutsEveryKindharbourBlockAndNotesOtherButtons) {
    const Text tagged = u"\t\t<Button id=\"x\">\n\t\t\t<ToolTip>Calculator</ToolTip>\n\t\t</Button>\n";
    // All four pairs of cut and passedOther occur in these rows, since neither flag follows from
    // the other. In the row with blank lines between, the first block takes its line feed and two
    // more, the second its own and one, so the list ends up empty.
    const std::vector<CutCase> cases = {
        {"only the Kindharbour button", Document(kOwn), Document(u""), true, false},
        {"two Kindharbour buttons only", Document(kOwn + Button(u"Kindharbour Donate")),
         Document(u""), true, false},
        {"two Kindharbour buttons and another", Document(kOwn + kOther + kOwn),
         Document(kOther), true, true},
        {"another button after the last cut one", Document(kOwn + kOther), Document(kOther),
         true, true},
        {"another button before", Document(kOther + kOwn), Document(kOther), true, true},
        {"lower-case word only", Document(Button(u"kindharbour")),
         Document(Button(u"kindharbour")), false, true},
        {"no buttons", Document(u""), Document(u""), false, false},
        {"hidden behind a tagged button", Document(tagged + kOwn), Document(tagged + kOwn),
         false, false},
        {"Kindharbour blocks with blank lines between", Document(kOwn + u"\n\n" + kOwn + u"\n"),
         Document(u""), true, false},
        // What stands in a comment is the user's text, not a button: it is
        // neither cut nor does it end a block.
        {"a commented-out Kindharbour button", Document(kCommented),
         Document(kCommented), false, false},
        {"a commented-out Kindharbour button beside ours", Document(kCommented + kOwn),
         Document(kCommented), true, false},
        {"a commented start tag before ours", Document(kCommentedStart + kOwn),
         Document(kCommentedStart), true, false},
        {"another button, a commented start tag, ours", Document(kOther + kCommentedStart + kOwn),
         Document(kOther + kCommentedStart), true, true},
        {"an old end tag in a comment inside another button",
         Document(kOtherWithComment + kOwn), Document(kOtherWithComment), true, true},
        {"a button tag in a CDATA section", Document(kOtherWithCData + kOwn),
         Document(kOtherWithCData), true, true},
        {"an unterminated comment hides what follows", Document(u"<!-- " + kOwn),
         Document(u"<!-- " + kOwn), false, false},
        {"thousands of Kindharbour buttons between others", Many(kOwn + kOther, 3000),
         Document(Repeated(kOther, 3000)), true, true},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CutResult result = toolbar::CutOwnButtons(c.text);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.cut, c.cut);
        EXPECT_EQ(result.passedOther, c.passedOther);
    }
}

// ---- Insertion ----------------------------------------------------------

TEST(InsertButtonElement, IntoTheNewDocumentGivesTheFourteenLines) {
    const Text element = Widen(toolbar::BuildButtonElement(kSwDir));
    const std::optional<Text> result =
        toolbar::InsertButtonElement(Widen(toolbar::kNewDocumentText), element);
    ASSERT_TRUE(result.has_value());
    // Six lines of the new document plus the element's eight. The element lands in front of the
    // tab before the closing list tag, so both keep their indentation.
    EXPECT_EQ(*result,
              u"<CadrelleToolbar>\n"
              u"\t<BitmapSizeX>32</BitmapSizeX>\n"
              u"\t<BitmapSizeY>32</BitmapSizeY>\n"
              u"\t<Buttons>\n"
              u"\t\t<Button>\n"
              u"\t\t\t<Picture><![CDATA[C:\\Tessaly\\SW\\Content\\Toolbar Artwork\\Kindharbour.bmp]]></Picture>\n"
              u"\t\t\t<Transparent>N</Transparent>\n"
              u"\t\t\t<ActionType>E</ActionType>\n"
              u"\t\t\t<Action><![CDATA[C:\\Tessaly\\SW\\KindHarb.exe]]></Action>\n"
              u"\t\t\t<Argument><![CDATA[]]></Argument>\n"
              u"\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\n"
              u"\t\t</Button>\n"
              u"\t</Buttons>\n"
              u"</CadrelleToolbar>");
}

TEST(InsertButtonElement, TheInsertedElementIsFoundAsOneWholeBlock) {
    const Text element = Widen(toolbar::BuildButtonElement(kSwDir));
    const Text before = Widen(toolbar::kNewDocumentText);
    const Text after = *toolbar::InsertButtonElement(before, element);
    const ButtonScan scan = toolbar::FindOwnButton(after, 0);
    ASSERT_TRUE(scan.found);
    EXPECT_EQ(after.substr(scan.begin, scan.end - scan.begin), element);
    EXPECT_FALSE(scan.passedOther);
    EXPECT_EQ(toolbar::CutOwnButtons(after).text, before);
}

struct InsertCase {
    const char* name;
    Text text;
    Text expected;
};

TEST(InsertButtonElement, GoesBeforeTheTabsOfTheFirstEndTag) {
    // The insertion point walks back from the tag over tabs alone. With space then tab, E lands
    // between the two; with four spaces it lands directly before the tag, as no tab is there to
    // step over.
    const std::vector<InsertCase> cases = {
        {"tabs before", u"<Buttons>\n\t\t</Buttons>", u"<Buttons>\nE\t\t</Buttons>"},
        {"spaces before", u"<Buttons>\n    </Buttons>", u"<Buttons>\n    E</Buttons>"},
        {"space then tab", u"<Buttons>\n \t</Buttons>", u"<Buttons>\n E\t</Buttons>"},
        {"tabs at the start of the text", u"\t\t</Buttons>", u"E\t\t</Buttons>"},
        {"nothing before on the line", u"<Buttons></Buttons>", u"<Buttons>E</Buttons>"},
        {"first of two end tags", u"\t</Buttons>\n\t</Buttons>", u"E\t</Buttons>\n\t</Buttons>"},
        {"button end tags do not count", u"\t</Button>\n\t</Buttons>",
         u"\t</Button>\nE\t</Buttons>"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolbar::InsertButtonElement(c.text, u"E"), std::optional<Text>(c.expected));
    }
}

// An old "</Buttons>" in a comment before the real one is no place for
// the button: inside the comment the host would show nothing.
TEST(InsertButtonElement, GoesBeforeTheFirstEndTagOutsideComments) {
    const Text comment = u"\t<!-- old toolbar:\n\t</Buttons>\n\t-->\n";
    const Text text = u"<CadrelleToolbar>\n" + comment + u"\t<Buttons>\n" + kOther +
                      u"\t</Buttons>\n</CadrelleToolbar>";
    const std::optional<Text> result = toolbar::InsertButtonElement(text, kOwn);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, u"<CadrelleToolbar>\n" + comment + u"\t<Buttons>\n" + kOther + kOwn +
                           u"\t</Buttons>\n</CadrelleToolbar>");
    EXPECT_FALSE(toolbar::InsertButtonElement(u"<!-- </Buttons> -->", kOwn).has_value());
}

TEST(InsertButtonElement, FailsWithoutTheEndTag) {
    const std::vector<Text> texts = {
        u"",
        u"<CadrelleToolbar>\n\t<Buttons>\n\t\t<Button>\n\t\t</Button>\n</CadrelleToolbar>",
        u"<CadrelleToolbar><Buttons/></CadrelleToolbar>",
        u"<Buttons>\n\t</buttons>",
    };
    for (const Text& text : texts) {
        EXPECT_EQ(toolbar::InsertButtonElement(text, u"E"), std::nullopt);
    }
}

// ---- Tag tests ----------------------------------------------------------

TEST(HasAnyButtonTag, CountsButtonStartTagsOfAnyFormButNotButtons) {
    // Unlike the scan, this test also counts a tag inside a comment, and it accepts any form of
    // start tag, even one broken off at the end of the text. What follows the name decides: the
    // list tag fails because an s comes next.
    const struct {
        Text text;
        bool expected;
    } cases[] = {
        {u"<Button>", true},
        {u"<Button id=\"x\">", true},
        {u"<Button/>", true},
        {u"<Buttons>\n\t<Button id=\"x\"></Button>\n</Buttons>", true},
        {u"\t\t<Button", true},
        {u"<!-- <Button> -->", true},  // set aside by the user: the document is kept
        {u"", false},
        {u"<Buttons>\n\t</Buttons>", false},
        {u"<Buttons/>", false},
        {u"</Button>", false},
        {u"<button>", false},
        {Widen(toolbar::kNewDocumentText), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(toolbar::HasAnyButtonTag(c.text), c.expected);
    }
}

TEST(ButtonsTests, StartTagAndMentionAreTestedSeparately) {
    const struct {
        Text text;
        bool startTag;
        bool mention;
    } cases[] = {
        {u"<CadrelleToolbar><Buttons>\n</Buttons></CadrelleToolbar>", true, true},
        {u"<CadrelleToolbar><Buttons/></CadrelleToolbar>", false, true},
        {u"</Buttons>", false, true},
        {u"<Buttons >", false, true},
        {u"<Button></Button>", false, false},
        {u"<buttons>", false, false},
        {u"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(toolbar::HasButtonsStartTag(c.text), c.startTag);
        EXPECT_EQ(toolbar::MentionsButtons(c.text), c.mention);
    }
}

// ---- UTF-16 storage form ------------------------------------------------

TEST(Utf16DocumentBytes, IsTheByteOrderMarkThenLittleEndianUnitsUpToTheFirstNul) {
    // Low byte first: the euro sign U+20AC is stored as AC 20, and U+1F600 as the units D83D DE00,
    // so 3D D8 00 DE. The rows with a NUL use the s suffix, since a plain literal would already
    // end at the NUL when the Text is built and the function's own stop would go untested.
    const struct {
        const char* name;
        Text text;
        std::string bytes;
    } cases[] = {
        {"empty", u"", Bytes({0xFF, 0xFE})},
        {"ASCII", u"<A>", Bytes({0xFF, 0xFE, 0x3C, 0x00, 0x41, 0x00, 0x3E, 0x00})},
        {"line feeds stay alone", u"a\nb\n",
         Bytes({0xFF, 0xFE, 0x61, 0x00, 0x0A, 0x00, 0x62, 0x00, 0x0A, 0x00})},
        {"carriage returns stay", u"\r\n", Bytes({0xFF, 0xFE, 0x0D, 0x00, 0x0A, 0x00})},
        {"e acute and euro sign", u"\u00e9\u20ac", Bytes({0xFF, 0xFE, 0xE9, 0x00, 0xAC, 0x20})},
        {"surrogate pair", u"\U0001F600", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE})},
        {"embedded NUL ends the text", u"ab\0cd"s, Bytes({0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00})},
        {"leading NUL", u"\0x"s, Bytes({0xFF, 0xFE})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolbar::Utf16DocumentBytes(c.text), c.bytes);
    }
}

TEST(Utf16DocumentBytes, ADocumentWithAnInsertedElementKeepsItsLineFeeds) {
    const Text text = *toolbar::InsertButtonElement(u"<Buttons>\n</Buttons>", u"<Button>\n");
    // The s suffix keeps the zero bytes in the expected text; as plain C strings the pieces would
    // end at the first one. The explicit zero at the end of each text piece is the high byte of
    // its last unit.
    EXPECT_EQ(toolbar::Utf16DocumentBytes(text),
              "\xFF\xFE"s + "<\0B\0u\0t\0t\0o\0n\0s\0>\0\n\0"s + "<\0B\0u\0t\0t\0o\0n\0>\0\n\0"s +
                  "<\0/\0B\0u\0t\0t\0o\0n\0s\0>\0"s);
}

// ---- Line ends of a UTF-16 document's working text ------------------------

TEST(LineEnds, CrLfPairsBecomeLineFeedsAndBack) {
    // Each row has to hold in both directions. In the row with CR CR LF, reading drops only the CR
    // next to the line feed and leaves CR LF; writing then adds a CR before that line feed though
    // one already stands there, which restores the stored text.
    const struct {
        const char* name;
        Text stored;   // as the parser gives it, and as it goes to the file
        Text working;
    } cases[] = {
        {"none", u"<A/>", u"<A/>"},
        {"CR LF", u"a\r\nb\r\n", u"a\nb\n"},
        {"empty lines", u"\r\n\r\n\r\n", u"\n\n\n"},
        {"a lone CR stays", u"a\rb", u"a\rb"},
        {"a CR before a CR LF stays", u"a\r\r\nb", u"a\r\nb"},
        {"a CR at the end stays", u"a\r", u"a\r"},
        {"tabs and blanks stay", u"\t \r\n\t\t", u"\t \n\t\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolbar::LineEndsFromCrLf(c.stored), c.working);
        EXPECT_EQ(toolbar::LineEndsToCrLf(c.working), c.stored);
    }
    // A lone line feed (not in the parser's text) goes to the file as CR LF.
    EXPECT_EQ(toolbar::LineEndsFromCrLf(u"a\nb"), u"a\nb");
    EXPECT_EQ(toolbar::LineEndsToCrLf(u"a\nb"), u"a\r\nb");
}

// Install and remove on a UTF-16 document as the actions do them, through a
// stand-in for the XML parser that gives the document's text the way the
// parser does: every line end as CR LF, the blanks after the root dropped
// and one CR LF there instead.
namespace {

Text ParserText(const std::string& bytes) {
    Text units;
    // Starts after the two bytes of the byte order mark; an odd byte at the end is left out. The
    // casts to unsigned char keep a byte such as 0xE9 from being sign-extended into the high half
    // of the unit.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    Text text;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r' || units[i] == u'\n') {
            // A CR LF pair is taken as one line end by skipping its second unit; a lone CR or LF
            // also becomes CR LF. CR CR LF thus gives two line ends.
            if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')
                ++i;
            text += u"\r\n";
        } else {
            text += units[i];
        }
    }
    // Drops whatever stands after the last closing bracket. If the text has none, find_last_of
    // gives npos, npos + 1 wraps to 0, and the whole text goes.
    text.erase(text.find_last_of(u'>') + 1);
    return text + u"\r\n";
}

std::string InstallUtf16(const std::string& bytes) {
    // The edit needs text with line feeds alone. LineEndsToCrLf puts a CR before every line feed,
    // so a CR LF left in would come out as CR CR LF, and the next ParserText would read that as
    // two line ends, adding an empty line.
    Text text = toolbar::LineEndsFromCrLf(ParserText(bytes));
    const Text element = Widen(toolbar::BuildButtonElement(kSwDir));
    // An existing own button is rebuilt in place, so its position among the others stays. Only
    // without one is the element inserted, and then the document must have a closing list tag
    // outside comments, as the optional is read unchecked.
    const ButtonScan own = toolbar::FindOwnButton(text, 0);
    text = own.found ? toolbar::ReplaceBlock(text, own, element)
                     : *toolbar::InsertButtonElement(text, element);
    return toolbar::Utf16DocumentBytes(toolbar::LineEndsToCrLf(text));
}

std::string RemoveUtf16(const std::string& bytes) {
    const CutResult cut = toolbar::CutOwnButtons(toolbar::LineEndsFromCrLf(ParserText(bytes)));
    // The caller must pass a document with an own button. A miss is recorded as a failure but does
    // not stop the helper, so bytes are returned in either case.
    EXPECT_TRUE(cut.cut);
    return toolbar::Utf16DocumentBytes(toolbar::LineEndsToCrLf(cut.text));
}

// The host's form of a document: UTF-16 with CR LF line ends.
std::string HostUtf16(const Text& text) {
    return toolbar::Utf16DocumentBytes(toolbar::LineEndsToCrLf(text));
}

}  // namespace

TEST(LineEnds, RepeatedInstallsOfAUtf16DocumentLeaveItAsTheFirstLeftIt) {
    const Text own = Widen(toolbar::BuildButtonElement(kSwDir));
    const struct {
        const char* name;
        Text document;
        Text installed;  // the parser's CR LF after the root stays
    } cases[] = {
        {"added after the others", Document(kOther + kOther), Document(kOther + kOther + own) + u"\n"},
        {"rebuilt between the others", Document(kOther + kOwn + kOther),
         Document(kOther + own + kOther) + u"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = InstallUtf16(HostUtf16(c.document));
        EXPECT_EQ(first, HostUtf16(c.installed));
        std::string again = first;
        // Each run reads the output of the one before, so a change that repeats would pile up and
        // show. From the second run on, the own button is found and replaced by an identical
        // element, and the line end after the root is dropped and put back once.
        for (int run = 2; run <= 4; ++run) {
            again = InstallUtf16(again);
            EXPECT_EQ(again, first) << "install " << run;
        }
    }
}

TEST(LineEnds, InstallThenRemoveOfAUtf16DocumentGivesTheSameBytesEveryTime) {
    const std::string original = HostUtf16(Document(kOther + kOther));
    const std::string installed = InstallUtf16(original);
    const std::string removed = RemoveUtf16(installed);
    // The result is not the original: the line end after the root, added by the first parse,
    // remains. From here on the cycle is closed, as the next two checks show by going back and
    // forth between installed and removed.
    EXPECT_EQ(removed, HostUtf16(Document(kOther + kOther) + u"\n"));
    EXPECT_EQ(InstallUtf16(removed), installed);
    EXPECT_EQ(RemoveUtf16(InstallUtf16(removed)), removed);
}
