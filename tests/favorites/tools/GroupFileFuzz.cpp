// libFuzzer target for the group file readers: the input is a ".cgp" file's
// bytes. Checks, beyond the sanitizers:
// - every member the menus list has a name and an address, every member
//   opening opens has an address, and no address is longer than the limit;
// - the selected members of the menu walk are the first members the open
//   walk opens, with the same addresses and download values (both walks
//   read the same keys);
// - a page added to the file itself by Add To Group follows its members
//   (in the first gap), with the state and download value it was added with;
// - the members written again one by one by Add To Group read back as they
//   were read, less the repeats Add To Group refuses.
#include "app/core/GroupFileAppend.h"
#include "favorites/core/GroupFile.h"
#include "framework/base/IniFuzzFile.h"

#include <cstdint>
#include <vector>

using fuzzini::Check;

namespace {

bool Same(const GroupEntry& a, const GroupEntry& b)
{
    return a.strName == b.strName && a.strUrl == b.strUrl && a.bSelected == b.bSelected && a.nDownload == b.nDownload;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = fuzzini::InputFile(data, size);
    std::vector<GroupEntry> menu = ReadGroupMenuMembers(file.c_str());
    std::vector<GroupEntry> open = ReadGroupOpenMembers(file.c_str());

    for (const GroupEntry& e : menu) {
        Check(!e.strName.IsEmpty() && !e.strUrl.IsEmpty(), "a menu member without a name or address");
        Check(e.strUrl.GetLength() <= kMaxGroupUrl, "a menu member's address is over the limit");
        IsRemoteProgram(e.strUrl, [](char) { return TRUE; });
        IsGroupProgram(e.strUrl);
    }
    for (const GroupEntry& e : open) {
        Check(!e.strUrl.IsEmpty(), "an opened member without an address");
        Check(e.strUrl.GetLength() <= kMaxGroupUrl, "an opened member's address is over the limit");
        Check(e.bSelected, "an opened member that is not selected");
    }
    size_t k = 0;
    for (const GroupEntry& e : menu) {
        if (!e.bSelected)
            continue;
        Check(k < open.size(), "a selected menu member is not opened");
        Check(open[k].strUrl == e.strUrl && open[k].nDownload == e.nDownload,
              "the open walk and the menu walk disagree on a member");
        k++;
    }

    // Files with a NUL or repeated names are not held to this (EditsAsItReads).
    if (fuzzini::EditsAsItReads(data, size)) {
        uint8_t choice = size ? data[size - 1] : 0;
        GroupEntry added;
        added.strName = "Added page";
        added.strUrl = "http://added.example/";
        added.bSelected = (choice & 1) ? FALSE : TRUE;
        added.nDownload = (choice & 2) ? (int)(choice >> 2) : -1;
        bool bRepeat = false;
        for (const GroupEntry& e : menu)
            bRepeat = bRepeat || (e.strName == added.strName && e.strUrl == added.strUrl && e.nDownload == added.nDownload);
        BOOL bAdded = AddToGroupFile(added.strName, added.strUrl, added.bSelected, added.nDownload, file.c_str());
        Check(bAdded == !bRepeat, "Add To Group refused a new page or took a repeat");
        std::vector<GroupEntry> after = ReadGroupMenuMembers(file.c_str());
        // The page fills the first gap: members past it count again.
        Check(bRepeat ? after.size() == menu.size() : after.size() > menu.size(), "the added page is not listed");
        for (size_t i = 0; i < menu.size(); i++)
            Check(Same(after[i], menu[i]), "a member changed when a page was added");
        if (!bRepeat)
            Check(Same(after[menu.size()], added), "the added page reads back otherwise");
    }

    // Add To Group rereads the whole file for each member: keep it short.
    if (menu.size() > 48)
        return 0;
    for (const GroupEntry& e : menu) {
        if (fuzzini::ReadsBackOtherwise(e.strName) || fuzzini::ReadsBackOtherwise(e.strUrl))
            return 0;
    }
    std::vector<GroupEntry> want;
    for (const GroupEntry& e : menu) {
        bool bRepeat = false;
        for (const GroupEntry& w : want)
            bRepeat = bRepeat || (w.strName == e.strName && w.strUrl == e.strUrl && w.nDownload == e.nDownload);
        if (!bRepeat)
            want.push_back(e);
    }
    std::string out = fuzzini::EmptyOutputFile();
    for (const GroupEntry& e : menu)
        AddToGroupFile(e.strName, e.strUrl, e.bSelected, e.nDownload, out.c_str());
    std::vector<GroupEntry> back = ReadGroupMenuMembers(out.c_str());
    Check(back.size() == want.size(), "the rewritten group has another number of members");
    for (size_t i = 0; i < back.size(); i++)
        Check(Same(back[i], want[i]), "a rewritten member reads back otherwise");
    return 0;
}
