// Matching a name against a search pattern with the platform's wildcard rules.
#pragma once

#include <string>

// Whether the pattern holds a wildcard ("*" or "?").
bool HasWildcard(const std::string& pattern);

// Matches one name (no separators) as the platform's directory search does: "*" matches any run
// of characters, "?" one character, ASCII letters match either case. The old-style rules apply
// too: "*." before a dot stops at the name's last dot, so "*.*" matches every name, dotted or
// not; "?" also matches nothing at a dot or at the end ("a?" matches "a"); a dot before a
// wildcard or at the end also matches the end of a name ("*." matches names without a dot).
// Characters are UTF-16 code units of the UTF-8 name.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
