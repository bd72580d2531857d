// End-to-end tests of the installer's care for the user's files, run under
// Wine on a workstation of the host suite: documents that must never be
// rewritten (a NUL byte, a DTD, tags hidden in comments and CDATA sections),
// a host save that lands while an action runs, a look at the document that
// fails for another reason than absence, a read-only launcher in the
// installer's folder, and folders in which no file can be created.
//
// The folder cases need the Linux side: a folder made immutable
// (chattr +i) takes no new file while the document in it stays writable,
// and a small full tmpfs makes a write fail half-way.  They run in two
// stages under data-safety.sh:
//
//   KH_SAFETY_STAGE=prepare  lays the workstation out and lists what the
//                            script is to do, one "fill FOLDER" or
//                            "immutable FOLDER" a line, in C:\e2e\linux.txt
//   (the script mounts and locks)
//   KH_SAFETY_STAGE=check    runs the installer and checks the files
//
// Without KH_SAFETY_STAGE those cases are skipped under Wine.  On Windows
// the cases with a toolbar folder that takes no new file run in one go: the
// folder gets an entry that denies everyone adding, deleting and renaming
// its files, its files one that denies their deletion (undone when the case
// ends).  A full disk has no such form short of a small volume of its own,
// and the user's temporary folder is not locked: those cases are skipped
// there, with the reason.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "AccessControl.h"
#include "ExpectedTexts.h"
#include "Files.h"
#include "FolderWatch.h"
#include "LogEvents.h"
#include "Platform.h"
#include "Process.h"
#include "Profile.h"
#include "ShellOpen.h"
#include "ToolbarDocuments.h"
#include "VirusScanner.h"
#include "Windows.h"
#include "Workstation.h"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------
// What the user reads

std::string DocumentChanged(const std::string& path)
{
    return "The file " + path + " was changed while this program was running." + kNoAction;
}

// ---------------------------------------------------------------------------
// Toolbar documents: another button of someone else's

const std::string kMailButton = Button("C:\\Apps\\mail.bmp", "C:\\Apps\\mail.exe", "Mail");

// ---------------------------------------------------------------------------
// Runs of the installer

struct InstallerRun {
    Process process;
    InstallerView view;
};

InstallerRun OpenInstaller()
{
    Process process = Workstation::StartInstaller();
    InstallerView view = WaitForInstaller(process);
    return {std::move(process), view};
}

// The dialog's button pressed; the text of the message box that follows,
// answered with its OK.
std::string Press(const InstallerRun& run, int button)
{
    Click(run.view.dialog, button);
    return AnswerMessageBox(run.process);
}

const char* ButtonName(int button) { return button == kIdOk ? "OK" : "Remove"; }

std::string DocumentPath() { return Workstation::ToolbarDocument(); }

// A comment that makes the document large: writing it takes a while.
std::string LargeComment() { return "\t<!-- " + std::string(1 << 20, '=') + " -->\n"; }

class DataSafetyTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_workstation.Reset();
        m_workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        WriteBytes(Workstation::Launcher(), "an older KindHarb.exe");
    }

    Workstation m_workstation;
};

// Registers the browser's stand-in once per test program.
class ShellOpenRecorder : public testing::Environment {
public:
    void SetUp() override { RegisterOpenRecorder(PathFromTestProgram("recorder.exe")); }
};
[[maybe_unused]] testing::Environment* const recorder =
    testing::AddGlobalTestEnvironment(new ShellOpenRecorder);

// ---------------------------------------------------------------------------
// DTDs in a UTF-16 document: the parser must neither fetch anything nor
// expand entities.  What it would fetch is a named pipe of this test, which
// tells whether anyone opened it.

constexpr char kProbePipe[] = "\\\\.\\pipe\\KindharbourParserProbe";

class PipeProbe {
public:
    PipeProbe()
        : m_pipe(CreateNamedPipeA(kProbePipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr)),
          m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        if (m_pipe == INVALID_HANDLE_VALUE || !m_event)
            Fail("cannot create the probe pipe", true);
        m_overlapped.hEvent = m_event;
        if (!ConnectNamedPipe(m_pipe, &m_overlapped) && GetLastError() == ERROR_PIPE_CONNECTED)
            m_connected = true;
    }
    ~PipeProbe()
    {
        CancelIo(m_pipe);
        CloseHandle(m_pipe);
        CloseHandle(m_event);
    }
    PipeProbe(const PipeProbe&) = delete;
    PipeProbe& operator=(const PipeProbe&) = delete;

    bool Opened() const { return m_connected || WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }

private:
    HANDLE m_pipe;
    HANDLE m_event;
    OVERLAPPED m_overlapped{};
    bool m_connected = false;
};

struct DtdCase {
    const char* name;
    std::string prolog;  // before the root element
    std::string toolTip;
};

const DtdCase kDtdCases[] = {
    {"ExternalDtd",
     "<!DOCTYPE CadrelleToolbar SYSTEM \"" + std::string(kProbePipe) + "\">\n", "Fares"},
    {"ExternalEntity",
     "<!DOCTYPE CadrelleToolbar [\n<!ENTITY tip SYSTEM \"" + std::string(kProbePipe) + "\">\n]>\n",
     "&tip;"},
    {"EntityExpansion",
     "<!DOCTYPE CadrelleToolbar [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;\">\n"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">\n]>\n",
     "&c;"},
};

void PrintTo(const DtdCase& c, std::ostream* out) { *out << c.name; }

class DtdTest : public DataSafetyTest, public testing::WithParamInterface<DtdCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, DtdTest, testing::ValuesIn(kDtdCases),
                         [](const testing::TestParamInfo<DtdCase>& info) {
                             return info.param.name;
                         });

TEST_P(DtdTest, DocumentIsUnableToParseAndNothingIsReadOrWritten)
{
    const DtdCase& c = GetParam();
    // The tool tip outside a CDATA section, where references are expanded.
    const std::string other = "\t\t<Button>\n\t\t\t<ToolTip>" + c.toolTip + "</ToolTip>\n\t\t</Button>\n";
    const std::string bytes = Utf16(Crlf(c.prolog + Document(other + kOwnButton)));
    WriteBytes(DocumentPath(), bytes);
    const std::vector<std::string> files = Names(kSwDir);
    PipeProbe probe;

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(run.view.note, UnableToParseNote(DocumentPath()));
    EXPECT_FALSE(run.view.okEnabled);
    EXPECT_FALSE(run.view.removeVisible);
    Click(run.view.dialog, kIdCancel);
    run.process.WaitForExit();

    EXPECT_FALSE(probe.Opened()) << "the parser opened what the DTD names";
    EXPECT_EQ(ReadBytes(DocumentPath()), bytes);
    EXPECT_EQ(Names(kSwDir), files);
}

