// File specifications: plain paths and wildcard patterns, expanded into absolute paths.
#pragma once

// Appends to Options.fileSpecs the absolute path a plain specification names, or one path for
// each entry a wildcard pattern matches ("." and ".." excepted), in the order the search returns
// them. With `verbose`, each path is echoed as it is added.
void AddFileSpec(const char* specification);
