// judgement_test.cpp: the WAV reader on the headers writers make and the ones nobody should,
// and the judgement's result on recordings simple enough to write by hand.
#include "judgement/judgement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "judgement/g711.h"
#include "judgement/wav_reader.h"

namespace amw {
namespace {

using namespace std::string_literals;  // sample bytes hold NULs

// Low byte first, as RIFF wants its numbers: 0x4000 becomes the bytes 00 40. The braces build the
// string from a list of two chars, so a zero byte is kept and the result is always two bytes long.
std::string le16(uint16_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8)};
}
// The low half goes first: 1000, which is 0x03E8, becomes E8 03 00 00.
std::string le32(uint32_t value) { return le16(static_cast<uint16_t>(value)) + le16(value >> 16); }

// The size field counts the body without its pad byte. A body of five bytes says 5 but takes six,
// so the next chunk starts at an even offset. The pad needs the s suffix: as a plain literal, "\0"
// would append nothing.
std::string chunk(const std::string& id, const std::string& body) {
  return id + le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? "\0"s : ""s);
}

// Gives the 16 bytes of a plain fmt body. The byte rate and the block size are derived, so they
// always agree with the other fields: two channels of 16 bits at 48000 Hz give blocks of 4 bytes
// and 192000 bytes a second.
std::string fmt_body(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

// An extensible fmt chunk's body for a sub-format tag; a GUID of another family when foreign.
std::string extensible_body(uint16_t tag, uint16_t bits, bool foreign = false) {
  // The length is passed because the literal holds zero bytes; without it the string would end
  // before the first of them.
  std::string guid_tail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  // Only the last of the 14 bytes changes. The sub-format tag before them still names a format the
  // reader takes, so a refusal can come only from comparing the tail.
  if (foreign) guid_tail[13] = 0x72;
  // The 22 is the count of bytes after it: 2 for the bits, 4 for the mask, 2 for the tag and 14
  // for the tail.
  return fmt_body(0xFFFE, 1, 8000, bits) + le16(22) + le16(bits) + le32(4) + le16(tag) + guid_tail;
}

// The RIFF size covers "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
// itself.
std::string riff(const std::string& chunks) {
  return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string plain_wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                      const std::string& samples) {
  return riff(chunk("fmt ", fmt_body(tag, channels, rate, bits)) + chunk("data", samples));
}

// Opens the file anew, so it starts at the first sample whatever another reader has taken, and
// reads until a read gives 0.
std::vector<float> read_all(const std::string& path) {
  wav_reader reader(path);
  std::vector<float> samples;
  float block[3];
  while (size_t got = reader.read(block, 3)) samples.insert(samples.end(), block, block + got);
  return samples;
}

TEST(G711, ExpandsTheCodesAtTheEndsAndTheMiddleAsTheStandardSays) {
  // The codes come in pairs that differ in the top bit only, which is the sign: 0xD5 and 0x55 give
  // 8 and -8 in A-law. A-law has no zero, its smallest step being 8, while mu-law has two codes
  // for it, 0xFF and 0x7F.
  struct {
    uint8_t code;
    int a_law, mu_law;
  } cases[] = {{0xD5, 8, 716},        {0x55, -8, -716},    {0xAA, 32256, 5372},
               {0x2A, -32256, -5372}, {0x80, 5504, 32124}, {0x00, -5504, -32124},
               {0xFF, 848, 0},        {0x7F, -848, 0}};
  for (const auto& c : cases) {
    // Printed as an int, since a uint8_t would go to the stream as a character.
    EXPECT_EQ(decode_a_law(c.code), c.a_law) << int{c.code};
    EXPECT_EQ(decode_mu_law(c.code), c.mu_law) << int{c.code};
  }
}

TEST(WavReader, TakesEveryFormatTheMachineMayWriteAndFindsItsSamples) {
  const std::string junk = chunk("JUNK", std::string(5, 'j'));  // odd: padded to even
  // Scaled by 1/32768, these are 0, 16384 / 32768 = 0.5 and -32768 / 32768 = -1. The expected
  // values are multiples of powers of two that a float holds exactly, so the samples can be
  // compared for equality.
  const std::string s16 = le16(0) + le16(0x4000) + le16(0x8000);
  struct {
    const char* name;
    std::string file;
    std::vector<float> samples;
  } cases[] = {
      {"8-bit, centred on 128", plain_wav(1, 1, 8000, 8, "\x80\xFF\x00"s), {0, 127 / 128.0f, -1}},
      {"16-bit", plain_wav(1, 1, 16000, 16, s16), {0, 0.5f, -1}},
      {"A-law", plain_wav(6, 1, 8000, 8, "\xD5\xAA"s), {8 / 32768.0f, 32256 / 32768.0f}},
      {"mu-law", plain_wav(7, 1, 8000, 8, "\xFF\x80"s), {0, 32124 / 32768.0f}},
      {"two channels averaged", plain_wav(1, 2, 48000, 16, le16(0x4000) + le16(0)), {0.25f}},
      {"extensible 16-bit",
       riff(chunk("fmt ", extensible_body(1, 16)) + chunk("data", s16)),
       {0, 0.5f, -1}},
      {"extensible A-law",
       riff(chunk("fmt ", extensible_body(6, 8)) + chunk("data", "\xD5"s)),
       {8 / 32768.0f}},
      {"chunks around, one of odd size",
       riff(junk + chunk("fmt ", fmt_body(7, 1, 8000, 8)) + junk + chunk("data", "\xFF"s) + junk),
       {0}},
      {"a data size of 0: to the end",
       riff(chunk("fmt ", fmt_body(6, 1, 8000, 8)) + "data" + le32(0) + "\xD5\xD5\xD5"s),
       {8 / 32768.0f, 8 / 32768.0f, 8 / 32768.0f}},
      {"a data size of 0xFFFFFFFF: to the end",
       riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + "data" + le32(0xFFFFFFFF) + s16),
       {0, 0.5f, -1}},
      {"a data size past the end: what is there",
       riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + "data" + le32(1000) + le16(0x4000)),
       {0.5f}},
      {"a data size before the end: no more",
       riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", le16(0x4000)) + junk),
       {0.5f}},
      {"half a sample at the end is left",
       riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + "data" + le32(3) + le16(0x4000) + "\x01"s),
       {0.5f}},
  };
  test::temp_dir dir;
  for (const auto& c : cases) {
    dir.write("r.wav", c.file);
    wav_reader reader(dir.path() + "r.wav");
    // An assertion rather than an expectation: samples of a file whose header was refused would
    // say nothing, so the test ends here with the reader's own problem text.
    ASSERT_EQ(reader.state(), wav_reader::header::readable) << c.name << ": " << reader.problem();
    EXPECT_EQ(read_all(dir.path() + "r.wav"), c.samples) << c.name;
  }
}