// ---------------------------------------------------------------------------
// Documents the installer cannot write back whole are never offered for an
// action nor rewritten, whether the detection meets them or, arriving after
// the dialog opened, the action does:
// - a NUL byte in a narrow document: its text would end there, and the
//   rest, the closing root tag least of all, would be lost on rewriting;
// - a DTD, in either form: the installer reads no DTD and cannot tell what
//   it would make of the document.  The narrow form holds "<Buttons>" and
//   would otherwise pass as readable.

const std::string kDoctype = Crlf("<!DOCTYPE CadrelleToolbar>\n" + Document(kFaresButton + kOwnButton));

struct UnwritableDocument {
    const char* name;
    std::string bytes;
};

const UnwritableDocument kUnwritableDocuments[] = {
    {"NulByteNarrow", Crlf(Document(kFaresButton + kOwnButton, "\t<!-- ")) + std::string(1, '\0') +
                          Crlf(" -->\n</CadrelleToolbar>")},
    {"DoctypeNarrow", kDoctype},
    {"DoctypeUtf16", Utf16(kDoctype)},
};

void PrintTo(const UnwritableDocument& c, std::ostream* out) { *out << c.name; }

// Who meets the document: the detection, or the action of a button.
struct Meeting {
    const char* name;
    int button;  // 0: the detection
};

void PrintTo(const Meeting& c, std::ostream* out) { *out << c.name; }

class UnwritableDocumentTest
    : public DataSafetyTest,
      public testing::WithParamInterface<std::tuple<UnwritableDocument, Meeting>> {};

INSTANTIATE_TEST_SUITE_P(
    DataSafety, UnwritableDocumentTest,
    testing::Combine(testing::ValuesIn(kUnwritableDocuments),
                     testing::Values(Meeting{"AtDetection", 0}, Meeting{"OnOk", kIdOk},
                                     Meeting{"OnRemove", kIdRemove})),
    [](const testing::TestParamInfo<std::tuple<UnwritableDocument, Meeting>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

TEST_P(UnwritableDocumentTest, IsUnableToParseAndLeftAsItWas)
{
    const auto& [document, meeting] = GetParam();
    WriteBytes(DocumentPath(), meeting.button ? kOwnAndOther : document.bytes);
    const std::vector<std::string> files = Names(kSwDir);

    InstallerRun run = OpenInstaller();
    if (meeting.button == 0) {
        EXPECT_EQ(run.view.note, UnableToParseNote(DocumentPath()));
        EXPECT_FALSE(run.view.okEnabled);
        EXPECT_FALSE(run.view.removeVisible);
        Click(run.view.dialog, kIdCancel);
    } else {
        ASSERT_TRUE(run.view.removeVisible) << run.view.note;
        WriteBytes(DocumentPath(), document.bytes);
        EXPECT_EQ(Press(run, meeting.button), UnableToParseNote(DocumentPath()));
    }
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(DocumentPath()), document.bytes);
    EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
    EXPECT_EQ(Names(kSwDir, "*.bak"), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// A virus scanner opens the new content's temporary file right after the
// installer closed it, and lets go a moment later: ReplaceFile meets a
// sharing violation and is tried again (VirusScanner.h).

TEST_F(DataSafetyTest, NewFileHeldForAMomentIsWaitedFor)
{
    // Large enough for the scanner to find the file while it is written.
    const std::string before = Crlf(Document(kFaresButton, LargeComment()));
    const std::string after = Crlf(Document(kFaresButton + kOwnButton, LargeComment()));
    // The scanner may come too late, after the installer's ReplaceFile: the
    // case is then tried afresh.
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), before);
        InstallerRun run = OpenInstaller();
        ASSERT_TRUE(run.view.okEnabled) << run.view.note;

        VirusScanner scanner(after.size(), 300);
        const std::string shown = Press(run, kIdOk);
        run.process.WaitForExit();
        const bool held = scanner.Held();
        if (!held && !tries.Last())
            continue;

        ASSERT_TRUE(held) << "the scanner never held the new file";
        EXPECT_EQ(shown, kButtonAdded) << "try " << tries.Number();
        EXPECT_EQ(ReadBytes(DocumentPath()), after);
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
        EXPECT_EQ(Names(kSwDir, "*.bak"), std::vector<std::string>{});
        return;
    }
}

// A scanner that holds the file for longer than the installer waits: the
// document stays as it was, the run fails, and the temporary file that
// cannot be deleted is named in the message and among the changed files.
TEST_F(DataSafetyTest, NewFileHeldTooLongIsNamedWhereItStays)
{
    const std::string before = Crlf(Document(kFaresButton, LargeComment()));
    const std::string after = Crlf(Document(kFaresButton + kOwnButton, LargeComment()));
    const std::string installer = std::string(kSetupDir) + "\\KindharbourAddon.exe";
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), before);

        VirusScanner scanner(after.size(), 5000);
        const WindowlessRun run = RunWithoutWindows(installer, "/install", kSetupDir);
        const std::string held = scanner.Name();
        if (held.empty() && !tries.Last())
            continue;

        ASSERT_FALSE(held.empty()) << "the scanner never held the new file";
        EXPECT_EQ(run.exitCode, 1603u) << "try " << tries.Number() << "\n" << run.output;
        EXPECT_NE(run.output.find("message: A sharing violation occurred while accessing " +
                                  DocumentPath() + ".  The file " + held +
                                  " was left behind and may be deleted."),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("changed: " + held), std::string::npos) << run.output;
        EXPECT_EQ(ReadBytes(DocumentPath()), before);
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{held.substr(strlen(kSwDir))});
        EXPECT_EQ(Names(kSwDir, "*.bak"), std::vector<std::string>{});
        return;
    }
}

// ---------------------------------------------------------------------------
// Tags in comments and CDATA sections are text: the text operations step
// over them, and the rewrite check catches what they still cannot see (an
// end tag they do not know as one): the document is never broken, no other
// button is taken with ours, and no second button of ours is added.

struct HiddenTagCase {
    const char* name;
    bool offersRemove;  // the detection finds our button
    int button;         // the one pressed
    std::string before;
    std::function<std::string()> message;
    std::string after;
};

