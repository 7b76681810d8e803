#pragma once

namespace volmar::batch {

// Installs the Qt drawing of PDF files, bitmaps and chart files (see
// Renderers.h).
void installQtRenderers();

}  // namespace volmar::batch
