#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB blocks inside [data, data + bytes) with large pages when
// they are first touched. A million-row phrase base fills some 70 MB at once, and faulting that in
// 4 KiB at a time costs more than reading the files. Only a hint: where the system does not allow
// it, nothing changes.
void PreferLargePages(void* data, std::size_t bytes);