// An end tag with a blank is no end tag to the scan, nor is a start tag in a
// comment a start tag.
const std::string kMailBlankEndTag =
    "\t\t<Button>\n\t\t\t<ToolTip><![CDATA[Mail]]></ToolTip>\n\t\t</Button >\n";
const std::string kCommentedStartTag = "\t\t<!-- <Button> -->\n";
const std::string kXmlButton = Button("C:\\Apps\\xml.bmp", "C:\\Apps\\xml.exe", "Xml", "</Buttons>");
const std::string kOwnWithComment =
    "\t\t<Button>\n\t\t\t<ToolTip><![CDATA[Kindharbour]]></ToolTip>\n"
    "\t\t\t<!-- a button ends with </Button> -->\n\t\t</Button>\n";

const HiddenTagCase kHiddenTagCases[] = {
    // The first "</Buttons>" is inside another button's CDATA section: the
    // element goes before the real one.
    {"EndTagInCdataOnInstall", false, kIdOk, Crlf(Document(kXmlButton + kFaresButton)),
     [] { return kButtonAdded; }, Crlf(Document(kXmlButton + kFaresButton + kOwnButton))},
    // Our own button holds a comment with "</Button>": the cut goes on to
    // the button's real end, and takes the comment inside it along.
    {"EndTagInCommentOnRemove", true, kIdRemove, Crlf(Document(kFaresButton + kOwnWithComment)),
     [] { return kButtonRemoved; }, Crlf(Document(kFaresButton))},
    // The scan would take the other button and ours for one block and cut
    // or rebuild both.  It stops instead and sees no button of ours; the
    // host shows ours, so the detection offers it, and the install's second
    // one is refused.
    {"EndTagWithBlankBeforeOurs", true, kIdOk, Crlf(Document(kMailBlankEndTag + kOwnButton)),
     [] { return UnableToParseNote(DocumentPath()); }, Crlf(Document(kMailBlankEndTag + kOwnButton))},
    // A start tag in a comment is none: ours after it is replaced in place.
    {"CommentedStartTagBeforeOurs", true, kIdOk,
     Crlf(Document(kFaresButton + kCommentedStartTag + kOwnButton)), [] { return kButtonAdded; },
     Crlf(Document(kFaresButton + kCommentedStartTag + kOwnButton))},
};

void PrintTo(const HiddenTagCase& c, std::ostream* out) { *out << c.name; }

class HiddenTagTest : public DataSafetyTest, public testing::WithParamInterface<HiddenTagCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, HiddenTagTest, testing::ValuesIn(kHiddenTagCases),
                         [](const testing::TestParamInfo<HiddenTagCase>& info) {
                             return info.param.name;
                         });

TEST_P(HiddenTagTest, NeitherBreaksTheDocumentNorTakesAnotherButton)
{
    const HiddenTagCase& c = GetParam();
    WriteBytes(DocumentPath(), c.before);

    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.okEnabled) << run.view.note;
    EXPECT_EQ(run.view.removeVisible, c.offersRemove) << run.view.note;
    EXPECT_EQ(Press(run, c.button), c.message());
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(DocumentPath()), c.after);
    EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The host saves the document while an action runs.  The save is made as
// soon as the installer has read the document and let go of it, before it
// writes: the installer notices that its reading is out of date, changes
// nothing and says so.  The moment of the reading shows in the document's
// last-access time (the file system must record access times, as Linux's
// default "relatime" does for a file written since it was last read).
// NTFS does not: it records the time lazily, or not at all since Vista
// (fsutil behavior query disablelastaccess), so on Windows these cases are
// skipped.

const char kLastAccessOnWindows[] =
    "the moment of the installer's reading is seen in the document's last-access time, which "
    "Windows records lazily (within an hour) or not at all (disablelastaccess)";

FILETIME LastAccess(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        Fail("cannot look at " + path, true);
    return data.ftLastAccessTime;
}

// Written anew, so that the installer's next reading moves the access
// time; the access time before that reading.
FILETIME BeforeTheReading(const std::string& path)
{
    const std::optional<std::string> current = ReadBytes(path);
    WriteBytes(path, current.value_or(""));
    return LastAccess(path);
}

// The document opened as soon as the installer has read it; nothing when
// that did not happen in time.  Both waits spin without sleeping: the
// installer takes the next step a few milliseconds after its reading.
HANDLE OpenAfterTheReading(const std::string& path, FILETIME before, DWORD access, DWORD share)
{
    const ULONGLONG deadline = GetTickCount64() + kPatience.count();
    for (;;) {
        const FILETIME now = LastAccess(path);
        if (CompareFileTime(&before, &now) != 0)
            break;
        if (GetTickCount64() > deadline)
            return INVALID_HANDLE_VALUE;
    }
    // The installer reads without sharing: the first open that succeeds
    // comes right after its reading.
    HANDLE file = INVALID_HANDLE_VALUE;
    while (file == INVALID_HANDLE_VALUE) {
        if (GetTickCount64() > deadline)
            return INVALID_HANDLE_VALUE;
        file = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    return file;
}

// Saves `bytes` over the document once the installer has read it; true when
// that happened in time.
class HostSave {
public:
    HostSave(const std::string& path, const std::string& bytes)
    {
        const FILETIME before = BeforeTheReading(path);
        m_thread = std::thread([this, path, bytes, before] {
            HANDLE file = OpenAfterTheReading(path, before, GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
            if (file == INVALID_HANDLE_VALUE)
                return;
            DWORD written = 0;
            m_saved = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                nullptr) &&
                      written == bytes.size() && SetEndOfFile(file);
            CloseHandle(file);
        });
    }
    ~HostSave()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    HostSave(const HostSave&) = delete;
    HostSave& operator=(const HostSave&) = delete;

    bool Saved()
    {
        m_thread.join();
        return m_saved;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_saved{false};
};

struct HostSaveCase {
    const char* name;
    int button;
    std::string before;
};

// A long comment makes the installer's work on the text after its reading
// take long enough for the save to come in between.
const std::string kLongComment = "\t<!-- " + std::string(1 << 20, '=') + " -->\n";

const HostSaveCase kHostSaveCases[] = {
    {"Install", kIdOk, Crlf(Document(kFaresButton, kLongComment))},
    {"Replace", kIdOk, Crlf(Document(kFaresButton + kOwnButton, kLongComment))},
    {"RemoveRewriting", kIdRemove, Crlf(Document(kFaresButton + kOwnButton, kLongComment))},
    // With only our button the document would be deleted, and with it the
    // button the host has just added.
    {"RemoveDeleting", kIdRemove, Crlf(Document(kOwnButton, kLongComment))},
};

void PrintTo(const HostSaveCase& c, std::ostream* out) { *out << c.name; }

class HostSaveTest : public DataSafetyTest, public testing::WithParamInterface<HostSaveCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, HostSaveTest, testing::ValuesIn(kHostSaveCases),
                         [](const testing::TestParamInfo<HostSaveCase>& info) {
                             return info.param.name;
                         });

TEST_P(HostSaveTest, DuringTheActionIsKeptAndReported)
{
    const HostSaveCase& c = GetParam();
    E2E_SKIP_ON_WINDOWS(kLastAccessOnWindows);
    // The installer's steps between its reading and its check take a few
    // milliseconds, and a busy machine may hold the saving thread back past
    // them: then the action runs on its reading, as it must, and the case
    // is tried afresh.  An installer that never checks fails every try.
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), c.before);
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", "1");
        InstallerRun run = OpenInstaller();
        ASSERT_TRUE(run.view.okEnabled) << run.view.note;

        // The host adds a button of its own.
        const std::string hostDocument = Crlf(Document(kMailButton + kFaresButton + kOwnButton));
        HostSave save(DocumentPath(), hostDocument);
        const std::string shown = Press(run, c.button);
        run.process.WaitForExit();
        const bool saved = save.Saved();
        if (shown != DocumentChanged(DocumentPath()) && !tries.Last())
            continue;

        EXPECT_EQ(shown, DocumentChanged(DocumentPath())) << "try " << tries.Number();
        ASSERT_TRUE(saved) << "the installer's reading was not seen";
        EXPECT_EQ(ReadBytes(DocumentPath()), hostDocument);
        EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Visible"), "1");
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
        return;
    }
}

