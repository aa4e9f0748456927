// gpg's output lines and colon listings: whatever bytes come, the lines hold
// no line end and are never empty, the kept lines stay within the budget,
// and the key table's lists stay parallel, within the row limit, every row
// naming a key.
#include <deque>

#include "fuzz_support.h"
#include "gnupg/gpg_keys.h"
#include "gnupg/gpg_process.h"

using ward::fuzz::must;
using namespace ward::gnupg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ward::fuzz::start();
  // A small budget, so that cut output is met as often as whole output.
  constexpr std::size_t kBytes = 4096, kLines = 64;
  output_budget budget(kBytes, kLines);
  line_splitter split(budget);
  std::deque<wxString> queue;
  // Fed in two pieces: a line end or a byte-order mark may fall between.
  const std::size_t half = size / 2;
  split.feed(reinterpret_cast<const char*>(data), half, queue);
  split.feed(reinterpret_cast<const char*>(data) + half, size - half, queue);
  split.finish(queue);
  must(queue.size() <= kLines, "more lines kept than the budget takes");
  must(budget.cut() || budget.dropped_bytes() == 0, "bytes left out, output not cut");
  wxArrayString lines;
  for (const wxString& l : queue) {
    must(!l.empty(), "an empty line kept");
    must(l.find_first_of(wxT("\r\n")) == wxString::npos, "a line end inside a line");
    lines.Add(l);
  }

  for (const wchar_t* type : {L"sec", L"pub"}) {
    for (std::size_t limit : {std::size_t{2}, std::size_t{100}}) {
      gpg_key_table t;
      bool truncated = true;
      parse_key_listing(lines, type, limit, t, truncated);
      const std::size_t n = t.size();
      must(t.lines.size() == n && t.fprs.size() == n && t.uids.size() == n &&
               t.algos.size() == n && t.lengths.size() == n,
           "key table lists of different lengths");
      must(n <= limit, "more rows than the limit");
      must(!truncated || n == limit, "truncated below the limit");
      for (std::size_t i = 0; i < n; ++i) {
        must(!t.ids[i].empty() && !t.ids[i].Contains(wxT(":")), "a row without its key ID");
        must(t.lines[i].StartsWith(t.ids[i].Right(8) + wxT("   ")), "display line not the key's");
        must(!t.fprs[i].Contains(wxT(":")) && !t.uids[i].empty(), "a field beyond its record");
      }
    }
  }
  return 0;
}
