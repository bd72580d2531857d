/*
 * Builds a version resource in memory and stamps it into a copy of a program. VersionInfoBlock
 * assembles the tree from the leaves up, since each node's header holds the length of everything
 * inside it: strings go into a table, the table into StringFileInfo, and that beside VarFileInfo
 * into the root. MakeHostProgram then writes the block into the copied file.
 */
#include "VersionStamp.h"

#include <windows.h>

#include "Wait.h"

namespace e2e {

namespace {

void PadTo4(std::string& bytes)
{
    while (bytes.size() % 4)
        bytes += '\0';
}

std::string Utf16z(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes + std::string(2, '\0');
}

// One node of the version tree: length, value length, type, key, value,
// children, each part aligned to 32 bits.
std::string Node(const std::string& key, const std::string& value, WORD valueLength, WORD type,
                 const std::string& children = "")
{
    // Six bytes are held for the three header words, filled in once the size is known. For
    // "Translation", 6 + 24 bytes of key make 30, padded to 32, and the 4-byte value gives a
    // length of 36.
    std::string node(6, '\0');
    node += Utf16z(key);
    PadTo4(node);
    node += value;
    if (!children.empty()) {
        PadTo4(node);
        node += children;
    }
    const WORD words[3] = {static_cast<WORD>(node.size()), valueLength, type};
    node.replace(0, 6, reinterpret_cast<const char*>(words), 6);
    return node;
}

// This padding comes after the length was stored, so it is not counted in the node, yet the next
// sibling starts on a 32-bit boundary.
std::string Padded(std::string node)
{
    PadTo4(node);
    return node;
}

std::string StringNode(const std::string& key, const std::string& value)
{
    // For text, type 1, the value length counts UTF-16 units with the final NUL, not bytes: "7.1"
    // gives 4, though it takes 8 bytes.
    return Padded(Node(key, Utf16z(value), static_cast<WORD>(value.size() + 1), 1));
}

}  // namespace

std::string VersionInfoBlock(const HostVersion& version)
{
    // The numeric file and product versions stay zero; a test's versions appear only in the
    // strings.
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileOS = VOS__WINDOWS32;
    fixed.dwFileType = VFT_APP;
    const std::string fixedBytes(reinterpret_cast<const char*>(&fixed), sizeof fixed);

    std::string strings;
    if (version.fileVersion)
        strings += StringNode("FileVersion", *version.fileVersion);
    if (version.productVersion)
        strings += StringNode("ProductVersion", *version.productVersion);
    strings += StringNode("ProductName", "Tessaly Desktop");
    const std::string table = Padded(Node(version.table, "", 0, 1, strings));
    const std::string stringInfo = Padded(Node("StringFileInfo", "", 0, 1, table));

    // Stored low word first, language then code page. It stays the same when a test chooses
    // another `table`.
    const DWORD translation = MAKELONG(0x0409, 0x04B0);
    const std::string var = Padded(Node("Translation", std::string(reinterpret_cast<const char*>(&translation), 4), 4, 0));
    const std::string varInfo = Padded(Node("VarFileInfo", "", 0, 1, var));

    return Node("VS_VERSION_INFO", fixedBytes, sizeof fixed, 0, stringInfo + varInfo);
}

void MakeHostProgram(const std::string& stub, const std::string& path,
                     const std::optional<HostVersion>& version)
{
    // CopyFileA cannot overwrite a read-only file, so an earlier copy is made writable first. The
    // result is ignored because there may be no such file yet.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!CopyFileA(stub.c_str(), path.c_str(), FALSE))
        Fail("cannot copy " + stub + " to " + path, true);
    if (!version)
        return;
    std::string block = VersionInfoBlock(*version);
    HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
    if (!update)
        Fail("cannot open the resources of " + path, true);
    // Nothing reaches the file until EndUpdateResourceA, where FALSE means write rather than
    // discard; it is not called if the update itself failed.
    if (!UpdateResourceA(update, MAKEINTRESOURCEA(16) /* RT_VERSION */, MAKEINTRESOURCEA(1),
                         MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), block.data(),
                         static_cast<DWORD>(block.size()))
        || !EndUpdateResourceA(update, FALSE))
        Fail("cannot write the version resource of " + path, true);
}

}  // namespace e2e
