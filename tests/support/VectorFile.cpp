/*
 * Parses the test-vector files into TVector blocks and decodes their input values. ReadVectors
 * trims each line and gathers its name and value into the current block until a blank line closes
 * it. Close keeps a block only when it has fields and, if a class name was given, a matching
 * "class" field. TVector looks fields up by name, and Input turns a written value into bytes
 * through DecodeInput.
 */
#include "tests/support/VectorFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace TestSupport {

namespace {

std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t\r");
  const size_t E = S.find_last_not_of(" \t\r");
  // A line of nothing but blanks gives an empty string.
  return B == std::string::npos ? std::string() : S.substr(B, E - B + 1);
}

// "repeat: 3 x \"ab\"" gives "ababab": the count sits between the 7-character prefix and " x ".
// The unit is decoded again by this same function, so it may be quoted, hex or another repeat.
// stoul raises on a count that is not a number.
std::string DecodeInput(const std::string& V) {
  if (V.rfind("repeat:", 0) == 0) {
    const size_t X = V.find(" x ");
    if (X == std::string::npos) throw std::runtime_error("bad repeat: " + V);
    const size_t N = std::stoul(V.substr(7, X - 7));
    const std::string Unit = DecodeInput(Trim(V.substr(X + 3)));
    std::string Out;
    Out.reserve(N * Unit.size());
    for (size_t I = 0; I < N; ++I) Out += Unit;
    return Out;
  }
  if (!V.empty() && V.front() == '"') {
    if (V.size() < 2 || V.back() != '"') throw std::runtime_error("unterminated text: " + V);
    // Only the outer quotes are removed; nothing inside is unescaped.
    return V.substr(1, V.size() - 2);
  }
  return TextOf(Hex(V));
}

}  // namespace

const std::string& TVector::operator[](const std::string& Name) const {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string None;
  const auto It = Fields.find(Name);
  return It == Fields.end() ? None : It->second;
}

const std::string& TVector::at(const std::string& Name) const {
  const auto It = Fields.find(Name);
  if (It == Fields.end()) throw std::runtime_error(Where() + " has no " + Name);
  return It->second;
}

std::string TVector::Input(const std::string& Name) const { return DecodeInput(at(Name)); }

std::string TVector::Where() const { return File + " line " + std::to_string(Line); }

std::vector<TVector> ReadVectors(const std::string& File, const std::string& ClassName) {
  std::ifstream In(std::string(VX_TEST_DATA_DIR) + "/" + File);
  if (!In) throw std::runtime_error("cannot read " + File);
  std::vector<TVector> Out;
  TVector Current;
  auto Close = [&] {
    // A block with no fields, such as one made only of comments, is dropped.
    if (!Current.Fields.empty() && (ClassName.empty() || Current["class"] == ClassName)) Out.push_back(Current);
    Current = {};
  };
  std::string Line;
  for (int N = 1; std::getline(In, Line); ++N) {
    Line = Trim(Line);
    if (Line.empty()) {
      Close();
      continue;
    }
    // A comment does not close the block, and it does not set the block's starting line.
    if (Line[0] == '#') continue;
    const size_t Eq = Line.find('=');
    if (Eq == std::string::npos) throw std::runtime_error(File + " line " + std::to_string(N) + ": no '='");
    if (Current.Fields.empty()) {
      Current.File = File;
      Current.Line = N;
    }
    const std::string Name = Trim(Line.substr(0, Eq));
    // A name given twice in one block is an error, not an override.
    if (!Current.Fields.emplace(Name, Trim(Line.substr(Eq + 1))).second)
      throw std::runtime_error(File + " line " + std::to_string(N) + ": " + Name + " given twice");
  }
  // Closes the last block when the file does not end with a blank line.
  Close();
  return Out;
}

std::vector<std::string> VectorFileNames() {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(VX_TEST_DATA_DIR))
    if (Entry.is_regular_file() && Entry.path().extension() == ".txt") Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace TestSupport
