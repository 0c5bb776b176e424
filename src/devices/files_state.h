#pragma once

namespace qv {

// Placeholder; the three channels live here.
struct FilesState {};

}  // namespace qv
