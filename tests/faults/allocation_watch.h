// Watches the program's heap while armed: the largest single request made
// through operator new, by this program or by the plug-in it loaded (the
// host program's operators serve the whole process), and the most bytes held
// through it at once.
#pragma once

#include <cstddef>

namespace faults {

class AllocationWatch {
 public:
  AllocationWatch();  // arms the watch and forgets earlier requests
  ~AllocationWatch();
  std::size_t largestRequest() const;
  // Bytes held through operator new now, and at most since the watch was armed.
  std::size_t liveBytes() const;
  std::size_t peakLiveBytes() const;
  // While armed, requests larger than this fail as when memory runs out;
  // 0 refuses none.
  void refuseAbove(std::size_t bytes);
};

}  // namespace faults
