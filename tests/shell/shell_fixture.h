#pragma once
// A started program on the fake platform, with helpers to send messages and to write
// small object files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/writer_3ds.h"
#include "shell/fake_platform.h"
#include "shell/shell.h"

namespace karvex::testing {

// A temporary directory that is removed with the fixture. ctest runs every test in its own
// process, many at once: the name is random per process, so no two share a directory.
class TempDirectory {
 public:
  TempDirectory() {
    static const std::string processTag = std::to_string(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() /
            ("karvex-shell-" + processTag + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~TempDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

// Collects what is written to std::cerr while it exists.
class CapturedStderr {
 public:
  CapturedStderr() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedStderr() { std::cerr.rdbuf(previous_); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* previous_;
};

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A one-object 3DS image of a grid of vertexCount points with the given faces (indices mod
// vertexCount), built with the program's own writer.
inline std::vector<uint8_t> make3dsObject(uint16_t vertexCount, uint16_t faceCount) {
  Mesh mesh;
  mesh.vertexCount = vertexCount;
  mesh.faceCount = faceCount;
  allocateMesh(mesh);
  for (uint16_t i = 0; i < vertexCount; ++i) {
    mesh.screenVertices[i] = {static_cast<float>(i % 3), static_cast<float>(i / 3),
                              static_cast<float>((i * 7) % 5)};
  }
  for (uint16_t f = 0; f < faceCount; ++f) {
    mesh.faces[f] = {static_cast<uint16_t>(f % vertexCount),
                     static_cast<uint16_t>((f + 1) % vertexCount),
                     static_cast<uint16_t>((f + 2) % vertexCount)};
  }
  return buildObject3ds(mesh);
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objectPath = temp.file("start.3ds");
    writeFile(objectPath, make3dsObject(8, 12));
    ProgramOptions options;
    options.objectPath = objectPath;
    ASSERT_EQ(startProgram(program, platform, options), -1);
  }

  void send(const WindowMessage& message) { windowProcedure(program, platform, message); }
  void pressKey(uint16_t code, int times = 1) {
    for (int i = 0; i < times; ++i) send(key(code));
  }
  // Left press and release at a client point.
  void click(int x, int y) {
    send(mouse(MessageKind::LeftDown, x, y));
    send(mouse(MessageKind::LeftUp, x, y));
  }
  // Client point inside the button with this id.
  std::pair<int, int> buttonPoint(ButtonId id) const {
    const ControlButton& b = program.controls.button(id);
    return {program.shell.screenWidth - kPanelWidth + (b.left + b.right) / 2,
            (b.top + b.bottom) / 2};
  }
  void clickButton(ButtonId id) {
    const auto [x, y] = buttonPoint(id);
    click(x, y);
  }

  TempDirectory temp;
  std::string objectPath;
  FakePlatform platform;
  Program program;
};

}  // namespace karvex::testing