// A file without bytes, or with a good format and no data chunk, is empty; one whose header or
// format is refused is unreadable. The judgement keeps the two apart: no samples means no message,
// while unreadable counts as a message.
TEST(WavReader, IsUnreadableOrEmptyForWhatHoldsNoSamplesItCanRead) {
  using header = wav_reader::header;
  struct {
    const char* name;
    std::string file;
    header state;
    const char* problem;  // a part of what the reader says
  } cases[] = {
      {"no bytes", "", header::empty, ""},
      {"a format and no data chunk", riff(chunk("fmt ", fmt_body(6, 1, 8000, 8))), header::empty,
       ""},
      {"32-bit float", plain_wav(3, 1, 8000, 32, std::string(8, '\0')), header::unreadable,
       "format 3, 32 bits, 8000 Hz"},
      {"24-bit PCM", plain_wav(1, 1, 8000, 24, std::string(6, '\0')), header::unreadable,
       "24 bits"},
      {"16-bit A-law", plain_wav(6, 1, 8000, 16, std::string(4, '\0')), header::unreadable,
       "format 6, 16 bits"},
      {"96 kHz", plain_wav(1, 1, 96000, 16, std::string(4, '\0')), header::unreadable, "96000 Hz"},
      {"4 kHz", plain_wav(1, 1, 4000, 16, std::string(4, '\0')), header::unreadable, "4000 Hz"},
      {"no channel", plain_wav(1, 0, 8000, 16, std::string(4, '\0')), header::unreadable,
       "0 channels"},
      {"an extensible format of another family",
       riff(chunk("fmt ", extensible_body(1, 16, true)) + chunk("data", "\0\0"s)),
       header::unreadable, "extensible"},
      {"a short fmt chunk", riff(chunk("fmt ", "\x01\x00"s) + chunk("data", "\0\0"s)),
       header::unreadable, "fmt chunk of 2 bytes"},
      {"data before the format",
       riff(chunk("data", "\0\0"s) + chunk("fmt ", fmt_body(1, 1, 8000, 16))), header::unreadable,
       "no fmt chunk before"},
      {"no RIFF header", "ID3\x04 an MP3 file", header::unreadable, "no RIFF WAVE"},
      {"RIFF, not WAVE", "RIFF" + le32(4) + "AVI ", header::unreadable, "no RIFF WAVE"},
      {"a header cut short before fmt", "RIFF" + le32(100) + "WAVEfm", header::unreadable,
       "no fmt chunk"},
  };
  test::temp_dir dir;
  for (const auto& c : cases) {
    dir.write("r.wav", c.file);
    wav_reader reader(dir.path() + "r.wav");
    EXPECT_EQ(reader.state(), c.state) << c.name << ": " << reader.problem();
    EXPECT_NE(reader.problem().find(c.problem), std::string::npos)
        << c.name << ": " << reader.problem();
    // Reading after a refused or empty header must be harmless and give no samples.
    float sample;
    EXPECT_EQ(reader.read(&sample, 1), 0u) << c.name;
  }
  wav_reader missing(dir.path() + "missing.wav");
  EXPECT_EQ(missing.state(), header::unreadable);
  // Linux lets a directory be opened for reading and fails only at the read, so this is a
  // different failure from the missing file above.
  wav_reader directory(dir.path());
  EXPECT_EQ(directory.state(), header::unreadable);
}

