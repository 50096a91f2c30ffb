/* spectral_floor.c: the least work any spectral test of a recording does, the floor under
 * the judgement of a recording: decode every sample of an 8 kHz A-law WAV and compute one
 * 256-point FFT for each 20 ms frame (160 samples, zero-padded), nothing else.
 *
 *   spectral_floor FILE
 *
 * Whatever a detector asks of the spectrum (flatness, peaks, a tone's bins) it must first
 * read the samples and transform each frame once; no window, no decision, no second look at a
 * frame. The FFT is the same plain radix-2 transform with precomputed twiddles as the
 * judgement's, on the same buffers; the file is read in the same 64 KiB blocks. It writes
 * the sum of the spectra's power, so that no step can be left out by the compiler.
 */
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { fft_size = 256, frame_length = 160, block_size = 64 * 1024 };

static float re[fft_size], im[fft_size], twiddle_re[fft_size / 2], twiddle_im[fft_size / 2];
static unsigned reversed[fft_size];
static float a_law[256];

static void prepare(void) {
  for (int k = 0; k < fft_size / 2; ++k) {
    double angle = -2.0 * M_PI * k / fft_size;
    twiddle_re[k] = (float)cos(angle);
    twiddle_im[k] = (float)sin(angle);
  }
  for (unsigned i = 0; i < fft_size; ++i) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (i & (1u << bit)) r |= 1u << (7 - bit);
    reversed[i] = r;
  }
  for (int code = 0; code < 256; ++code) { /* G.711 A-law */
    int value = code ^ 0x55, magnitude = (value & 0x0F) << 4, segment = (value & 0x70) >> 4;
    magnitude = segment == 0 ? magnitude + 8 : (magnitude + 0x108) << (segment - 1);
    a_law[code] = (float)((value & 0x80) ? magnitude : -magnitude) / 32768.0f;
  }
}

static double transform(void) {
  for (unsigned i = 0; i < fft_size; ++i)
    if (i < reversed[i]) {
      float t = re[i];
      re[i] = re[reversed[i]];
      re[reversed[i]] = t;
      t = im[i];
      im[i] = im[reversed[i]];
      im[reversed[i]] = t;
    }
  for (unsigned half = 1; half < fft_size; half <<= 1) {
    unsigned stride = fft_size / (2 * half);
    for (unsigned start = 0; start < fft_size; start += 2 * half)
      for (unsigned k = 0; k < half; ++k) {
        float wr = twiddle_re[k * stride], wi = twiddle_im[k * stride];
        unsigned a = start + k, b = a + half;
        float tr = wr * re[b] - wi * im[b], ti = wr * im[b] + wi * re[b];
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
  }
  double power = 0;
  for (unsigned k = 0; k <= fft_size / 2; ++k) power += re[k] * re[k] + im[k] * im[k];
  return power;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  prepare();
  static unsigned char block[block_size];
  float frame[frame_length];
  int filled = 0, header = 1;
  double total = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) {
    ssize_t at = 0;
    if (header) { /* the samples begin after the "data" chunk's id and size */
      unsigned char* data = memmem(block, (size_t)got, "data", 4);
      if (!data) return 1;
      at = data - block + 8;
      header = 0;
    }
    for (; at < got; ++at) {
      frame[filled++] = a_law[block[at]];
      if (filled == frame_length) {
        memcpy(re, frame, sizeof frame);
        memset(re + frame_length, 0, sizeof re - sizeof frame);
        memset(im, 0, sizeof im);
        total += transform();
        filled = 0;
      }
    }
  }
  close(fd);
  printf("Content-Type: text/plain\n\nspectral floor %g\n", total);
  return 0;
}
