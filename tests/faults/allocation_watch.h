// Watches the program's heap while armed: the largest single request made
// through operator new, by this program or by the plug-in it loaded (the
// host program's operators serve the whole process).
#pragma once

#include <cstddef>

namespace faults {

class AllocationWatch {
 public:
  AllocationWatch();  // arms the watch and forgets earlier requests
  ~AllocationWatch();
  std::size_t largestRequest() const;
};

}  // namespace faults
