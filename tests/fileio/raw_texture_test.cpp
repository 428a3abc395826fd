/*
 * Checks the loading of a raw image of three bytes per texel into 32-bit texels, and the reading
 * of a whole file into a buffer. Both are all or nothing: too little data or an unreadable path
 * returns false and leaves the destination as it was. The texture tests work in memory, while the
 * file tests use a temporary directory of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fileio/file_bytes.h"
#include "fileio/raw_texture.h"

namespace karvex {
namespace {

namespace fs = std::filesystem;

// A loaded texel has 0 in its top byte, so this value cannot be mistaken for one.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// Pixel bytes that differ from texel to texel and from byte to byte.
std::vector<uint8_t> rawImage(size_t size) {
  std::vector<uint8_t> bytes(size);
  // i * 7 alone would repeat every 256 bytes; the slowly growing i / 251 shifts the pattern, so
  // texels read from a wrong offset are noticed.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  if (size >= 3) {
    bytes[0] = 10;
    bytes[1] = 20;
    bytes[2] = 30;
  }
  return bytes;
}

TEST(LoadRawTexture, ExactSizeFillsEveryTexelBlueGreenRedZero) {
  const std::vector<uint8_t> bytes = rawImage(kRawTextureBytes);
  std::vector<uint32_t> texture(kRawTextureTexels, kUntouched);
  ASSERT_TRUE(loadRawTextureBytes(bytes.data(), bytes.size(), texture.data()));

  const uint8_t* t0 = reinterpret_cast<const uint8_t*>(&texture[0]);
  EXPECT_EQ(t0[0], 10);  // blue
  EXPECT_EQ(t0[1], 20);  // green
  EXPECT_EQ(t0[2], 30);  // red
  EXPECT_EQ(t0[3], 0);
  // 30, 20 and 10 are 0x1E, 0x14 and 0x0A, with blue in the lowest byte.
  EXPECT_EQ(texture[0], 0x001E140Au);
  for (size_t k = 0; k < kRawTextureTexels; ++k) {
    const uint32_t want = bytes[3 * k] | (bytes[3 * k + 1] << 8) | (bytes[3 * k + 2] << 16);
    ASSERT_EQ(texture[k], want) << "texel " << k;
  }
}

TEST(LoadRawTexture, OneByteShortIsRefusedAndTheTextureKept) {
  // Three bytes would fill one texel, yet not even that one may be written.
  for (size_t size : {size_t{0}, size_t{3}, kRawTextureBytes - 1}) {
    const std::vector<uint8_t> bytes = rawImage(size);
    std::vector<uint32_t> texture(kRawTextureTexels, kUntouched);
    EXPECT_FALSE(loadRawTextureBytes(bytes.data(), bytes.size(), texture.data())) << size;
    EXPECT_EQ(texture, std::vector<uint32_t>(kRawTextureTexels, kUntouched)) << size;
  }
}

TEST(LoadRawTexture, BytesAfterTheImageAreIgnored) {
  const std::vector<uint8_t> exact = rawImage(kRawTextureBytes);
  std::vector<uint8_t> longer = exact;
  longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7});
  // The two extra texels are guards behind the texture; comparing the full vectors covers them
  // too.
  std::vector<uint32_t> a(kRawTextureTexels + 2, kUntouched);
  std::vector<uint32_t> b(kRawTextureTexels + 2, kUntouched);
  ASSERT_TRUE(loadRawTextureBytes(exact.data(), exact.size(), a.data()));
  ASSERT_TRUE(loadRawTextureBytes(longer.data(), longer.size(), b.data()));
  EXPECT_EQ(a, b);
  EXPECT_EQ(b[kRawTextureTexels], kUntouched);  // nothing written past the texture
}

// Gives each test a directory with a random name, emptied before use and removed afterwards, so
// runs do not meet each other's files.
class ReadWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("karvex_bytes_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ReadWholeFile, ReadsEveryByteOfARegularFile) {
  for (size_t size : {size_t{0}, size_t{1}, kRawTextureBytes + 5}) {
    const std::vector<uint8_t> bytes = rawImage(size);
    const fs::path path = dir_ / "image.raw";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
    // Old content must be replaced, not appended to; for size 0 the buffer has to end up empty.
    std::vector<uint8_t> out = {9, 9};
    ASSERT_TRUE(readWholeFile(path.string(), out)) << size;
    EXPECT_EQ(out, bytes) << size;
  }
}

TEST_F(ReadWholeFile, FailuresLeaveTheBufferAlone) {
  const std::vector<uint8_t> before = {1, 2, 3};
  // A missing file, a directory and an empty path.
  for (const fs::path& path : {dir_ / "missing.raw", dir_, fs::path()}) {
    std::vector<uint8_t> out = before;
    EXPECT_FALSE(readWholeFile(path.string(), out)) << path;
    EXPECT_EQ(out, before) << path;
  }
}

}  // namespace
}  // namespace karvex
