#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MiB blocks inside [data, data + bytes) with large pages when
// they are first touched. A million-row phrase base fills some 70 MB at once, and faulting that in
// 4 KiB at a time costs more than reading the files. Only a hint: where the system does not allow
// it, nothing changes.
void PreferLargePages(void* data, std::size_t bytes);

// Gives the whole pages inside [data, data + bytes) back to the system without moving anything
// around them: for the unused capacity of a large buffer, which reads as zero bytes when next
// touched. Those pages are also kept out of large pages, which would fill them again.
void ReleasePages(void* data, std::size_t bytes);
