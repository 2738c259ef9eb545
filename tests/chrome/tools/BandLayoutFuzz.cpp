// libFuzzer target for the band layout, section "BandBar" of the settings
// file: the input is the file's bytes; its last byte chooses which bars
// exist when the bands are made. Checks, beyond the sanitizers:
// - a band read has an id, a width of 0 or more and only known style bits;
// - after the layout is applied every bar of the table has exactly one
//   place, the places are 0 to 8, and the bands inserted are the bars in
//   those places (the tab bar left out while it lives below the pages);
// - what is saved holds every live band once, in the rebar's order, and
//   every other bar once; read back and applied it gives the same layout,
//   so a bar's place outlives a run without it.
#include "chrome/core/BandLayout.h"
#include "framework/base/IniFuzzFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using fuzzini::Check;

namespace {

const char kSection[] = "BandBar";

std::vector<SavedBand> Read(const std::string& file)
{
    return ReadBandBar([&file](const CString& key, int nDefault) {
        return (int)IniGetPrivateProfileInt(kSection, key, nDefault, file.c_str());
    });
}

void CheckLayout()
{
    bool seen[BAND_LAYOUT_COUNT] = {};
    for (const BandLayoutEntry& e : g_aBandLayout) {
        Check(e.nOrder >= 0 && e.nOrder < BAND_LAYOUT_COUNT, "a bar outside the places");
        Check(!seen[e.nOrder], "two bars in one place");
        seen[e.nOrder] = true;
        Check(GetBandLayoutAt(e.nOrder) == &e, "a place that does not find its bar");
    }
    for (int i = 0; i < BAND_LAYOUT_COUNT; i++)
        Check(g_aBandLayout[i].nBandId == g_aDefaultBandLayout[i].nBandId, "the table lost a bar");
}

bool SameLayout(const BandLayoutEntry* a, const BandLayoutEntry* b)
{
    for (int i = 0; i < BAND_LAYOUT_COUNT; i++) {
        if (a[i].nOrder != b[i].nOrder || a[i].nBandId != b[i].nBandId || a[i].fStyle != b[i].fStyle ||
            a[i].cx != b[i].cx)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t made = size ? data[size - 1] : 0xFF;
    bool bTabBelow = (made & 1) != 0;
    std::string file = fuzzini::InputFile(data, size);
    // The program loads the layout once, over the defaults.
    memcpy(g_aBandLayout, g_aDefaultBandLayout, sizeof g_aBandLayout);

    std::vector<SavedBand> saved = Read(file);
    for (const SavedBand& band : saved) {
        Check((int)band.nBandId > 0, "a band without an id");
        Check(band.cx >= 0, "a band of negative width");
        Check((band.fStyle & ~0xFFFu) == 0, "a band with unknown style bits");
    }
    ApplySavedBandLayout(saved);
    CheckLayout();

    std::vector<BandLayoutEntry> inserted = BandsToInsert(bTabBelow);
    Check(inserted.size() == (size_t)(bTabBelow ? BAND_LAYOUT_COUNT - 1 : BAND_LAYOUT_COUNT),
          "not every bar gets a band");
    for (size_t i = 0; i < inserted.size(); i++) {
        Check(!bTabBelow || inserted[i].nBandId != BAND_TAB_BAR, "the tab bar inserted while below the pages");
        Check(i == 0 || inserted[i - 1].nOrder < inserted[i].nOrder, "bands inserted out of their order");
    }

    // The rebar holds the bands of the bars that exist, in the order inserted.
    std::vector<SavedBand> live;
    for (size_t i = 0; i < inserted.size(); i++) {
        if (!((made >> (1 + i % 7)) & 1) || i == 0)
            live.push_back({inserted[i].nBandId, inserted[i].cx, inserted[i].fStyle});
    }
    std::vector<SavedBand> toSave = BandsToSave(live);
    Check(toSave.size() == BAND_LAYOUT_COUNT, "the saved bands are not one per bar");
    size_t nLive = 0;
    for (const SavedBand& band : toSave) {
        Check(std::count_if(toSave.begin(), toSave.end(), [&band](const SavedBand& b) {
                  return b.nBandId == band.nBandId;
              }) == 1,
              "a bar saved twice");
        if (nLive < live.size() && band.nBandId == live[nLive].nBandId)
            nLive++;
    }
    Check(nLive == live.size(), "the live bands are not saved in the rebar's order");

    BandLayoutEntry loaded[BAND_LAYOUT_COUNT];
    memcpy(loaded, g_aBandLayout, sizeof loaded);
    std::string out = fuzzini::EmptyOutputFile();
    {
        // One batch: a write of its own for each key would only be slower.
        CIniWriteBatch batch;
        WriteBandBar(toSave, [&out](const CString& key, int nValue) {
            char sz[16];
            snprintf(sz, sizeof sz, "%d", nValue);
            IniWritePrivateProfileString(kSection, key, sz, out.c_str());
        });
    }
    memcpy(g_aBandLayout, g_aDefaultBandLayout, sizeof g_aBandLayout);
    ApplySavedBandLayout(Read(out));
    Check(SameLayout(g_aBandLayout, loaded), "the layout saved loads otherwise");
    return 0;
}