// A save before the button is pressed is simply what the action works on.
TEST_F(DataSafetyTest, HostSaveBeforeTheActionIsWhatTheActionWorksOn)
{
    WriteBytes(DocumentPath(), kOwnAndOther);
    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.removeVisible) << run.view.note;

    WriteBytes(DocumentPath(), Crlf(Document(kMailButton + kOwnButton + kFaresButton)));
    EXPECT_EQ(Press(run, kIdRemove), kButtonRemoved);
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(DocumentPath()), Crlf(Document(kMailButton + kFaresButton)));
}

// The host opens the document once the installer has read it, and holds it
// against deletion: the installer's deletion fails, and the custom toolbar,
// whose document stays, stays shown.
class HostHold {
public:
    explicit HostHold(const std::string& path)
    {
        const FILETIME before = BeforeTheReading(path);
        m_thread = std::thread([this, path, before] {
            m_file = OpenAfterTheReading(path, before, GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE);
        });
    }
    ~HostHold()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    HostHold(const HostHold&) = delete;
    HostHold& operator=(const HostHold&) = delete;

    bool Held()
    {
        m_thread.join();
        return m_file != INVALID_HANDLE_VALUE;
    }

private:
    std::thread m_thread;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

TEST_F(DataSafetyTest, LastButtonsDocumentThatCannotBeDeletedKeepsTheToolbarShown)
{
    E2E_SKIP_ON_WINDOWS(kLastAccessOnWindows);
    // As with a host save, the hold may come too late on a busy machine:
    // then the document is deleted, as it must be, and the case is tried
    // afresh.  An installer that hides the toolbar first fails every try.
    const std::string document = Crlf(Document(kOwnButton, kLongComment));
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), document);
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", "1");
        InstallerRun run = OpenInstaller();
        ASSERT_TRUE(run.view.removeVisible) << run.view.note;

        const std::string sharingViolation =
            "A sharing violation occurred while accessing " + DocumentPath() + ".";
        std::string shown;
        bool held = false;
        {
            HostHold hold(DocumentPath());
            shown = Press(run, kIdRemove);
            run.process.WaitForExit();
            held = hold.Held();
        }
        if (shown != sharingViolation && !tries.Last())
            continue;

        EXPECT_EQ(shown, sharingViolation) << "try " << tries.Number();
        ASSERT_TRUE(held) << "the installer's reading was not seen";
        EXPECT_EQ(ReadBytes(DocumentPath()), document);
        EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Visible"), "1");
        EXPECT_FALSE(Exists(Workstation::Launcher()));
        return;
    }
}

// ---------------------------------------------------------------------------
// A host that saves by renaming: its new document takes the document's
// name, and the old one goes to another name (or away first, to make room).
// The installer's guard keeps others from writing the document between its
// check and ReplaceFile, but must let ReplaceFile rename it, and so lets the
// host rename it too.  The host here acts as soon as the installer's
// khb*.tmp appears, that is between the check and ReplaceFile; it watches
// the folder (FolderWatch.h), so a file that comes and goes between two of
// its looks is still seen.  Whatever the host put at the path stays there,
// whatever it took away stays away, and the run says that the document
// changed.

