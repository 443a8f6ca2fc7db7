#include "Stages.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "TempFolder.h"

namespace BrenvikTest {

namespace {

Brenvik::TFileStage ByteStage(unsigned char (*Code)(unsigned char)) {
  return [Code](const std::string& Source, const std::string& Dest) {
    std::string Data = ReadFile(Source);
    for (char& C : Data) C = static_cast<char>(Code(static_cast<unsigned char>(C)));
    WriteFile(Dest, Data);
  };
}

}  // namespace

TStagePair EncryptStages() {
  return {ByteStage([](unsigned char B) { return static_cast<unsigned char>(B + 1); }),
          ByteStage([](unsigned char B) { return static_cast<unsigned char>(B ^ 0xA5); })};
}

TStagePair DecryptStages() {
  return {ByteStage([](unsigned char B) { return static_cast<unsigned char>(B ^ 0xA5); }),
          ByteStage([](unsigned char B) { return static_cast<unsigned char>(B - 1); })};
}

}  // namespace BrenvikTest
