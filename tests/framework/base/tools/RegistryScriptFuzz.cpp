// libFuzzer target for the registry-script parser and planner. Checks,
// beyond the sanitizers:
// - a refused script has an error line inside the text and plans nothing;
// - an accepted script written back out as text parses to the same tree;
// - on a model registry, the register plan only sets values in keys that
//   exist, and register then unregister leaves only NoRemove keys (and the
//   keys above them), and no value.
#include "base/RegistryScript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Aborting is what makes libFuzzer record the input as a crash, so a failed check ends the run
// instead of returning to the caller.
void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "RegistryScriptFuzz: %s\n", what);
        abort();
    }
}

// Q's text holds a quote, braces, its own %Q% and a flag word, so an input can bring script syntax
// into the parse through a replacement.
const std::vector<CRegistryReplacement> kReplacements = {
    {"MODULE", "C:\\Program Files\\Korvalo\\Korvalo.exe"},
    {"CLSID", "{11111111-2222-3333-4444-555555555555}"},
    {"Q", "' } { %Q% NoRemove"},
};

// ---- writing a tree back as script text ------------------------------------

std::string Quote(const std::string& s)
{
    // Quotes and percent signs are doubled so that they parse back as plain characters: a'b% is
    // written as 'a''b%%'. The second parse gets no replacements, so a single % left here could
    // not be resolved.
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'')
            out += "''";
        else if (ch == '%')
            out += "%%";
        else
            out += ch;
    }
    return out + "'";
}

std::string WriteValue(const CRegistryValue& v)
{
    switch (v.type) {
    case RegValueType::String:
        return "s " + Quote(v.text);
    case RegValueType::Dword:
        return "d '" + std::to_string(v.number) + "'";
    case RegValueType::Binary: {
        std::string hex;
        // Two digits for each byte, zero-padded, keep the byte boundaries: 0A then B1 gives 0AB1.
        // The buffer needs three chars, two digits and the NUL.
        for (BYTE b : v.bytes) {
            char buf[4];
            snprintf(buf, sizeof buf, "%02X", b);
            hex += buf;
        }
        return "b '" + hex + "'";
    }
    }
    return "";
}

void WriteKeys(const std::vector<CRegistryKey>& keys, std::string& out)
{
    // Indexed by the flag's numeric value, so the order here must stay that of the RegKeyFlag
    // enumerators.
    static const char* const kFlags[] = {"", "NoRemove ", "ForceRemove ", "Delete "};
    for (const CRegistryKey& k : keys) {
        out += kFlags[(int)k.flag] + Quote(k.name);
        if (k.hasDefault)
            out += " = " + WriteValue(k.defaultValue);
        out += "\n{\n";
        // Values go out before subkeys whatever their order in the input. The tree holds them in
        // separate lists and SameKeys compares each list by itself, so the regrouping does not
        // show.
        for (const CRegistryValue& v : k.values)
            out += "val " + Quote(v.name) + " = " + WriteValue(v) + "\n";
        WriteKeys(k.subKeys, out);
        out += "}\n";
    }
}

std::string WriteScript(const CRegistryScript& s)
{
    std::string out;
    for (const CRegistryRoot& r : s.GetRoots()) {
        out += std::string(RegRootKeyName(r.root)) + " {\n";
        WriteKeys(r.keys, out);
        out += "}\n";
    }
    return out;
}

bool SameValue(const CRegistryValue& a, const CRegistryValue& b)
{
    // Fields the type does not use are compared too, so both parses must leave them equal.
    return a.name == b.name && a.type == b.type && a.text == b.text && a.number == b.number && a.bytes == b.bytes;
}

bool SameKeys(const std::vector<CRegistryKey>& a, const std::vector<CRegistryKey>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        const CRegistryKey &x = a[i], &y = b[i];
        // The value counts are compared here, before the loop below indexes y.values by x's size.
        // Default values are compared only when both keys have one.
        if (x.name != y.name || x.flag != y.flag || x.hasDefault != y.hasDefault ||
            (x.hasDefault && !SameValue(x.defaultValue, y.defaultValue)) || x.values.size() != y.values.size() ||
            !SameKeys(x.subKeys, y.subKeys))
            return false;
        for (size_t j = 0; j < x.values.size(); j++) {
            if (!SameValue(x.values[j], y.values[j]))
                return false;
        }
    }
    return true;
}

// ---- a model registry ------------------------------------------------------

// Key names compare without case, as in the registry; the model folds ASCII.
std::string Fold(RegRootKey root, const std::string& path)
{
    // Only the path is folded. The root name goes in front as it is, so equal paths under
    // different roots stay different keys.
    std::string s = RegRootKeyName(root);
    s += '\\';
    for (char ch : path)
        s += (ch >= 'A' && ch <= 'Z') ? (char)(ch - 'A' + 'a') : ch;
    return s;
}

struct Model {
    // The sorted order matters: all keys below k start with k and a backslash and so lie next to
    // each other, which HasChildren and DeleteTree rely on.
    std::map<std::string, std::map<std::string, int>> keys;  // key -> value names