// Gives `to` the last-write time of `from`; false where that fails.
bool CopyLastWriteTime(const std::string& from, const std::string& to)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE source = CreateFileA(from.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE target = CreateFileA(to.c_str(), FILE_WRITE_ATTRIBUTES, share, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    const bool copied = source != INVALID_HANDLE_VALUE && target != INVALID_HANDLE_VALUE &&
                        GetFileTime(source, nullptr, nullptr, &written) &&
                        SetFileTime(target, nullptr, nullptr, &written);
    for (HANDLE h : {source, target})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    return copied;
}

class RenamingHost {
public:
    // `saved`: the host's new document, renamed onto the path; none: the
    // host only takes the old one away (its new one would follow later).
    // `sameTime`: the new document is given the old one's last-write time
    // first, as a save within the same tick of the file system's clock is.
    RenamingHost(const std::string& path, const std::optional<std::string>& saved,
                 bool sameTime = false)
        : m_path(path), m_newName(path + ".new"), m_saves(saved.has_value()), m_sameTime(sameTime),
          m_watch(kSwDir)
    {
        if (saved)
            WriteBytes(m_newName, *saved);
        m_thread = std::thread([this] {
            const ULONGLONG deadline = GetTickCount64() + kPatience.count();
            while (GetTickCount64() < deadline) {
                for (const std::string& name : m_watch.NewNames(50)) {
                    if (IsTemporaryFile(name)) {
                        Rename();
                        return;
                    }
                }
            }
        });
    }
    ~RenamingHost()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    RenamingHost(const RenamingHost&) = delete;
    RenamingHost& operator=(const RenamingHost&) = delete;

    // True when the host did all it meant to.
    bool Acted()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_acted;
    }
    // The old document went to "<document>.old".
    bool TookAway()
    {
        Acted();
        return m_tookAway;
    }

private:
    static bool IsTemporaryFile(const std::string& name)
    {
        return name.size() > 7 && _strnicmp(name.c_str(), "khb", 3) == 0 &&
               _stricmp(name.c_str() + name.size() - 4, ".tmp") == 0;
    }

    void Rename()
    {
        if (m_saves && m_sameTime && !CopyLastWriteTime(m_path, m_newName))
            return;
        // Replacing a file that another program holds open is refused where
        // renames lack POSIX semantics (Wine, and Windows before 10): the old
        // document goes first then.
        if (m_saves && MoveFileExA(m_newName.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            m_acted = true;
            return;
        }
        m_tookAway = MoveFileExA(m_path.c_str(), (m_path + ".old").c_str(), 0) != 0;
        m_acted = m_tookAway && (!m_saves || MoveFileExA(m_newName.c_str(), m_path.c_str(), 0));
    }

    std::string m_path;
    std::string m_newName;
    bool m_saves;
    bool m_sameTime;
    std::atomic<bool> m_acted{false};
    std::atomic<bool> m_tookAway{false};
    FolderWatch m_watch;  // watching from before the installer acts
    std::thread m_thread;
};

struct RenamingCase {
    const char* name;
    int button;
    std::string before;
    bool hostSaves;  // the host renames a new document onto the path
    // The host's new document; empty: the usual one, which adds a button.
    std::string saved = {};
    // The new document has the old one's size, and gets its last-write
    // time: only the file index tells the two apart.
    bool sameSizeAndTime = false;
};

const RenamingCase kRenamingCases[] = {
    {"SaveRenamedOntoThePathOnInstall", kIdOk, Crlf(Document(kFaresButton, LargeComment())), true},
    {"SaveRenamedOntoThePathOnRemove", kIdRemove,
     Crlf(Document(kFaresButton + kOwnButton, LargeComment())), true},
    {"DocumentRenamedAwayOnInstall", kIdOk, Crlf(Document(kFaresButton, LargeComment())), false},
    // The host reorders the buttons: the same bytes in another order.
    {"SaveOfTheSameSizeAndTimeRenamedOntoThePathOnInstall", kIdOk,
     Crlf(Document(kFaresButton + kMailButton, LargeComment())), true,
     Crlf(Document(kMailButton + kFaresButton, LargeComment())), true},
};

// A failing row names itself.
void PrintTo(const RenamingCase& c, std::ostream* os) { *os << c.name; }

class RenamingHostTest : public DataSafetyTest, public testing::WithParamInterface<RenamingCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, RenamingHostTest, testing::ValuesIn(kRenamingCases),
                         [](const testing::TestParamInfo<RenamingCase>& info) {
                             return info.param.name;
                         });

TEST_P(RenamingHostTest, RenameDuringTheRewriteIsKeptAndReported)
{
    const RenamingCase& c = GetParam();
    const std::string hostDocument =
        c.saved.empty() ? Crlf(Document(kMailButton + kFaresButton + kOwnButton)) : c.saved;
    ASSERT_TRUE(!c.sameSizeAndTime || hostDocument.size() == c.before.size());
    const std::optional<std::string> expected =
        c.hostSaves ? std::optional<std::string>(hostDocument) : std::nullopt;
    // The host may come too late, after the installer's ReplaceFile: it
    // then renames the installer's result, the action has succeeded, and
    // the case is tried afresh.  So is a host that came in the middle of
    // ReplaceFile's own renames and found no document to take its time
    // from or to rename.  An installer that does not look at what it
    // replaced fails every try, as does one that never makes its
    // temporary file.
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), c.before);
        InstallerRun run = OpenInstaller();
        ASSERT_TRUE(run.view.okEnabled) << run.view.note;

        RenamingHost host(DocumentPath(),
                          c.hostSaves ? std::optional<std::string>(hostDocument) : std::nullopt,
                          c.sameSizeAndTime);
        const std::string shown = Press(run, c.button);
        run.process.WaitForExit();
        const bool acted = host.Acted();
        const bool tooLate = !acted || (shown != DocumentChanged(DocumentPath()) &&
                                        (c.hostSaves ? ReadBytes(DocumentPath()) == expected
                                                     : ReadBytes(DocumentPath() + ".old") != c.before));
        if (tooLate && !tries.Last())
            continue;

        ASSERT_TRUE(acted) << "the host saw no temporary file of the installer's, or could not rename";

        EXPECT_EQ(shown, DocumentChanged(DocumentPath())) << "try " << tries.Number();
        EXPECT_EQ(ReadBytes(DocumentPath()), expected);
        if (host.TookAway()) {
            EXPECT_EQ(ReadBytes(DocumentPath() + ".old"), c.before);
        }
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
        EXPECT_EQ(Names(kSwDir, "CAToolbar.xml.*.bak"), std::vector<std::string>{});
        return;
    }
}

// ---------------------------------------------------------------------------
// A host that saves by renaming may take the document away after the
// install's checks have read it and before the install writes it (its new
// one follows): the install then ends as "changed while running" and puts
// nothing in the host's way.  The host here takes the document away as soon
// as the install begins to copy the launcher, after its checks.

class HostTakingAway {
public:
    explicit HostTakingAway(const std::string& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA launcher{};
        if (!GetFileAttributesExA(Workstation::Launcher().c_str(), GetFileExInfoStandard, &launcher))
            Fail("cannot look at " + Workstation::Launcher(), true);
        m_thread = std::thread([this, path, launcher] {
            const ULONGLONG deadline = GetTickCount64() + kPatience.count();
            WIN32_FILE_ATTRIBUTE_DATA now = launcher;
            while (GetTickCount64() < deadline && now.nFileSizeLow == launcher.nFileSizeLow &&
                   CompareFileTime(&now.ftLastWriteTime, &launcher.ftLastWriteTime) == 0)
                GetFileAttributesExA(Workstation::Launcher().c_str(), GetFileExInfoStandard, &now);
            m_tookAway = MoveFileExA(path.c_str(), (path + ".old").c_str(), 0) != 0;
        });
    }
    ~HostTakingAway()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    HostTakingAway(const HostTakingAway&) = delete;
    HostTakingAway& operator=(const HostTakingAway&) = delete;

