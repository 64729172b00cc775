// How the record's texts and addresses meet the image's fields: the trailing cut, text
// fields, dotted addresses, the split address columns and the route entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "src/dorvex/config_image.h"

namespace dorvex {

using ImageView = std::span<const uint8_t, kImageSize>;
using ImageSpan = std::span<uint8_t, kImageSize>;

// Printable: 0x20..0x7E, and bytes from 0x80 on, so that texts are cut only of spaces and
// control characters.
bool isPrintable(unsigned char c);

// Going back from position n-1, non-printable characters and spaces become NUL until the
// first printable character that is not a space.
void trailingCut(char* text, size_t n);

// Length of a record text inside its field of width n (the field may lack a NUL).
size_t fieldLength(const char* text, size_t n);

// Record text field of width n into the image field of width n: cut, clear, at most n-1
// characters and a NUL.
void textToImage(char* text, size_t n, ImageSpan image, size_t offset);
// Image text field of width n into a record field of the same width.
void textFromImage(ImageView image, size_t offset, size_t n, char* text);

// An address text of a 16-byte record field to a host-order address: the text is cut at
// the first of its first 16 characters that is not printable or is a space (in the
// record), then parsed as the socket library parses dotted addresses; a text that does
// not parse gives 255.255.255.255.
uint32_t addressFromText(char* text16);
// A host-order address as dotted text into a 16-byte record field.
void addressToText(uint32_t address, char* text16);
// The same for an image address field.
void addressTextToImage(char* text16, ImageSpan image, size_t offset);
void addressTextFromImage(ImageView image, size_t offset, char* text16);

// A dotted address as a host-order number, at compile time.
constexpr uint32_t dotted(int a, int b, int c, int d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

inline constexpr uint32_t kMask24 = dotted(255, 255, 255, 0);

// Entry i of a table whose addresses are split into a column of first halves at low + 2i
// and a column of second halves at high + 2i.
uint32_t getSplitAddress(ImageView image, size_t low, size_t high, size_t i);
void putSplitAddress(ImageSpan image, size_t low, size_t high, size_t i, uint32_t address);

// Route table entry i: destination, mask and kind.
void putRoute(ImageSpan image, size_t i, uint32_t destination, uint32_t mask, uint16_t kind);

}  // namespace dorvex
