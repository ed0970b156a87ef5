// Terminal key bytes in, PC keyboard bytes out.
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace torvik {
namespace {

using namespace std::string_literals;

// Feeds the bytes in one read at time 0, then expires at 1000, long after the escape wait. An Esc
// still pending at the end of the input comes out as a key, and an unfinished sequence cannot
// linger unseen.
std::string Decode(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  std::string keys;
  decoder.Feed(bytes, 0, keys);
  decoder.Expire(1000, keys);
  return keys;
}

// One row of the table. The name becomes part of the test's name, where GoogleTest accepts
// letters, digits and underscores and wants no duplicates.
struct KeyCase {
  const char* name;
  std::string typed;
  // An extended key is two bytes, a zero and then its scan code, so these literals need the s
  // suffix: a plain C string would end at the zero.
  std::string keys;
};
// Names the case in test listings (the default would dump its bytes).
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyDecoderSequences : public testing::TestWithParam<KeyCase> {};

// Compares the whole output, so a sequence that should be dropped fails the case if even one of
// its bytes leaks through as typed text.
TEST_P(KeyDecoderSequences, GiveThePcKeys) { EXPECT_EQ(Decode(GetParam().typed), GetParam().keys); }

// Several spellings lead to one key: ESC [ D, ESC O D and ESC [ 1 ; 5 D each give 0, 0x4B, the
// last because the modifier is ignored. In esc_esc_left the second ESC starts the arrow sequence,
// which leaves the first as a key of its own. A dropped sequence must be consumed up to its final
// byte, as the b after ESC [ 99 ~ shows.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderSequences,
    testing::Values(
        KeyCase{"plain_text", "abc1"s, "abc1"s}, KeyCase{"enter_is_cr", "\r"s, "\r"s},
        KeyCase{"del_is_backspace", "\x7f"s, "\b"s}, KeyCase{"backspace_stays", "\b"s, "\b"s},
        KeyCase{"ctrl_c_is_a_key", "\x03"s, "\x03"s}, KeyCase{"nul_is_ctrl_at", "\0"s, "\0\x03"s},
        KeyCase{"csi_up", "\x1b[A"s, "\0\x48"s}, KeyCase{"csi_down", "\x1b[B"s, "\0\x50"s},
        KeyCase{"csi_right", "\x1b[C"s, "\0\x4d"s}, KeyCase{"csi_left", "\x1b[D"s, "\0\x4b"s},
        KeyCase{"ss3_left", "\x1bOD"s, "\0\x4b"s}, KeyCase{"ctrl_left_modifier_ignored", "\x1b[1;5D"s, "\0\x4b"s},
        KeyCase{"xterm_home_end", "\x1b[H\x1b[F"s, "\0\x47\0\x4f"s},
        KeyCase{"ss3_home_end", "\x1bOH\x1bOF"s, "\0\x47\0\x4f"s},
        KeyCase{"vt220_home_ins_del_end", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~"s, "\0\x47\0\x52\0\x53\0\x4f"s},
        KeyCase{"rxvt_home_end", "\x1b[7~\x1b[8~"s, "\0\x47\0\x4f"s},
        KeyCase{"page_up_down", "\x1b[5~\x1b[6~"s, "\0\x49\0\x51"s},
        KeyCase{"xterm_f1_f4", "\x1bOP\x1bOQ\x1bOR\x1bOS"s, "\0\x3b\0\x3c\0\x3d\0\x3e"s},
        KeyCase{"xterm_shift_f1", "\x1b[1;2P"s, "\0\x3b"s},
        KeyCase{"vt220_f1_f5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"s, "\0\x3b\0\x3c\0\x3d\0\x3e\0\x3f"s},
        KeyCase{"f6_f10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"s, "\0\x40\0\x41\0\x42\0\x43\0\x44"s},
        KeyCase{"f11_f12", "\x1b[23~\x1b[24~"s, "\0\x85\0\x86"s},
        KeyCase{"linux_console_f1_f5", "\x1b[[A\x1b[[B\x1b[[E"s, "\0\x3b\0\x3c\0\x3f"s},
        KeyCase{"shift_tab", "\x1b[Z"s, "\0\x0f"s}, KeyCase{"keypad_enter", "\x1bOM"s, "\r"s},
        KeyCase{"unknown_tilde_dropped_whole", "a\x1b[99~b"s, "ab"s},
        KeyCase{"unknown_letter_dropped_whole", "\x1b[5n"s, ""s},
        KeyCase{"private_sequence_dropped", "\x1b[?1;2c"s, ""s}, KeyCase{"intermediate_dropped", "\x1b[2$x"s, ""s},
        KeyCase{"bracketed_paste_marks_dropped", "\x1b[200~hi\x1b[201~"s, "hi"s},
        KeyCase{"overlong_parameters_dropped", "\x1b[1111111111111111111111111~z"s, "z"s},
        KeyCase{"control_byte_breaks_sequence", "\x1b[1\r"s, "\r"s},
        KeyCase{"esc_then_letter_is_two_keys", "\x1bx"s, "\x1bx"s},
        KeyCase{"esc_esc_left", "\x1b\x1b[D"s, "\x1b\0\x4b"s},
        KeyCase{"utf8_to_cp437", "\xc3\xa9\xc3\x9f\xe2\x96\x91"s, "\x82\xe1\xb0"s},
        KeyCase{"utf8_without_glyph_dropped",
                "a\xe2\x82\xac"
                "b"s,
                "ab"s},
        KeyCase{"utf8_control_glyph_dropped", "\xe2\x98\xba"s, ""s},
        KeyCase{"utf8_broken_by_ascii",
                "\xc3"
                "a"s,
                "a"s},
        KeyCase{"utf8_overlong_dropped",
                "\xc0\x81\xe0\x80\x81"
                "a"s,
                "a"s},
        KeyCase{"utf8_stray_continuation",
                "\x80\xbf"
                "a"s,
                "a"s}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyOnceItsWaitIsOver) {
  KeyDecoder decoder(true);
  std::string keys;
  decoder.Feed("\x1b", 1000, keys);
  EXPECT_EQ(keys, "");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(decoder.Deadline(), 1000 + kEscapeWaitMilliseconds);
  // The wait runs from the Feed at 1000 and is over at 1050 exactly: 1049 is still too early.
  decoder.Expire(1049, keys);
  EXPECT_EQ(keys, "");
  decoder.Expire(1050, keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(decoder.Waiting());
}

TEST(KeyDecoder, EscFollowedInTimeIsASequenceAndLateIsTwoKeys) {
  KeyDecoder decoder(true);
  std::string keys;
  // The gaps of 20 ms stay inside the 50 ms wait, so three reads build one sequence.
  decoder.Feed("\x1b", 0, keys);
  decoder.Feed("[", 20, keys);
  decoder.Feed("D", 40, keys);
  EXPECT_EQ(keys, "\0\x4b"s);

  keys.clear();
  // This ESC is due at 150 and no Expire is called before the next read at 200. Feed has to settle
  // the overdue ESC itself before it looks at the new bytes, or they would join it as a left
  // arrow.
  decoder.Feed("\x1b", 100, keys);
  decoder.Feed("[D", 200, keys);  // the sysop typed Esc, then [ and D
  EXPECT_EQ(keys, "\x1b[D"s);
}

// Unlike a lone ESC, a sequence that has got as far as its parameters gives no key when its time
// runs out.
TEST(KeyDecoder, AStalledSequenceIsDroppedNotTyped) {
  KeyDecoder decoder(true);
  std::string keys;
  decoder.Feed("\x1b[1", 0, keys);
  decoder.Expire(500, keys);
  EXPECT_EQ(keys, "");
  // Shows that the decoder is back in its starting state: inside the old sequence, x would have
  // been taken as its final byte and lost.
  decoder.Feed("x", 600, keys);
  EXPECT_EQ(keys, "x");
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder decoder(true);
  std::string keys;
  // The first split falls inside the parameter 24, the second between the two bytes of one UTF-8
  // character. Both halves must be kept between calls to give F12 (0, 0x86) and then 0x82.
  decoder.Feed("\x1b[2", 0, keys);
  decoder.Feed("4~\xc3", 1, keys);
  decoder.Feed("\xa9", 2, keys);
  EXPECT_EQ(keys, "\0\x86\x82"s);
}

// With UTF-8 off no byte waits for another; otherwise 0xE9 would open a three-byte character.
TEST(KeyDecoder, AnEightBitTerminalPassesHighBytes) { EXPECT_EQ(Decode("\xe9\x82\xff"s, false), "\xe9\x82\xff"s); }

}  // namespace
}  // namespace torvik