    bool TookAway()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_tookAway;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_tookAway{false};
};

TEST_F(DataSafetyTest, DocumentTakenAwayAfterTheChecksIsNotCreatedAnew)
{
    const std::string before = Crlf(Document(kFaresButton + kMailButton));
    // The install may be quicker than the host on a busy machine and write
    // the document first: the host then takes the installer's result away,
    // and the case is tried afresh.  An install that creates a new document
    // fails every try the host is in time for.
    for (Tries tries; tries.Next();) {
        SetUp();
        WriteBytes(DocumentPath(), before);
        InstallerRun run = OpenInstaller();
        ASSERT_TRUE(run.view.okEnabled) << run.view.note;

        HostTakingAway host(DocumentPath());
        const std::string shown = Press(run, kIdOk);
        run.process.WaitForExit();
        ASSERT_TRUE(host.TookAway()) << "the host never saw the install begin";
        if (ReadBytes(DocumentPath() + ".old") != before && !tries.Last())
            continue;

        EXPECT_EQ(shown, DocumentChanged(DocumentPath())) << "try " << tries.Number();
        EXPECT_EQ(ReadBytes(DocumentPath()), std::nullopt);
        EXPECT_EQ(ReadBytes(DocumentPath() + ".old"), before);
        EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Visible"), std::nullopt);
        EXPECT_EQ(Names(kSwDir, "khb*.tmp"), std::vector<std::string>{});
        EXPECT_EQ(Names(kSwDir, "CAToolbar.xml.*.bak"), std::vector<std::string>{});
        return;
    }
}

// ---------------------------------------------------------------------------
// A look at the document that fails for another reason than its absence is
// reported with the system's cause, never taken for "no document yet"
// (which would have the install create an empty one in its place).

struct LookCase {
    const char* name;
    std::string path;  // cadrel.ini's Toolbar Path
    std::string note;
    bool okEnabled;
};

const LookCase kLookCases[] = {
    {"UnreachableShare", "\\\\nohost\\share\\CAToolbar.xml",
     "An unexpected error occurred while accessing \\\\nohost\\share\\CAToolbar.xml." + kNoAction,
     false},
    {"NameTheSystemRefuses", "C:\\Tessaly\\<Toolbar>.xml",
     "C:\\Tessaly\\<Toolbar>.xml contains an invalid path." + kNoAction, false},
    // Absence itself: the install will create the document.
    {"MissingFolder", "C:\\Tessaly\\Nowhere\\CAToolbar.xml", ReadyNote("Cadrelle"), true},
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class LookTest : public DataSafetyTest, public testing::WithParamInterface<LookCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, LookTest, testing::ValuesIn(kLookCases),
                         [](const testing::TestParamInfo<LookCase>& info) {
                             return info.param.name;
                         });

TEST_P(LookTest, OnlyTheSystemsNotFoundMeansNoDocument)
{
    const LookCase& c = GetParam();
    if (c.path.rfind("\\\\nohost\\", 0) == 0) {
        E2E_SKIP_ON_WINDOWS(kUnreachableShareOnWindows);
    }
    SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", c.path);

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(run.view.note, c.note);
    EXPECT_EQ(run.view.okEnabled, c.okEnabled);
    EXPECT_FALSE(run.view.removeVisible);
    Click(run.view.dialog, kIdCancel);
    run.process.WaitForExit();
}

// ---------------------------------------------------------------------------
// A launcher shipped read-only (from a CD, a read-only share) passes the
// attribute on to its copy on Windows, and a read-only launcher in the
// software folder could then never be replaced or removed.  The shipped
// row shows the installer's clearing of the attribute only where the copy
// comes out read-only, which it checks first; the other row makes the
// installed copy read-only itself.

struct ReadOnlyCase {
    const char* name;
    bool shipped;    // the installer's own copy is read-only
    bool installed;  // the copy in the software folder is read-only before each run
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.name; }

class ReadOnlyLauncherTest : public DataSafetyTest,
                             public testing::WithParamInterface<ReadOnlyCase> {};

INSTANTIATE_TEST_SUITE_P(DataSafety, ReadOnlyLauncherTest,
                         testing::Values(ReadOnlyCase{"Shipped", true, false},
                                         ReadOnlyCase{"Installed", false, true}),
                         [](const testing::TestParamInfo<ReadOnlyCase>& info) {
                             return info.param.name;
                         });

TEST_P(ReadOnlyLauncherTest, IsInstalledReplacedAndRemoved)
{
    const ReadOnlyCase& c = GetParam();
    if (c.shipped) {
        // The first install creates the copy: copied onto an existing file,
        // the attribute does not come along under Wine.
        DeleteIfAny(Workstation::Launcher());
        const std::string shipped = std::string(kSetupDir) + "\\KindHarb.exe";
        SetAttributes(shipped, FILE_ATTRIBUTE_READONLY);
        ASSERT_NE(Attributes(shipped) & FILE_ATTRIBUTE_READONLY, 0u);
        // The row shows the installer's clearing only where the copy comes
        // out read-only: CopyFile onto no file, as the first install does.
        const std::string probe = std::string(kSetupDir) + "\\probe.exe";
        ASSERT_TRUE(CopyFileA(shipped.c_str(), probe.c_str(), FALSE)) << GetLastError();
        const bool passedOn = Attributes(probe) & FILE_ATTRIBUTE_READONLY;
        DeleteIfAny(probe);
        if (!passedOn)
            GTEST_SKIP() << "this system's CopyFile does not pass the read-only attribute on: "
                            "the installed copy is never read-only, and whether the installer "
                            "clears it cannot be seen";
    }
    const std::optional<std::string> built = ReadBytes(Workstation::BuiltLauncher());

    for (int button : {kIdOk, kIdOk, kIdRemove}) {
        SCOPED_TRACE(ButtonName(button));
        if (c.installed)
            SetAttributes(Workstation::Launcher(), FILE_ATTRIBUTE_READONLY);
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(Press(run, button), button == kIdOk ? kButtonAdded : kButtonRemoved);
        run.process.WaitForExit();
        if (button == kIdOk) {
            EXPECT_EQ(ReadBytes(Workstation::Launcher()), built);
            EXPECT_EQ(Attributes(Workstation::Launcher()) & FILE_ATTRIBUTE_READONLY, 0u);
        }
    }
    EXPECT_FALSE(Exists(Workstation::Launcher()));
}

