// The version block as GetFileVersionInfoA hands it to the caller: a 32-bit size (the whole
// block's bytes, this field included) followed by "<query path>\0<value>\0" pairs and an empty
// query path. The size lets VerQueryValueA stay inside a block it did not allocate.
#pragma once

#include <cstdint>
#include <string>

// Finds the marked block in an executable image and returns its pairs, up to and including the
// ending empty path; false when the image holds no well-formed block.
bool ExtractVersionPairs(const char* image, size_t size, std::string* pairs);

// Looks up a value by query path (ASCII case ignored, leading separators optional) in a block of
// the caller's format. Answers a pointer into the block and the value's length in bytes, the
// terminating zero included.
bool FindVersionValue(const void* block, const char* query, const char** value, uint32_t* length);
