// Group files: one group per ".cgp" file of the groups folder, an INI text
// with one section [Group] whose members are keys "name"N, "url"N, "state"N
// and "download"N, N counting from 0 without gaps. What the menus list and
// what opening a group opens are two different walks of the same keys.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

// At most this many group files are listed; group n is the n-th of them.
const int kMaxGroupFiles = 255;
// Readers keep at most this many characters of an address.
const int kMaxGroupUrl = 2048;

struct GroupEntry {
    CString strName;
    CString strUrl;
    BOOL bSelected = TRUE;   // "state"N is not "0": opened with the group
    int nDownload = -1;      // "download"N, -1 for no special download control
};

// The members the menus list: from member 0 up to the first whose name or
// address is missing or empty. An unreadable file gives none.
std::vector<GroupEntry> ReadGroupMenuMembers(LPCTSTR lpszFile);

// The members the group dialog edits: from member 0 up to the first whose
// name is missing or empty; an address may be empty.
std::vector<GroupEntry> ReadGroupDialogMembers(LPCTSTR lpszFile);

// The members opening the group opens, in order: members not selected are
// passed over (their address unread), and the walk stops at the first
// selected member without an address. Names are not read.
std::vector<GroupEntry> ReadGroupOpenMembers(LPCTSTR lpszFile);

// Whether the group holds a member with exactly this name, address and
// download value, among the members up to the first whose name or address
// is missing or empty (the members an append goes after).
BOOL GroupFileHasMember(LPCTSTR lpszFile, const CString& strName, const CString& strUrl, int nDownload);

// The file names (with ".cgp", without folder) of the group files in the
// folder (with or without its trailing backslash), in directory order, at
// most kMaxGroupFiles; folders that happen to match are not groups. An empty
// folder name lists none.
std::vector<CString> ListGroupFiles(const CString& strFolder);

// "3. Work" for file "Work.cgp" as group 2: the menus' text before cutting.
CString GroupMenuText(int nGroup, const CString& strFileName);

// A member address that is a program to run rather than a page to show: it
// ends with ".exe" in any case.
BOOL IsGroupProgram(const CString& strAddress);

// Whether drive letter chDrive ('A' to 'Z', as written) is a network drive
// mapped to a letter; the program asks the system.
using RemoteDriveTest = std::function<BOOL(char chDrive)>;

// A program address that is not on this computer's own drives: a network
// path, a path on a mapped network drive (isRemoteDrive says which
// letters are), a "file:" address naming a host, or any other scheme (the
// web). Such a program runs only after the user agrees.
BOOL IsRemoteProgram(const CString& strAddress, const RemoteDriveTest& isRemoteDrive);
