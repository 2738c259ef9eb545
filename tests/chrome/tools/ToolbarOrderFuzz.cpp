// libFuzzer target for the main toolbar's order, section "ToolBar" of the
// settings file: the input is the file's bytes, and its last bytes choose
// edits in the customize dialog. Checks, beyond the sanitizers:
// - the order read names only entries of the button table, at most 44;
// - the dialog's two lists hold every button of the table between them
//   (exactly once when the stored order repeats none: a missing key stands
//   for its own position, so a hand-edited order can), the separator row
//   first in the available list and the blank row last in the current one,
//   before and after every edit;
// - the order the dialog writes reads back as written, up to the 44 keys
//   read.
#include "chrome/core/ToolbarButtons.h"
#include "framework/base/IniFuzzFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

using fuzzini::Check;

namespace {

const char kSection[] = "ToolBar";

std::vector<int> Read(const std::string& file)
{
    return ReadToolbarOrder([&file](const CString& key, int nDefault) {
        return (int)IniGetPrivateProfileInt(kSection, key, nDefault, file.c_str());
    });
}

void CheckModel(const CToolbarCustomizeModel& model, bool bUnique)
{
    const std::vector<int>& avail = model.Available();
    const std::vector<int>& cur = model.Current();
    Check(!avail.empty() && avail[0] == TOOLBAR_SEPARATOR_ENTRY, "the separator row is not first");
    Check(!cur.empty() && cur.back() == -1, "the blank row is not last");
    Check(std::count(cur.begin(), cur.end(), -1) == 1, "a blank row inside the current list");
    for (int i = 0; i < TOOLBAR_BUTTON_COUNT; i++) {
        if (!g_aToolbarButtons[i].nCommand)
            continue;
        long n = std::count(avail.begin() + 1, avail.end(), i) + std::count(cur.begin(), cur.end(), i);
        Check(bUnique ? n == 1 : n >= 1, bUnique ? "a button is not in the two lists exactly once" : "a button lost");
    }
    for (size_t i = 1; i < avail.size(); i++)
        Check(avail[i] >= 0 && avail[i] < TOOLBAR_BUTTON_COUNT && g_aToolbarButtons[avail[i]].nCommand,
              "an available row that is no button");
    for (size_t i = 0; i + 1 < cur.size(); i++)
        Check(cur[i] >= 0 && cur[i] < TOOLBAR_BUTTON_COUNT, "a current row outside the table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Up to 16 edits of two bytes each from the end, when the input is long enough.
    size_t nEdits = size >= 40 ? 16 : 0;
    size_t body = size - nEdits * 2;
    std::string file = fuzzini::InputFile(data, body);

    std::vector<int> order = Read(file);
    Check(order.size() <= (size_t)TOOLBAR_BUTTON_COUNT, "more than 44 keys read");
    for (int n : order)
        Check(n >= 0 && n < TOOLBAR_BUTTON_COUNT, "an order entry outside the table");

    bool bUnique = true;
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] != TOOLBAR_SEPARATOR_ENTRY && std::count(order.begin(), order.begin() + i, order[i]))
            bUnique = false;
    CToolbarCustomizeModel model(order);
    CheckModel(model, bUnique);
    for (size_t i = 0; i < nEdits; i++) {
        uint8_t op = data[body + 2 * i], row = data[body + 2 * i + 1];
        int nRow = row == 0xFF ? -1 : row % 48;
        switch (op % 4) {
        case 0: model.Add(op / 4 % 48, nRow); break;
        case 1: model.Remove(nRow); break;
        case 2: model.MoveUp(nRow); break;
        case 3: model.MoveDown(nRow); break;
        }
        CheckModel(model, bUnique);
    }

    // Written as the program writes it, into the same file, in one batch
    // (a write of its own for each key would only be slower).
    std::vector<int> values = model.Values();
    {
        CIniWriteBatch batch;
        for (size_t i = 0; i < values.size(); i++) {
            char key[16], value[16];
            snprintf(key, sizeof key, "B%d", (int)i);
            snprintf(value, sizeof value, "%d", values[i]);
            IniWritePrivateProfileString(kSection, key, value, file.c_str());
        }
    }
    std::vector<int> back = Read(file);
    values.pop_back();
    if (values.size() > (size_t)TOOLBAR_BUTTON_COUNT)
        values.resize(TOOLBAR_BUTTON_COUNT);
    Check(back == values, "the order written reads back otherwise");
    return 0;
}
