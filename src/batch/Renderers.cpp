#include "batch/Renderers.h"

namespace volmar::batch {

// One table for the whole process, created on first use and shared by every caller.
Renderers& renderers() {
  static Renderers r;
  return r;
}

}  // namespace volmar::batch
