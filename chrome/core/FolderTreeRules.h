// The Folder page's decisions without a window: which files the file-type
// list lets into the tree, and the walk that selects a folder's item, drive
// first, then one name after another, over a tree whose folders are filled
// only when asked.
#pragma once

#include "base/CString.h"

#include <vector>

// The list as it is kept: ";" appended to a list that does not end with
// one. An empty list stays empty (it lists every file).
CString NormalizeFileTypes(const CString& strFileTypes);

// Whether a file of that name or path is listed. An empty list or a "*.*"
// entry lists every file; otherwise "*." and the name's extension (from its
// last ".") must equal one whole ";"-separated entry, blanks around entries
// ignored, without regard to case. A name without "." is not listed.
bool MatchesFileTypes(const CString& strFileTypes, const CString& strName);

// A folder path as the walk takes it: the drive ("C:", "" when the path
// has no drive letter) and the folder names below it, with "." dropped and
// ".." going up one name.
struct FolderPathParts {
    CString strDrive;
    std::vector<CString> names;
};
FolderPathParts SplitFolderPath(const CString& strPath);

// Whether an item's file-system path is the root of the drive ("C:\" for
// "C:"), compared in upper case.
bool IsDriveRoot(const CString& strItemPath, const CString& strDrive);

// An item of the tree as the walk sees it: the tree's own handle.
typedef const void* FolderNode;

// What the walk asks of the tree.
class FolderWalkTree {
public:
    virtual ~FolderWalkTree() = default;
    // The nIndex-th item at the top (0 the first); nullptr when none.
    virtual FolderNode TopItem(int nIndex) = 0;
    virtual FolderNode FirstChild(FolderNode node) = 0;
    virtual FolderNode NextSibling(FolderNode node) = 0;
    // Whether the item's children are in the tree.
    virtual bool IsFilled(FolderNode node) = 0;
    // The item's file-system path; "" for an item without one.
    virtual CString FileSystemPath(FolderNode node) = 0;
    virtual bool IsFileSystemFolder(FolderNode node) = 0;
    virtual CString Label(FolderNode node) = 0;
    virtual void Expand(FolderNode node) = 0;
    // Selects the item and scrolls it into view.
    virtual void Select(FolderNode node) = 0;
};

// Selects a path's items one at a time. Among the children of the first top
// item the one that is the path's drive is selected, made visible and
// expanded; when none is, the second top item is expanded and searched the
// same way. Then each name in turn is looked for among the selected item's
// children (a file-system folder whose label equals it, in upper case); the
// walk ends at the first name not found. Items are expanded only once the
// tree has filled them: Step hands back the item to fill first.
class FolderPathWalk {
public:
    FolderPathWalk() = default;
    explicit FolderPathWalk(const CString& strPath);

    // Goes on as far as the filled items allow; the item the tree must fill
    // before the walk can go on, nullptr when the walk is over.
    FolderNode Step(FolderWalkTree& tree);
    bool IsOver() const { return m_stage == Stage::Over; }
    // The deepest item selected so far; nullptr when none.
    FolderNode Reached() const { return m_pReached; }

private:
    enum class Stage { Drive, Names, Over };
    FolderPathParts m_parts;
    Stage m_stage = Stage::Over;
    int m_nTop = 0;
    bool m_bTopExpanded = false;
    size_t m_nName = 0;
    FolderNode m_pReached = nullptr;
    // Selected, expanded once it is filled.
    FolderNode m_pPending = nullptr;
};