// Seconds of 8 kHz 16-bit samples made by the function of the time.
template <typename signal_function>
std::string samples_of(double seconds, signal_function signal) {
  // The signal must stay within -1 to 1 to fit 16 bits. It is called once for each sample in order
  // of time, which a signal with a state of its own relies on.
  std::string bytes;
  for (int i = 0; i < static_cast<int>(seconds * 8000); ++i)
    bytes += le16(static_cast<uint16_t>(static_cast<int16_t>(32767 * signal(i / 8000.0))));
  return bytes;
}

TEST(Judgement, LabelsWhatHoldsNoSpeechAndIsAMessageOnlyInDoubt) {
  // The inner lambda copies hz, because it outlives the call that made it.
  auto sine = [](double hz) {
    return [hz](double t) { return 0.3 * std::sin(2 * std::numbers::pi * hz * t); };
  };
  // A tone switched on and off every half second, at an offset to the frames.
  auto busy = [&](double t) { return std::fmod(t + 0.013, 1.0) < 0.5 ? sine(425)(t) : 0.0; };
  // A fixed start makes the hiss the same bytes in every run. The state is held by reference and
  // moves on with each sample; its unsigned overflow wraps by definition.
  uint32_t noise_state = 1;
  auto hiss = [&](double) {
    noise_state = noise_state * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 give 0 up to 1, so the hiss stays within 0.025 either way,
    // about 819 of 32767.
    return 0.05 * (static_cast<double>(noise_state >> 8) / (1 << 24) - 0.5);
  };
  // The lengths follow from the sample counts: 0.01 seconds at 8000 Hz are 80 samples, 10 ms. That
  // tone is too short for one frame and is judged silence, not tone.
  struct {
    const char* name;
    std::string file;
    recording_label label;
    recording_reason reason;
    int64_t length_ms;
  } cases[] = {
      {"no samples", plain_wav(6, 1, 8000, 8, ""), recording_label::no_message,
       recording_reason::empty, 0},
      {"digital silence", plain_wav(1, 1, 8000, 16, samples_of(3, [](double) { return 0.0; })),
       recording_label::no_message, recording_reason::silence, 3000},
      {"a dial tone", plain_wav(1, 1, 8000, 16, samples_of(4, sine(425))),
       recording_label::no_message, recording_reason::tone, 4000},
      {"a busy tone whose edges fall inside frames", plain_wav(1, 1, 8000, 16, samples_of(6, busy)),
       recording_label::no_message, recording_reason::tone, 6000},
      {"hiss", plain_wav(1, 1, 8000, 16, samples_of(5, hiss)), recording_label::no_message,
       recording_reason::noise, 5000},
      {"less than one frame", plain_wav(1, 1, 8000, 16, samples_of(0.01, sine(425))),
       recording_label::no_message, recording_reason::silence, 10},
      {"a format not taken", plain_wav(3, 1, 8000, 32, std::string(800, '\0')),
       recording_label::message, recording_reason::unreadable, 0},
  };
  test::temp_dir dir;
  for (const auto& c : cases) {
    dir.write("r.wav", c.file);
    recording_judgement judged = judge_recording(dir.path() + "r.wav");
    // Label and reason are compared as words, so that a failure prints them readably.
    EXPECT_EQ(label_word(judged.label), label_word(c.label)) << c.name;
    EXPECT_EQ(reason_word(judged.reason), reason_word(c.reason)) << c.name;
    EXPECT_EQ(judged.length_ms, c.length_ms) << c.name;
    // Holds for the unreadable file too: it is labelled a message without any speech having been
    // found.
    EXPECT_EQ(judged.speech_ms, 0) << c.name;
  }
  // A file that cannot be opened is kept as a message, like a format not taken, and the problem
  // text says why.
  recording_judgement missing = judge_recording(dir.path() + "missing.wav");
  EXPECT_EQ(missing.label, recording_label::message);
  EXPECT_NE(missing.problem.find("cannot be opened"), std::string::npos) << missing.problem;
}

}  // namespace
}  // namespace amw