// ---------------------------------------------------------------------------
// Folders in which no file can be created, arranged on the Linux side (see
// the top of this file).  The document lies in a folder of its own, named
// in cadrel.ini, so that only it is affected.

const char kLinuxList[] = "C:\\e2e\\linux.txt";
const std::string kToolbarFolder = "C:\\Tessaly\\Toolbar";
const std::string kFolderDocument = kToolbarFolder + "\\CAToolbar.xml";

std::string Stage()
{
    const char* stage = std::getenv("KH_SAFETY_STAGE");
    return stage ? stage : "";
}

// Why the Linux steps have no Windows form here; empty when they have one.
std::string WhyNoWindowsForm(const std::string& linuxSteps)
{
    if (linuxSteps.find("fill ") != std::string::npos)
        return "needs a full disk: under Wine data-safety.sh mounts a full tmpfs, Windows would need "
               "a small volume of its own (a VHD)";
    if (linuxSteps.find("append-only ") != std::string::npos)
        return "needs a folder that takes new files but lets none go, with documents that can still "
               "be renamed (chattr +a under data-safety.sh): on Windows a document that cannot be "
               "deleted is seen at once and written in place, without the files this case names";
    if (linuxSteps.find(UserTempFolder()) != std::string::npos)
        return "would lock the user's temporary folder, which every program of the session writes in";
    return "";
}

// The Windows form of "immutable FOLDER": no file added, deleted or renamed
// in the folder, the files in it still writable.
void LockFolderOnWindows(AccessEntries& access, const std::string& folder)
{
    access.Deny(folder, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD);
    for (const std::string& name : Names(folder + "\\"))
        access.Deny(folder + "\\" + name, DELETE);
}

void SkipWithReason(const std::string& reason) { GTEST_SKIP() << reason; }

class DocumentFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (Stage().empty()) {
            E2E_SKIP_UNDER_WINE("run by data-safety.sh, which arranges the folder between its stages");
        }
    }

    // Prepare: a fresh workstation with the document in its own folder, and
    // the list of what the Linux side is to do.  True in the check stage.
    // Without a stage (Windows) the steps are done here, in their Windows
    // form, and the test goes on (true); where they have none, the case is
    // skipped (false).  `more` adds to the layout before anything is locked.
    bool Prepare(const std::optional<std::string>& document, const std::string& linuxSteps,
                 const std::function<void()>& more = nullptr)
    {
        if (Stage() == "check")
            return true;
        if (Stage().empty()) {
            const std::string reason = WhyNoWindowsForm(linuxSteps);
            if (!reason.empty()) {
                SkipWithReason(reason);
                return false;
            }
        }
        Workstation workstation;
        workstation.Reset();
        workstation.AddHostProgram("cadrel.exe", HostVersion{"3.10.0.0", std::nullopt});
        MakeFolders(kToolbarFolder);
        if (document)
            WriteBytes(kFolderDocument, *document);
        SetIniValue(Workstation::CadrelIni(), "Toolbar", "Path", kFolderDocument);
        if (more)
            more();
        if (Stage().empty()) {
            // Only "immutable FOLDER" steps are left (WhyNoWindowsForm).
            for (size_t at = 0; (at = linuxSteps.find("immutable ", at)) != std::string::npos;) {
                at += std::string("immutable ").size();
                LockFolderOnWindows(m_access, linuxSteps.substr(at, linuxSteps.find('\n', at) - at));
            }
            return true;
        }
        MakeFolders("C:\\e2e");
        WriteBytes(kLinuxList, linuxSteps);
        return false;
    }

private:
    AccessEntries m_access;  // the Windows form of the steps
};

// In a folder that takes no new file the document is rewritten in place;
// its old content is kept in the user's temporary folder meanwhile, under
// the document's name and the time, and deleted once the document is whole.
TEST_F(DocumentFolderTest, DocumentInAFolderWithoutNewFilesIsRewrittenInPlace)
{
    const std::string before = Crlf(Document(kFaresButton));
    if (!Prepare(before, "immutable " + kToolbarFolder + "\n"))
        return;

    const std::vector<std::string> temporary = Names(UserTempFolder(), "khb*.tmp");
    const std::vector<std::string> backups = Names(UserTempFolder(), "CAToolbar.xml.*.bak");
    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(Press(run, kIdOk), kButtonAdded);
        run.process.WaitForExit();
    }
    EXPECT_EQ(ReadBytes(kFolderDocument), Crlf(Document(kFaresButton + kOwnButton)));
    {
        InstallerRun run = OpenInstaller();
        EXPECT_EQ(Press(run, kIdRemove), kButtonRemoved);
        run.process.WaitForExit();
    }
    EXPECT_EQ(ReadBytes(kFolderDocument), before);
    EXPECT_EQ(Names(kToolbarFolder + "\\"), std::vector<std::string>{"CAToolbar.xml"});
    EXPECT_EQ(Names(UserTempFolder(), "khb*.tmp"), temporary);
    EXPECT_EQ(Names(UserTempFolder(), "CAToolbar.xml.*.bak"), backups);
}

// On a full disk the in-place write fails half-way: the old content is
// written back whole and the failure is the disk's.  The document fills its
// last page exactly, so that any growth needs room the disk lacks.
TEST_F(DocumentFolderTest, FailingInPlaceRewriteRestoresTheDocument)
{
    const std::string head = Crlf(Document(kFaresButton, "\t<!-- "));
    const std::string tail = Crlf(" -->\n</CadrelleToolbar>");
    const std::string before =
        head + std::string(4096 - head.size() - tail.size(), '=') + tail;
    if (!Prepare(before, "fill " + kToolbarFolder + "\nimmutable " + kToolbarFolder + "\n"))
        return;
    ASSERT_EQ(before.size(), 4096u);

    const std::vector<std::string> temporary = Names(UserTempFolder(), "khb*.tmp");
    const std::vector<std::string> backups = Names(UserTempFolder(), "CAToolbar.xml.*.bak");
    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.okEnabled) << run.view.note;
    EXPECT_EQ(Press(run, kIdOk), "Disk full while accessing " + kFolderDocument + ".");
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(kFolderDocument), before);
    EXPECT_EQ(Names(UserTempFolder(), "khb*.tmp"), temporary);
    EXPECT_EQ(Names(UserTempFolder(), "CAToolbar.xml.*.bak"), backups);
}

