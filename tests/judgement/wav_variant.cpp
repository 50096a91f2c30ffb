// wav_variant: rewrites a WAV file's header the ways other writers do, for the labelled set.
//
//   wav_variant KIND IN OUT
//
// KIND: extensible (a WAVE_FORMAT_EXTENSIBLE fmt chunk), chunks (a JUNK chunk before fmt, an
// odd-sized LIST chunk before the data, one more chunk after it), size-zero (a data size of 0)
// or size-unknown (data and RIFF sizes of 0xFFFFFFFF, as a writer that streams leaves them).
// The samples stay as they are.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

uint32_t little_32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::string bytes_32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string chunk(const char* id, const std::string& body) {
  std::string whole = std::string(id, 4) + bytes_32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2) whole += '\0';
  return whole;
}

int fail(const char* message) {
  std::fprintf(stderr, "wav_variant: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: wav_variant KIND IN OUT");
  const std::string kind = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0) return fail("not a RIFF file");
  std::string format, data;
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size = little_32(file, at + 4);
    std::string id = file.substr(at, 4), body = file.substr(at + 8, size);
    if (id == "fmt ") format = body.substr(0, 16);  // the fields every format has
    if (id == "data") data = body;
    at += 8 + size + (size % 2);
  }
  if (format.size() < 16 || data.empty()) return fail("no fmt or data chunk");

  std::string chunks;
  if (kind == "extensible") {
    std::string tag = format.substr(0, 2), bits = format.substr(14, 2);
    std::string extended = format;
    extended[0] = static_cast<char>(0xFE);
    extended[1] = static_cast<char>(0xFF);
    const char guid_tail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    extended += std::string("\x16\x00", 2) + bits + std::string("\x04\x00\x00\x00", 4) + tag +
                std::string(guid_tail, 14);
    chunks = chunk("fmt ", extended) + chunk("data", data);
  } else if (kind == "chunks") {
    chunks = chunk("JUNK", std::string(28, '\0')) + chunk("fmt ", format) +
             chunk("LIST", std::string("INFOISFT\x05\x00\x00\x00test", 17)) + chunk("data", data) +
             chunk("cue ", std::string(4, '\0'));
  } else if (kind == "size-zero" || kind == "size-unknown") {
    uint32_t size = kind == "size-zero" ? 0 : 0xFFFFFFFF;
    chunks = chunk("fmt ", format) + "data" + bytes_32(size) + data;
  } else {
    return fail("KIND is extensible, chunks, size-zero or size-unknown");
  }
  uint32_t riff_size =
      kind == "size-unknown" ? 0xFFFFFFFF : static_cast<uint32_t>(4 + chunks.size());
  std::ofstream out(argv[3], std::ios::binary);
  out << "RIFF" << bytes_32(riff_size) << "WAVE" << chunks;
  return out ? 0 : fail("cannot write the output");
}
