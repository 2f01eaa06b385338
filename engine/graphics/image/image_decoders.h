// The image decoders: PNG (libpng), JPEG (libjpeg), GIF (giflib) and the
// engine's QOI variant, plain ("fioq") or bzip2-packed ("2zoq"), from files
// held in memory into 32-bit RGBA pixels; the halving for the global texture
// scale. Callers: the host's splash, the texture layer and the page loads
// (PNG and QOI pages on the job workers), platform bitmaps.
//
// Pixels: 4 bytes a pixel in the memory order red, green, blue, alpha (a
// little-endian 32-bit word with red in the low byte), rows top to bottom, no
// padding. Every buffer comes from the memory manager; the caller frees it
// with MemoryManager::Free (FreeQOIFFile) unless said otherwise.
//
// Limits: an image whose width or height is 0 or above kMaxImageSide, or that
// has more than kMaxImagePixels pixels, is refused like a broken file, so
// width x height x 4 always fits and no header can ask for a huge buffer.
//
// Threads: ReadPNGFile and FreePNGFile (one cached decode) and g_TextureScale
// belong to the main thread. Every other reader keeps its state on its own
// stack and buffers and may run on any thread.
#pragma once

#include <cstdint>

struct Texture;

constexpr int kMaxImageSide = 65535;
constexpr int64_t kMaxImagePixels = int64_t(1) << 28; // 1 GiB of RGBA

// The global texture scale: 1 at start, set by a script builtin to 1, 2, 4,
// 8 ... A PNG decoded with scaling allowed is halved floor(log2(scale)) times.
extern int g_TextureScale;

// The completion of a background decode: the pixels (the callee owns them;
// null after a failure) and their size (-1, -1 after a failure), with the
// argument the decode was started with. Runs on a job worker.
using ImageDecodeCallback = void (*)(unsigned char* pixels, int width, int height, long argument);

// --- PNG
// ----------------------------------------------------------------------------------------------------
// Decodes a PNG into one cached decode and returns its pixels, or null with
// width = height = -1. While a decode is cached it is returned whatever data
// is passed. allowScale: halved for g_TextureScale (not below 1 pixel wide or
// 2 high). Grey, grey-with-alpha and RGB gain RGB and an opaque alpha;
// palettes become RGB with alpha from their transparency chunk (else opaque);
// 16-bit channels are scaled to 8 bits and grey below 8 bits expanded. Every
// use ends with FreePNGFile, which owns the pixels. Logs "Not a PNG\n" for a
// wrong signature and "ReadPNG :: a PNG error occured\n" for a broken file.
unsigned char* ReadPNGFile(const void* data, unsigned size, int* width, int* height, bool allowScale);
// Releases the cached decode (nothing when there is none).
void FreePNGFile();
// The image size from the header; false with -1, -1. The flag is not read.
bool ReadPNGFileHeader(const void* data, unsigned size, int* width, int* height, bool flag);
// Decodes on a job worker (its own context, scaled as ReadPNGFile when
// allowed, with the scale of this call) and then calls callback there. The
// data must stay valid until the callback. False when the data, the size or
// the callback is missing or no worker took the job (no callback then).
bool ReadPNGFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument,
                      bool allowScale);

// The size of a texture that keeps a PNG file (the texture layer, when it
// makes a file texture): width and height from the file's header, format 6.
// A file that is no PNG logs "Not a PNG\n", a broken one "getTextureInfo ::
// a PNG error occured\n"; either leaves the texture as it was.
void getTextureInfo(Texture* texture);

// --- QOI variant -----------------------------------------------------------------------------------------
// "fioq": a 12-byte header (tag, uint16 width at 4, uint16 height at 6, 4
// bytes not read), then chunks until width x height pixels are made; the
// chunk table is in qoif_reader.cpp. "2zoq": the same header with the
// unpacked size as uint32 at 8, then a bzip2 stream whose unpacked content,
// exactly that long, is a "fioq" file of the same width and height.
// Returns a new buffer (free with FreeQOIFFile) or null with -1, -1: a wrong
// tag, a header short of 12 bytes, a zero or refused size, a damaged or
// mismatched packed stream. Pixels the chunks do not reach before the data
// ends are transparent black. The flag is not read.
unsigned char* ReadQOIFFile(const void* data, unsigned size, int* width, int* height, bool flag);
// Width and height from bytes 4 and 6, tag not checked; true. False with
// -1, -1 when the data is shorter than 8 bytes.
bool ReadQOIFFileHeader(const void* data, unsigned size, int* width, int* height, bool flag);
// As ReadPNGFileAsync, never scaled; the flag is not read.
bool ReadQOIFFileAsync(const void* data, unsigned size, ImageDecodeCallback callback, long argument,
                       bool flag);
// Frees a QOI pixel buffer (null is ignored).
void FreeQOIFFile(unsigned char* pixels);

// --- JPEG and GIF --------------------------------------------------------------------------------------
// A JPEG of 1 (grey), 3 (RGB) or 4 (CMYK, the bytes as decoded) components
// into a new buffer, or null: a broken or cut-short file, another component
// count. The flag is not read.
unsigned char* ReadJPEGFile(const void* data, unsigned size, int* width, int* height, bool flag);
// A GIF's first image on its logical screen (width x height of the screen):
// the image at its offset, clipped to the screen, its colours from its own
// colour map, else the global one; the transparent index of its graphics
// control extension gets alpha 0, other indices 255. Pixels outside the
// image, of indices past the map, or of a file without any colour map are
// transparent black. Null for a broken file or one without an image; a file
// that cannot be read whole logs "ReadGIF :: a GIF error occured\n". The flag
// is not read.
unsigned char* ReadGIFFile(const void* data, unsigned size, int* width, int* height, bool flag);

// --- scaling
// ------------------------------------------------------------------------------------------------
// Box-filtered reduction of a sw x sh image to dw x dh: destination pixel
// (i, j) averages (rounded down) the source pixels (x, y), (x + 1, y),
// (x, y + 1), (x + 1, y + 1) with x = (i * sw * 65536 / dw) >> 16 and y
// likewise; a neighbour past the last column or row is the last one. Rows are
// made top to bottom, so dst may equal src when reducing. Nothing for a zero
// or negative size.
void HalfTextureRGBA(int dw, int dh, unsigned char* dst, int sw, int sh, const unsigned char* src);

// Back to the start (Graphics_Reset, for tests): drops the cached PNG decode
// and sets the scale to 1.
void ImageDecoders_Reset();
