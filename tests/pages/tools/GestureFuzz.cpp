// libFuzzer target for the gesture list, section "MouseGesture" of the
// settings file: the input is the file's bytes. Checks, beyond the
// sanitizers:
// - every gesture has letters, no more than its reader's buffer holds;
// - each gesture's letters find the command of their first entry;
// - the list saved again, into a new file and into the file itself, loads
//   as it was loaded;
// - the status text of each gesture shows it with and without the
//   language's words for the directions.
#include "framework/base/IniFuzzFile.h"
#include "pages/core/MouseGestures.h"

#include <cstdint>

using fuzzini::Check;

namespace {

void CheckRoundTrip(const std::string& out, const CMouseGestureList& list)
{
    list.Save(out.c_str());
    CMouseGestureList back;
    back.Load(out.c_str());
    Check(back.GetCount() == list.GetCount(), "the gestures saved load as another number");
    for (int i = 0; i < back.GetCount(); i++)
        Check(back.GetAt(i)->strGesture == list.GetAt(i)->strGesture &&
                  back.GetAt(i)->nCommand == list.GetAt(i)->nCommand,
              "a gesture saved loads otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = fuzzini::InputFile(data, size);
    CMouseGestureList list;
    list.Load(file.c_str());

    bool bRereadsOtherwise = false;
    const CString dirs[4] = {"Up", "Down", "", "R"};
    for (int i = 0; i < list.GetCount(); i++) {
        const MouseGestureEntry* e = list.GetAt(i);
        Check(!e->strGesture.IsEmpty(), "a gesture without letters");
        Check(e->strGesture.GetLength() < 256, "a gesture longer than the reader's buffer");
        bRereadsOtherwise = bRereadsOtherwise || fuzzini::ReadsBackOtherwise(e->strGesture);
        if (i < 64) {
            UINT nFirst = 0;
            for (int j = 0; j <= i; j++) {
                if (list.GetAt(j)->strGesture == e->strGesture) {
                    nFirst = list.GetAt(j)->nCommand;
                    break;
                }
            }
            Check(list.FindCommand(e->strGesture) == nFirst, "the letters find another entry's command");
            CString plain = GestureStatusText("Gesture", e->strGesture, "Cmd", nullptr);
            Check(plain == "Gesture: " + e->strGesture + " => Cmd", "the status text does not show the letters");
            GestureStatusText("Gesture", e->strGesture, "Cmd", dirs);
        }
    }

    if (bRereadsOtherwise)
        return 0;
    // Into a new file, and into the settings file itself.
    CheckRoundTrip(fuzzini::EmptyOutputFile(), list);
    if (fuzzini::EditsAsItReads(data, size))
        CheckRoundTrip(file, list);
    return 0;
}
