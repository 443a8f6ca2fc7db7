// Form data: the text that builds a window's components and sets their
// properties, and the writer that produces it back. The lexer and parser
// that read the text into a tree are FormDataParser.
//
//   object Form1: TForm1
//     Caption = 'Veltrano'
//     Font.Name = 'MS Sans Serif'
//     object Button1: TButton
//       Caption = '&Start Encyption'
//       Enabled = False
//       OnClick = Button1Click
//     end
//     object CipherManager1: TCipherManager
//       Cipher = 'TCipher_Q128'
//       Mode = cmCTS
//       OnProgress = CipherManager1Progress
//     end
//   end
//
// Values: texts in single quotes ('' for a quote; #13 for a character by
// code, joined to quoted parts as in 'a'#13#10'b'), integers (decimal, or
// hexadecimal after $), True and False, identifiers (enumeration members,
// component names, handler names; nil for none), sets [a, b] and lists of
// texts ('a' 'b'). Line breaks count as blanks; // starts a comment that runs
// to the end of its line. Identifiers are compared ignoring letter case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

// Bad form data; the message starts with "line N: ".
class EFormDataError : public Exception {
public:
  EFormDataError(int ALine, const std::string& Problem);
  int Line;
};

struct TFormValue;

// Handed to the reader routines of DefineProperties.
class TReader : public TFiler {
public:
  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;

  // Each takes the value of the property being read; a value of another
  // kind raises EFormDataError.
  std::string ReadString();
  int64_t ReadInteger();
  bool ReadBoolean();
  std::string ReadIdent();

private:
  friend class TFormBuilder;
  TReader(const std::string& Name, const TFormValue& Value) : FName(Name), FValue(Value) {}
  const TFormValue& Take();

  std::string FName;
  const TFormValue& FValue;
  bool FFound = false;
  bool FTaken = false;
};

// Handed to the writer routines of DefineProperties; a routine writes one value.
class TWriter : public TFiler {
public:
  void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;

  void WriteString(const std::string& S);
  void WriteInteger(int64_t V);
  void WriteBoolean(bool V);
  void WriteIdent(const std::string& Ident);

private:
  friend class TFormPrinter;
  TWriter(std::string& Out, std::string Lead) : FOut(Out), FLead(std::move(Lead)) {}
  void Put(const std::string& Value);

  std::string& FOut;
  std::string FLead;  // indentation and the path of a nested object ("Font.")
  int FValues = 0;
};

// Reads form data whose top-level block describes Root: sets Root's name and
// properties and creates every nested block's component, owned by Root, by
// its registered class name. Events are bound to Root's published handlers;
// references are resolved among Root's components once everything is read.
// On failure the components created by this call are freed again and
// EFormDataError is raised.
void ReadFormData(TComponent& Root, std::string_view Text);

// Writes Root and the components it owns in the format above.
std::string WriteFormData(TComponent& Root);

// Writes a text value in form-data notation (quoted, with #nn for control
// characters).
std::string QuoteFormText(std::string_view S);
