// The constant tables compiled into the library equal the text files of
// cipherlib/tables, which say where each value comes from and how it was
// checked; nothing generates the sources from them, so this test keeps the
// two the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cipherlib/PiTable.h"
#include "cipherlib/SquareTables.h"

namespace {

// The values of a table file, in order: every token of its lines that are
// not comments or section markers ("#").
std::vector<uint64_t> TableFile(const std::string& Name) {
  std::ifstream In(std::string(VX_TABLES_DIR) + "/" + Name);
  EXPECT_TRUE(In) << "cannot read " << Name;
  std::vector<uint64_t> Values;
  for (std::string Line; std::getline(In, Line);) {
    if (Line.empty() || Line[0] == '#') continue;
    size_t Pos = 0;
    while (Pos < Line.size()) {
      size_t Used = 0;
      Values.push_back(std::stoull(Line.substr(Pos), &Used, 0));
      Pos += Used;
      while (Pos < Line.size() && (Line[Pos] == ' ' || Line[Pos] == '\t' || Line[Pos] == '\r')) ++Pos;
    }
  }
  return Values;
}

template <class T>
std::vector<uint64_t> Flat(const T* Table, size_t Count) {
  return std::vector<uint64_t>(Table, Table + Count);
}

// The S-box sources as the library compiles them.
const uint32_t SnefruSBoxes[16][256] = {
#include "cipherlib/hashes/SnefruSBoxes.inc"
};
const uint64_t TigerSBoxes[4][256] = {
#include "cipherlib/hashes/TigerSBoxes.inc"
};

TEST(Tables, CompiledTablesEqualTheirTextFiles) {
  EXPECT_EQ(Flat(PiWords, PiWordCount), TableFile("pi_words.txt"));
  EXPECT_EQ(Flat(&SnefruSBoxes[0][0], 16 * 256), TableFile("snefru_sboxes.txt"));
  EXPECT_EQ(Flat(&TigerSBoxes[0][0], 4 * 256), TableFile("tiger_sboxes.txt"));
  std::vector<uint64_t> Square = Flat(SquareSBox, 256);
  const std::vector<uint64_t> Inverse = Flat(SquareSBoxInverse, 256);
  Square.insert(Square.end(), Inverse.begin(), Inverse.end());
  EXPECT_EQ(Square, TableFile("square_sbox.txt"));
}

}  // namespace
