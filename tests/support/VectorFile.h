// The reader of the vector files under tests/vectors: blocks of
// "name = value" lines separated by blank lines; "#" lines are comments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/Bytes.h"

namespace TestSupport {

class TVector {
public:
  std::map<std::string, std::string> Fields;
  std::string File;
  int Line = 0;  // where the block starts

  bool Has(const std::string& Name) const { return Fields.count(Name) != 0; }
  // The value as written; empty when the block has none.
  const std::string& operator[](const std::string& Name) const;
  // The value as written; raises when the block has none.
  const std::string& at(const std::string& Name) const;
  // A hex value as bytes.
  TBytes Bytes(const std::string& Name) const { return Hex(at(Name)); }
  // An input value: "text" (the characters between the quotes),
  // repeat: N x "text" (the text N times), or unquoted hex bytes.
  std::string Input(const std::string& Name = "input") const;
  // "file line N", for failure messages.
  std::string Where() const;
};

// The blocks of a file in the vectors folder; with a class name, only the
// blocks whose "class" is that. Raises when the file cannot be read or a
// line is not a comment, a blank or "name = value" with a new name.
std::vector<TVector> ReadVectors(const std::string& File, const std::string& ClassName = {});

// The names of every ".txt" file in the vectors folder, sorted.
std::vector<std::string> VectorFileNames();

}  // namespace TestSupport
