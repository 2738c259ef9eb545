// Registry scripts (the .rgs text of "REGISTRY" resources): the parser into
// a tree of keys and values, and the planner that turns the tree into the
// registry operations of registering and of unregistering.
//
// The text, as the system's registrar reads it:
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove {01234567-89AB-CDEF-0123-456789ABCDEF} = s 'Some Class'
//             {
//                 LocalServer32 = s '%MODULE%'
//                 val AppID = s '{...}'
//                 val Flags = d '0x10'
//             }
//         }
//     }
//
// - Tokens are separated by white space. A name is a bare word or a quoted
//   string; in quotes '' stands for one quote and a name may hold blanks.
// - Roots: HKCR, HKCU, HKLM, HKU or HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
//   HKEY_LOCAL_MACHINE, HKEY_USERS, each followed by a block. Keywords, roots
//   and type letters are matched without case.
// - A key: [NoRemove | ForceRemove | Delete] name [= type 'value'] [{ ... }].
//   The value after '=' is the key's default value. In a block,
//   `val name = type 'value'` is a named value.
// - Types: s (REG_SZ), d (REG_DWORD: decimal or 0x hex), b (REG_BINARY:
//   pairs of hex digits). Values are always quoted.
// - %NAME% is replaced by the caller's text for NAME (names matched without
//   case); %% is one percent sign. Replacement happens inside a token: the
//   replaced text is never read as script, so a quote, brace or keyword in it
//   is plain text. A keyword is only ever the script's own bare word.
// - The format has no comments.
//
// A bare word holds no quote and no '='; braces in it only in the form
// {...} of a GUID (a lone { or } is a block brace). Key names hold no
// backslash, so each node is exactly one key, and keep the registry's
// length limits (255 characters for a key, 16383 for a value name). Anything
// else, and an unknown %NAME%, refuses the whole script with the line of
// the fault: nothing of a refused script is planned.
#pragma once

#include "base/CharModel.h"

#include <cstddef>
#include <string>
#include <vector>

enum class RegRootKey { ClassesRoot, CurrentUser, LocalMachine, Users };

enum class RegValueType { String, Dword, Binary };

enum class RegKeyFlag {
    None,         // created on register; on unregister deleted when no sub-key is left
    NoRemove,     // never deleted on unregister (its sub-keys and values are)
    ForceRemove,  // deleted with its whole tree before it is written, and on unregister
    Delete,       // deleted with its whole tree on register; unregister leaves it
};

struct CRegistryValue {
    std::string name;             // "" is the key's default value
    RegValueType type = RegValueType::String;
    std::string text;             // String
    DWORD number = 0;             // Dword
    std::vector<BYTE> bytes;      // Binary
};

struct CRegistryKey {
    std::string name;             // one key, no backslash
    RegKeyFlag flag = RegKeyFlag::None;
    int line = 0;                 // of the key's name in the script
    bool hasDefault = false;
    CRegistryValue defaultValue;  // name ""
    std::vector<CRegistryValue> values;
    std::vector<CRegistryKey> subKeys;
};

struct CRegistryRoot {
    RegRootKey root = RegRootKey::ClassesRoot;
    std::vector<CRegistryKey> keys;
};

struct CRegistryReplacement {
    std::string name;             // without the percent signs
    std::string value;
};

struct CRegistryScriptError {
    int line = 0;                 // 1-based
    std::string message;
};

enum class RegOpKind {
    CreateKey,         // create or open the key (and none of its values)
    SetValue,          // the key exists (an earlier CreateKey made it)
    DeleteValue,       // a missing key or value is no error
    DeleteKeyIfEmpty,  // delete the key unless it has sub-keys (values do not count)
    DeleteTree,        // delete the key with everything below it; missing is no error
};

struct CRegistryOperation {
    RegOpKind kind = RegOpKind::CreateKey;
    RegRootKey root = RegRootKey::ClassesRoot;
    std::string keyPath;          // below the root, components joined by '\'
    CRegistryValue value;         // SetValue: all of it; DeleteValue: the name
};

class CRegistryScript {
public:
    // Parses cbText bytes of script. On a malformed script returns false,
    // fills *pError (when given) and leaves the tree empty.
    bool Parse(const char* pchText, size_t cbText, const std::vector<CRegistryReplacement>& replacements,
               CRegistryScriptError* pError = nullptr);

    const std::vector<CRegistryRoot>& GetRoots() const { return m_roots; }

    // Register: keys in script order, each created before its values and
    // sub-keys; a ForceRemove key's tree is deleted first; a Delete key's
    // tree is deleted and its block ignored.
    std::vector<CRegistryOperation> PlanRegister() const;
    // Unregister: children before parents. Every value the script writes is
    // deleted, in NoRemove keys too, so that a key kept for someone else's
    // sub-keys keeps nothing of ours. A ForceRemove key goes with its tree, a
    // plain key only when it has no sub-key left (the live registry
    // decides); NoRemove and Delete keys and the roots stay.
    std::vector<CRegistryOperation> PlanUnregister() const;

    // Deepest nesting of keys below a root; the registry allows 512 levels.
    static constexpr int kMaxDepth = 512;

private:
    std::vector<CRegistryRoot> m_roots;
};

// "HKCR" etc., for messages and tests.
const char* RegRootKeyName(RegRootKey root);
