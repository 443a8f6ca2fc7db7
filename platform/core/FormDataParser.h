// The reading half of form data: the lexer and parser that turn the text
// into a tree of objects and property values, before anything is created.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FormData.h"

struct TFormValue {
  enum TKind { String, Integer, Ident, Set, List } Kind = String;
  std::string Text;                // String, Ident
  int64_t Int = 0;                 // Integer
  std::vector<std::string> Items;  // Set (identifiers), List (texts)
  int Line = 0;
};

struct TFormProp {
  std::vector<std::string> Path;  // Font.Name is {"Font", "Name"}
  TFormValue Value;
  int Line = 0;
};

struct TFormNode {
  std::string Name, ClassName;
  int Line = 0;
  std::vector<TFormProp> Props;
  std::vector<TFormNode> Children;
};

// The top-level object of Text; bad text raises EFormDataError.
TFormNode ParseFormData(std::string_view Text);
