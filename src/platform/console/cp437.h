// cp437.h - the glyphs of the PC's code page 437, for showing screen bytes on
// a terminal.
//
// Every byte 0x00-0xFF is a glyph on the PC text screen, the control range
// included (0x01 is a smiling face, 0x1B an arrow, 0xC4 a box-drawing line);
// only the console's four acted-on bytes (BEL, BS, LF, CR) never get this far.
// A UTF-8 terminal is sent the glyph's UTF-8 form. A terminal whose character
// set is not UTF-8 is sent the byte itself, except where the byte would be a
// control code there (0x00-0x1F, 0x7F, 0x80-0x9F): those are sent as the
// nearest printable ASCII look-alike (0x00 a blank, 0x10 '>', 0x18 '^',
// 0x80 'C' for Ç, ...), so no byte ever acts on the terminal. Pure tables; no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

// The Unicode code point of the glyph the PC shows for the byte (0x00 and
// 0xFF are blanks: U+0020 and U+00A0).
char32_t Cp437CodePoint(std::uint8_t byte);
// That glyph in UTF-8, one to three bytes.
std::string_view Cp437Utf8(std::uint8_t byte);
// The byte sent for the glyph to a terminal that is not UTF-8: the byte
// itself, or its printable ASCII look-alike where it would be a control code.
std::uint8_t Cp437SafeByte(std::uint8_t byte);
// The byte 0x80-0xFF whose glyph is the code point, if there is one. Glyphs of
// the control range are not given back: a key must not become a control code.
std::optional<std::uint8_t> Cp437ByteOfGlyph(char32_t codePoint);

// Text in the code page (a record's name) for a reader of UTF-8: the bytes
// 0x80-0xFF as their glyphs, every other byte as it is (showing a control
// byte safely is the caller's part).
std::string Cp437TextToUtf8(std::string_view bytes);
// Text typed in UTF-8 back into the code page: each character that is a
// glyph of 0x80-0xFF becomes its byte; ASCII, and bytes that form no UTF-8
// character, stay as they are. Nothing when a character has no byte in the
// code page; `missing` then holds it, in UTF-8.
std::optional<std::string> Utf8TextToCp437(std::string_view text, std::string& missing);

}  // namespace torvik