// Without room for the copy of the old content in the user's temporary
// folder either, nothing is written, and the message names the document's
// folder, where the trouble is, rather than the document itself.
TEST_F(DocumentFolderTest, WithoutACopyNothingIsWrittenAndTheFolderIsNamed)
{
    const std::string before = Crlf(Document(kFaresButton));
    if (!Prepare(before, "immutable " + kToolbarFolder + "\nimmutable " + UserTempFolder() + "\n"))
        return;

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(Press(run, kIdOk), "Access to " + kToolbarFolder + "\\ was denied.");
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(kFolderDocument), before);
}

// A new document that cannot be written whole is not left behind: the next
// run would find it empty and unable to parse.  The failure is reported as
// the framework reports an unexpected file error, and the dialog stays open.
TEST_F(DocumentFolderTest, NewDocumentThatCannotBeWrittenIsNotLeftBehind)
{
    if (!Prepare(std::nullopt, "fill " + kToolbarFolder + "\n"))
        return;

    InstallerRun run = OpenInstaller();
    EXPECT_EQ(run.view.note, ReadyNote("Cadrelle"));
    EXPECT_EQ(Press(run, kIdOk), "Disk full while accessing " + kFolderDocument + ".");
    EXPECT_TRUE(IsVisible(run.view.dialog));
    EXPECT_FALSE(Exists(kFolderDocument));
    Click(run.view.dialog, kIdCancel);
    run.process.WaitForExit();
}

// A document of Kindharbour buttons only that cannot be deleted (its folder
// lets nothing go): the custom toolbar, whose document stays, stays shown,
// with Visible put back as it was, and the next remove finds the button.
// Windows refuses such a deletion when the document is opened for it;
// Wine carries it out only as the handle closes, and says nothing when
// that fails.
void ExpectUndeletableDocumentKeepsTheToolbarShown(const std::optional<std::string>& visible)
{
    const std::string document = Crlf(Document(kOwnButton));
    InstallerRun run = OpenInstaller();
    ASSERT_TRUE(run.view.removeVisible) << run.view.note;
    EXPECT_EQ(Press(run, kIdRemove), "Access to " + kFolderDocument + " was denied.");
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(kFolderDocument), document);
    EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Visible"), visible);
    EXPECT_EQ(IniValue(Workstation::CadrelIni(), "Toolbar", "Path"), kFolderDocument);

    InstallerRun again = OpenInstaller();
    EXPECT_TRUE(again.view.removeVisible) << again.view.note;
    Click(again.view.dialog, kIdCancel);
    again.process.WaitForExit();
}

TEST_F(DocumentFolderTest, UndeletableLastButtonsDocumentKeepsVisibleOne)
{
    if (!Prepare(Crlf(Document(kOwnButton)), "immutable " + kToolbarFolder + "\n",
                 [] { SetIniValue(Workstation::CadrelIni(), "Toolbar", "Visible", "1"); }))
        return;
    ExpectUndeletableDocumentKeepsTheToolbarShown("1");
}

TEST_F(DocumentFolderTest, UndeletableLastButtonsDocumentKeepsVisibleUnset)
{
    if (!Prepare(Crlf(Document(kOwnButton)), "immutable " + kToolbarFolder + "\n"))
        return;
    ExpectUndeletableDocumentKeepsTheToolbarShown(std::nullopt);
}

// A folder in which files can be created but neither deleted nor renamed
// (chattr +a): ReplaceFile is refused, the document is rewritten in place,
// and the run succeeds.  The temporary file and the backup placeholder made
// for ReplaceFile stay: the message names each, and so does the log.
TEST_F(DocumentFolderTest, FilesLeftBehindBySuccessAreNamed)
{
    const std::string before = Crlf(Document(kFaresButton));
    if (!Prepare(before, "append-only " + kToolbarFolder + "\n"))
        return;

    const WindowlessRun run = RunWithoutWindows(std::string(kSetupDir) + "\\KindharbourAddon.exe",
                                                "/install", kSetupDir);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(ReadBytes(kFolderDocument), Crlf(Document(kFaresButton + kOwnButton)));
    const std::vector<std::string> temporary = Names(kToolbarFolder + "\\", "khb*.tmp");
    const std::vector<std::string> backups = Names(kToolbarFolder + "\\", "CAToolbar.xml.*.bak");
    ASSERT_EQ(temporary.size(), 1u) << run.output;
    ASSERT_EQ(backups.size(), 1u) << run.output;
    const std::string leftTemporary = kToolbarFolder + "\\" + temporary[0];
    const std::string leftBackup = kToolbarFolder + "\\" + backups[0];
    EXPECT_NE(run.output.find("] " + Message(kButtonAdded + "  The file " + leftTemporary +
                                             " was left behind and may be deleted.  The file " +
                                             leftBackup + " was left behind and may be deleted.") +
                              "\r\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("] " + Changed(leftTemporary) + "\r\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("] " + Changed(leftBackup) + "\r\n"), std::string::npos) << run.output;
}

// The in-place rewrite succeeds, but its copy of the old content in the
// user's temporary folder cannot be deleted (the folder is append-only):
// the message names the copy, which holds the old content.
TEST_F(DocumentFolderTest, CopyOfTheOldContentLeftBySuccessIsNamed)
{
    const std::string before = Crlf(Document(kFaresButton));
    if (Stage() == "prepare") {
        // Copies left by earlier runs of this case, which the check stage
        // cannot delete.
        for (const std::string& name : Names(UserTempFolder(), "CAToolbar.xml.*.bak"))
            DeleteIfAny(UserTempFolder() + name);
    }
    if (!Prepare(before, "immutable " + kToolbarFolder + "\nappend-only " + UserTempFolder() + "\n"))
        return;

    const std::vector<std::string> earlier = Names(UserTempFolder(), "CAToolbar.xml.*.bak");
    InstallerRun run = OpenInstaller();
    const std::string shown = Press(run, kIdOk);
    run.process.WaitForExit();
    EXPECT_EQ(ReadBytes(kFolderDocument), Crlf(Document(kFaresButton + kOwnButton)));
    std::vector<std::string> copies = Names(UserTempFolder(), "CAToolbar.xml.*.bak");
    for (const std::string& name : earlier)
        std::erase(copies, name);
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = UserTempFolder() + copies[0];
    EXPECT_EQ(ReadBytes(copy), before);
    EXPECT_EQ(shown, kButtonAdded + "  The file " + copy + " was left behind and may be deleted.");
}

}  // namespace
