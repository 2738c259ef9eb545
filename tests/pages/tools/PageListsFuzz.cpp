// libFuzzer target for the page-list files: the input is the bytes of
// LastClose.ini, LastVisit.ini or Visiting.ini (the same file is read both
// ways). Checks, beyond the sanitizers:
// - a closed page has a title, only the last one may lack its address, and
//   an open page has an address;
// - no text is longer than the readers' buffers allow, and none holds a
//   line break;
// - the lists written again, into a new file and into the file itself,
//   read back as they were read.
#include "framework/base/IniFuzzFile.h"
#include "pages/core/PageLists.h"

#include <cstdint>
#include <vector>

using fuzzini::Check;

namespace {

// The readers' buffers hold 2048 bytes with the closing NUL.
void CheckText(const CString& s)
{
    Check(s.GetLength() < 2048, "a text longer than the reader's buffer");
    Check(s.Find('\r') < 0 && s.Find('\n') < 0, "a text with a line break");
}

void CheckRoundTrip(const std::string& out, const std::vector<ClosedPage>& closed, const std::vector<OpenPage>& open)
{
    WriteClosedPages(out.c_str(), closed);
    WriteOpenPages(out.c_str(), open);
    std::vector<ClosedPage> closedBack = ReadClosedPages(out.c_str());
    std::vector<OpenPage> openBack = ReadOpenPages(out.c_str());
    Check(closedBack.size() == closed.size(), "the closed pages written read back as another number");
    for (size_t i = 0; i < closed.size(); i++)
        Check(closedBack[i].strTitle == closed[i].strTitle && closedBack[i].strUrl == closed[i].strUrl,
              "a closed page written reads back otherwise");
    Check(openBack.size() == open.size(), "the open pages written read back as another number");
    for (size_t i = 0; i < open.size(); i++)
        Check(openBack[i].nState == open[i].nState && openBack[i].strTitle == open[i].strTitle &&
                  openBack[i].strUrl == open[i].strUrl,
              "an open page written reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string file = fuzzini::InputFile(data, size);
    std::vector<ClosedPage> closed = ReadClosedPages(file.c_str());
    std::vector<OpenPage> open = ReadOpenPages(file.c_str());

    bool bRereadsOtherwise = false;
    for (size_t i = 0; i < closed.size(); i++) {
        Check(!closed[i].strTitle.IsEmpty(), "a closed page without a title");
        Check(!closed[i].strUrl.IsEmpty() || i + 1 == closed.size(), "a closed page without an address before the last");
        CheckText(closed[i].strTitle);
        CheckText(closed[i].strUrl);
        bRereadsOtherwise = bRereadsOtherwise || fuzzini::ReadsBackOtherwise(closed[i].strTitle) || fuzzini::ReadsBackOtherwise(closed[i].strUrl);
    }
    for (const OpenPage& page : open) {
        Check(!page.strUrl.IsEmpty(), "an open page without an address");
        CheckText(page.strTitle);
        CheckText(page.strUrl);
        bRereadsOtherwise = bRereadsOtherwise || fuzzini::ReadsBackOtherwise(page.strTitle) || fuzzini::ReadsBackOtherwise(page.strUrl);
    }
    if (bRereadsOtherwise)
        return 0;

    // Into a new file, and into the file itself as the program rewrites it.
    std::string out = fuzzini::EmptyOutputFile();
    CheckRoundTrip(out, closed, open);
    if (fuzzini::EditsAsItReads(data, size))
        CheckRoundTrip(file, closed, open);
    return 0;
}
