// Joliet's format facts, in one place for every part of the engine that stages, names, labels or
// reads back a Joliet tree: how long a name may be, which characters it cannot hold, how its
// volume descriptor is found and how its label is encoded there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest Joliet name the engine writes, in UTF-16 units, the dot of an extension included.
// libisofs writes up to 103 when long names are allowed; readers cut longer ones (libarchive keeps
// 103 units of a 104-unit name).
constexpr size_t kJolietNameUnits = 103;

// The Joliet volume identifier: 16 UTF-16 units, big-endian, padded with spaces.
constexpr size_t kJolietLabelUnits = 16;
constexpr size_t kJolietLabelBytes = 2 * kJolietLabelUnits;

// ECMA-119's volume descriptors: 2048-byte blocks from block 16 on, ended by a terminator; the
// volume identifier lies at byte 40 of each. The set holds a few; 32 blocks is far past them.
constexpr uint64_t kDescriptorBlockBytes = 2048;
constexpr uint64_t kFirstDescriptorBlock = 16;
constexpr uint64_t kDescriptorBlocksSearched = 32;
constexpr uint8_t kTerminatorDescriptor = 255;
constexpr size_t kVolumeIdentifierOffset = 40;

// Whether libisofs writes this unit of a name as '_' in the Joliet tree.
bool IsJolietReplaced(char16_t unit);

// The name as libisofs writes it in the Joliet tree (cut to kJolietNameUnits, which a staged name
// never exceeds).
std::u16string JolietForm(std::u16string_view name);

// Whether a staged name can be written to Joliet whole; `why` says what is wrong.
bool IsAcceptableJolietName(std::u16string_view name, std::string* why);

// Whether a unit is the first half of a surrogate pair (a character outside the basic plane).
inline bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// `text` cut to at most `units` UTF-16 units without splitting a surrogate pair.
std::u16string_view CutWhole(std::u16string_view text, size_t units);

// Whether a 2048-byte volume descriptor is Joliet's: a supplementary one (type 2) whose escape
// sequence names UCS-2 level 1, 2 or 3.
bool IsJolietDescriptor(const uint8_t* block);

// A label as a Joliet descriptor holds it: the first kJolietLabelUnits units, big-endian, padded
// with spaces (kJolietLabelBytes bytes).
std::string EncodeJolietLabel(std::u16string_view label);

// The label of a Joliet descriptor as readers show it: without the spaces that pad it.
std::u16string DecodeJolietLabel(const uint8_t* descriptor);

// What a label keeps on a disc: cut to kJolietLabelUnits without splitting a surrogate pair, and
// without spaces at its end (a descriptor pads with them, so no reader can tell them from padding).
std::u16string FitJolietLabel(std::u16string_view label);