    bool HasChildren(const std::string& k) const
    {
        // The search starts at the prefix with its backslash, not at k. With keys a, "a b" and
        // a\c, the space sorts before the backslash, so the key after a is its sibling, not its
        // child.
        auto it = keys.upper_bound(k + "\\");
        return it != keys.end() && it->first.compare(0, k.size() + 1, k + "\\") == 0;
    }
    void DeleteTree(const std::string& k)
    {
        keys.erase(k);
        auto it = keys.lower_bound(k + "\\");
        while (it != keys.end() && it->first.compare(0, k.size() + 1, k + "\\") == 0)
            it = keys.erase(it);
    }
    void Apply(const CRegistryOperation& op)
    {
        std::string k = Fold(op.root, op.keyPath);
        Check(!op.keyPath.empty() && op.keyPath.front() != '\\' && op.keyPath.back() != '\\' &&
                  op.keyPath.find("\\\\") == std::string::npos,
              "an operation on a malformed key path");
        switch (op.kind) {
        // The loop starts at the second backslash, past the root name, so the root itself is not
        // entered. For root\a\b\c it adds root\a and root\a\b, and the line after it adds the full
        // path. Indexing a key that exists keeps its values.
        case RegOpKind::CreateKey:
            // Like RegCreateKeyEx: the keys above are made too.
            for (size_t i = k.find('\\', k.find('\\') + 1); i != std::string::npos; i = k.find('\\', i + 1))
                keys[k.substr(0, i)];
            keys[k];
            break;
        case RegOpKind::SetValue:
            // Checked before the indexing below, which would otherwise create the missing key
            // silently. Value names are not folded, so a delete must spell the name as the set
            // did.
            Check(keys.count(k) == 1, "a value set in a key the plan did not create");
            keys[k][op.value.name] = 1;
            break;
        case RegOpKind::DeleteValue:
            if (keys.count(k))
                keys[k].erase(op.value.name);
            break;
        // A key that still has children stays, so a plan must remove subkeys before their parent
        // for the parent to go.
        case RegOpKind::DeleteKeyIfEmpty:
            if (keys.count(k) && !HasChildren(k))
                keys.erase(k);
            break;
        case RegOpKind::DeleteTree:
            DeleteTree(k);
            break;
        }
    }
};

void CollectNoRemove(RegRootKey root, const std::string& parent, const std::vector<CRegistryKey>& keys,
                     std::map<std::string, int>& out)
{
    // Paths are joined and folded as Apply does it, so the names match the model's keys. Nothing
    // below a Delete key is collected, so a key left there fails the check unless it has children.
    for (const CRegistryKey& k : keys) {
        std::string path = parent.empty() ? k.name : parent + "\\" + k.name;
        if (k.flag == RegKeyFlag::NoRemove)
            out[Fold(root, path)] = 1;
        if (k.flag != RegKeyFlag::Delete)
            CollectNoRemove(root, path, k.subKeys, out);
    }
}

void CheckRoundTrip(const CRegistryScript& s)
{
    Model model;
    for (const CRegistryOperation& op : s.PlanRegister())
        model.Apply(op);
    for (const CRegistryOperation& op : s.PlanUnregister())
        model.Apply(op);
    std::map<std::string, int> kept;
    for (const CRegistryRoot& r : s.GetRoots())
        CollectNoRemove(r.root, std::string(), r.keys, kept);
    // Every key left without children must be NoRemove. If only c in a\b\c is NoRemove, a and a\b
    // pass because they have children and a\b\c because it is in kept. Kept keys must have lost
    // their values too.
    for (const auto& key : model.keys) {
        Check(kept.count(key.first) || model.HasChildren(key.first),
              "unregistering left a key that is neither NoRemove nor above a kept key");
        Check(key.second.empty(), "unregistering left a value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = (const char*)data;
    CRegistryScript script;
    CRegistryScriptError err;
    if (!script.Parse(text, size, kReplacements, &err)) {
        int lines = 1;
        for (size_t i = 0; i < size; i++)
            lines += text[i] == '\n';
        Check(err.line >= 1 && err.line <= lines, "an error line outside the text");
        Check(!err.message.empty(), "an error without a message");
        Check(script.GetRoots().empty() && script.PlanRegister().empty() && script.PlanUnregister().empty(),
              "a refused script planned something");
        return 0;
    }

    std::string written = WriteScript(script);
    CRegistryScript again;
    // The tree already holds the replaced text, so this parse gets an empty replacement list.
    bool ok = again.Parse(written.data(), written.size(), {}, &err);
    if (!ok)
        fprintf(stderr, "line %d: %s\n%s", err.line, err.message.c_str(), written.c_str());
    Check(ok, "the written-back script is refused");
    // The root counts must match before the loop indexes both lists.
    Check(again.GetRoots().size() == script.GetRoots().size(), "the written-back script has other roots");
    for (size_t i = 0; i < script.GetRoots().size(); i++) {
        Check(again.GetRoots()[i].root == script.GetRoots()[i].root &&
                  SameKeys(again.GetRoots()[i].keys, script.GetRoots()[i].keys),
              "the written-back script parses to another tree");
    }

    CheckRoundTrip(script);
    return 0;
}
