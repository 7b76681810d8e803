#include "commands/RowIds.h"

#include <algorithm>
#include <cstdint>

namespace volmar {

IdRepeats findIdRepeats(const std::vector<std::string>& ids) {
  IdRepeats out;
  std::vector<std::uint32_t> order;
  order.reserve(ids.size());
  for (std::size_t r = 0; r < ids.size(); ++r) {
    if (!ids[r].empty()) {
      order.push_back(static_cast<std::uint32_t>(r));
    } else if (out.blanks++ == 0) {
      out.firstBlank = r;
    }
  }
  // Rows of one ID stand together, in file order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return ids[a] < ids[b]; });
  std::size_t first = 0;  // where the rows of the ID at hand start in `order`
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (ids[order[k]] != ids[order[first]]) {
      first = k;
      continue;
    }
    if (out.repeats++ == 0 || order[k] < out.firstRepeat) {
      out.firstRepeat = order[k];
      out.repeated = order[first];
    }
  }
  return out;
}

}  // namespace volmar
