// folded_search.cpp: the calls log's filter text found in blocks.
#include "calllist/folded_search.h"

#include <bit>
#include <cstring>

#include "calllist/call_search.h"
#include "text/byte_blocks.h"

namespace amw {

namespace {

unsigned char fold(char byte) { return static_cast<unsigned char>(fold_code_page_case(byte)); }

// Both bytes that fold to folded: itself and the upper-case letter of it, if there is one.
void bytes_folding_to(unsigned char folded, const std::array<unsigned char, 256>& folds,
                      unsigned char (&bytes)[2]) {
  bytes[0] = bytes[1] = folded;
  for (unsigned byte = 0; byte < 256; ++byte)
    if (byte != folded && folds[byte] == folded) bytes[1] = static_cast<unsigned char>(byte);
}

byte_block load(const char* at) {
  byte_block block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

}  // namespace

folded_search::folded_search(std::string_view text) {
  for (unsigned byte = 0; byte < 256; ++byte) fold_[byte] = fold(static_cast<char>(byte));
  for (char byte : text) folded_.push_back(static_cast<char>(fold(byte)));
  if (folded_.empty()) return;
  bytes_folding_to(static_cast<unsigned char>(folded_.front()), fold_, first_);
  bytes_folding_to(static_cast<unsigned char>(folded_.back()), fold_, last_);
}

bool folded_search::matches_at(const char* at) const {
  for (size_t i = 1; i + 1 < folded_.size(); ++i)
    if (fold_[static_cast<unsigned char>(at[i])] != static_cast<unsigned char>(folded_[i]))
      return false;
  return true;
}

const char* folded_search::find(const char* at, const char* end) const {
  const size_t length = folded_.size();
  if (length == 0) return at;
  if (static_cast<size_t>(end - at) < length) return end;
  const char* last_start = end - length;  // the last place the text can begin
  // Each round asks about the sixteen places from at; the block of last bytes ends at most at
  // end, so no byte after the block is read.
  for (; static_cast<size_t>(last_start - at) + 1 >= byte_block_size; at += byte_block_size) {
    const byte_block head = load(at);
    const byte_block tail = load(at + length - 1);
    unsigned places = lane_bits(((head == first_[0]) | (head == first_[1])) &
                                ((tail == last_[0]) | (tail == last_[1])));
    for (; places != 0; places &= places - 1) {
      const char* place = at + std::countr_zero(places);
      if (matches_at(place)) return place;
    }
  }
  const unsigned char first = static_cast<unsigned char>(folded_.front());
  const unsigned char last = static_cast<unsigned char>(folded_.back());
  for (; at <= last_start; ++at)
    if (fold_[static_cast<unsigned char>(*at)] == first &&
        fold_[static_cast<unsigned char>(at[length - 1])] == last && matches_at(at))
      return at;
  return end;
}

}  // namespace amw
