// byte_blocks.h: looking at text sixteen bytes at a time, for the scans of long pages.
//
// A calls log of a million lines is split into lines and escaped byte by byte; most of its
// bytes are plain, so both scans ask of each block of sixteen bytes at once which of them is
// of interest, in a few vector operations (SSE2 on x86-64, NEON on ARM, plain code
// elsewhere, through the compiler's vector extension).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace amw {

inline constexpr size_t byte_block_size = 16;
using byte_block = unsigned char __attribute__((vector_size(byte_block_size)));
using byte_mask = signed char __attribute__((vector_size(byte_block_size)));

// The index of the first lane from lane skip on that the mask sets, or byte_block_size.
inline size_t first_lane(byte_mask mask, size_t skip = 0) {
#if defined(__SSE2__)
  // One instruction gathers the lanes' top bits: a block with no mark, the common case of a
  // long scan, costs a test.
  unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
  lanes &= 0xffffu << skip;
  return lanes != 0 ? static_cast<size_t>(std::countr_zero(lanes)) : byte_block_size;
#else
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t low, high;
    std::memcpy(&low, &mask, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&mask) + sizeof low, sizeof high);
    if (skip >= 8) {
      low = 0;
      high &= ~uint64_t{0} << (8 * (skip - 8));
    } else {
      low &= ~uint64_t{0} << (8 * skip);
    }
    if (low != 0) return static_cast<size_t>(std::countr_zero(low)) / 8;
    if (high != 0) return 8 + static_cast<size_t>(std::countr_zero(high)) / 8;
    return byte_block_size;
  } else {
    size_t lane = skip;
    while (lane < byte_block_size && mask[lane] == 0) ++lane;
    return lane;
  }
#endif
}

// The lanes the mask sets, lane i as bit i.
inline unsigned lane_bits(byte_mask mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#else
  unsigned bits = 0;
  for (size_t lane = 0; lane < byte_block_size; ++lane)
    if (mask[lane] != 0) bits |= 1u << lane;
  return bits;
#endif
}

// The sixteen bytes from at, or the bytes to end followed by zero bytes where fewer are left.
inline byte_block load_block(const unsigned char* at, const unsigned char* end) {
  byte_block block;
  if (static_cast<size_t>(end - at) >= byte_block_size) {
    std::memcpy(&block, at, sizeof block);
  } else {
    unsigned char tail[byte_block_size] = {};
    std::memcpy(tail, at, static_cast<size_t>(end - at));
    std::memcpy(&block, tail, sizeof block);
  }
  return block;
}

// The first byte of [at, end) that marks (byte_block -> byte_mask) sets a lane for, or end.
// The bytes from readable on may be read (readable <= at): the last block is read ending at
// end, over bytes already looked at, where there are sixteen; else in a block filled up with
// zero bytes, which marks must not set a lane for.
template <typename Marks>
const unsigned char* find_marked(const unsigned char* readable, const unsigned char* at,
                                 const unsigned char* end, Marks marks) {
  byte_block block;
  for (; static_cast<size_t>(end - at) >= byte_block_size; at += byte_block_size) {
    std::memcpy(&block, at, sizeof block);
    size_t lane = first_lane(marks(block));
    if (lane < byte_block_size) return at + lane;
  }
  if (at == end) return end;
  size_t rest = static_cast<size_t>(end - at);
  if (static_cast<size_t>(end - readable) >= byte_block_size) {
    const unsigned char* last = end - byte_block_size;
    std::memcpy(&block, last, sizeof block);
    size_t lane = first_lane(marks(block), byte_block_size - rest);
    return lane < byte_block_size ? last + lane : end;
  }
  unsigned char tail[byte_block_size] = {};
  std::memcpy(tail, at, rest);
  std::memcpy(&block, tail, sizeof block);
  size_t lane = first_lane(marks(block));
  return lane < rest ? at + lane : end;
}

// As find_marked, for marks that are rare (the line ends of a long table): four blocks are
// looked at together, with one test for all sixty-four bytes, before the block that holds the
// first mark is looked for.
template <typename Marks>
const unsigned char* find_rare_marked(const unsigned char* readable, const unsigned char* at,
                                      const unsigned char* end, Marks marks) {
  constexpr size_t span = 4 * byte_block_size;
  byte_block blocks[4];
  for (; static_cast<size_t>(end - at) >= span; at += span) {
    std::memcpy(blocks, at, sizeof blocks);
    byte_mask any = marks(blocks[0]) | marks(blocks[1]) | marks(blocks[2]) | marks(blocks[3]);
    if (first_lane(any) < byte_block_size) break;
  }
  return find_marked(readable, at, end, marks);
}

}  // namespace amw
