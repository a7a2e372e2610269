#pragma once

namespace vexlo {
// Registers the compiled ":/images" resources; call before any widget exists.
void initResources();
} // namespace vexlo
