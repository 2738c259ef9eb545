// What a drop on the address bar or the search bar does, decided without a
// window, and the reading of the dragged data's blocks that every drop
// target of the program shares.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"

#include <cstddef>
#include <functional>

// ---- dragged data

// CF_TEXT: the text up to its NUL, never past the block's size.
CString TextFromDropBlock(const void* data, size_t size);

// "FileGroupDescriptor" (ANSI): the name of its first file, read within the
// block, with a trailing ".url" (any case) cut; empty when the block names
// no file.
CString TitleFromFileGroupDescriptor(const void* data, size_t size);

// ---- the decision

enum class DropBar { Address, Search };

struct BarDropFacts {
    DropBar bar = DropBar::Address;
    bool hasText = false;     // CF_TEXT offered
    CString text;
    bool linkEffect = false;  // the effect is DROPEFFECT_LINK
    CString descriptorTitle;  // TitleFromFileGroupDescriptor, "" when none
    bool hasFile = false;     // CF_HDROP offered
    CString file;             // its first file
    bool ctrl = false;
    bool shift = false;
    int button = -1;          // search bar: the button under the drop point, -1 none
    int iconEngines = 0;      // search bar: engines with an icon (n)
    bool useAlias = false;
    const CMapStringToString* aliases = nullptr;
    // The index of the k-th engine that has an icon (-1 when none).
    std::function<int(int k)> findIconEngine;
};

enum class BarDropAction {
    Refuse,         // FALSE, nothing done
    OpenPage,       // text opened as a page
    SetSearchText,  // text into the search box, nothing more
    Search,         // text into the search box, searchMode, then the Search command
    EngineCommand,  // text into the search box, then command
};

struct BarDropDecision {
    BarDropAction action = BarDropAction::Refuse;
    CString text;
    int searchMode = 0;
    unsigned command = 0;
};

// The commands a drop sends.
inline constexpr unsigned kSearchCommand = 61212;
inline constexpr unsigned kFirstEngineCommand = 0x7600;

BarDropDecision DecideBarDrop(const BarDropFacts& facts);
