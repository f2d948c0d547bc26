// File specifications: plain paths and wildcard patterns, expanded into absolute paths.
#pragma once

// Appends to Options.fileSpecs the absolute path a plain specification names, or one path for
// each entry a wildcard pattern matches ("." and ".." excepted), in the order the search returns
// them; a pattern that matches nothing is kept as the absolute path it spells. With `verbose`, each
// path is echoed as it is added. An empty specification stays empty, so that staging reports it as
// missing instead of taking the current folder.
void AddFileSpec(const char* specification);
