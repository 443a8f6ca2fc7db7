/*
 * Parses form-data text into a TFormNode tree for the builder. TLexer keeps one token of
 * lookahead, skips blanks and // comments, and tracks line numbers. It joins adjacent quoted and
 * #nn parts into one text and reads signed decimal or $hex integers with range checks. TParser
 * descends recursively through object blocks, dotted property paths and values, and caps nesting
 * depth. Every error raises EFormDataError carrying the line where the offending token starts.
 */
#include "platform/core/FormDataParser.h"

#include <cctype>

namespace {

// Deep enough for any window; keeps hostile input from exhausting the stack.
constexpr int MaxNesting = 64;

// ---------------------------------------------------------------- lexer

struct TToken {
  enum TKind { End, Ident, String, Integer, Symbol } Kind = End;
  std::string Text;  // Ident, String; Symbol: the character
  int64_t Int = 0;
  int Line = 1;
};

class TLexer {
public:
  // Reads the first token, so Peek is valid immediately.
  explicit TLexer(std::string_view Text) : S(Text) { Advance(); }

  const TToken& Peek() const { return Cur; }
  // Peek returns a reference into the slot that Next refills, so a peeked token must be read
  // before calling Next.
  TToken Next() {
    TToken T = std::move(Cur);
    Advance();
    return T;
  }

private:
  bool AtEnd() const { return P >= S.size(); }
  // Past the end it yields '\0', which matches no test below.
  char Ch(size_t Off = 0) const { return P + Off < S.size() ? S[P + Off] : '\0'; }

  // A comment stops before its newline, so the next pass still counts the line.
  void SkipBlanks() {
    while (!AtEnd()) {
      char C = S[P];
      if (C == '\n') {
        ++Line;
        ++P;
      } else if (C == ' ' || C == '\t' || C == '\r') {
        ++P;
      } else if (C == '/' && Ch(1) == '/') {
        while (!AtEnd() && S[P] != '\n') ++P;
      } else {
        break;
      }
    }
  }

  static bool IdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
  static bool IdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

  void Advance() {
    SkipBlanks();
    Cur = TToken{};
    // A token's line is where it starts, after any blanks and comments.
    Cur.Line = Line;
    if (AtEnd()) return;
    char C = S[P];
    if (IdentStart(C)) {
      size_t B = P;
      while (!AtEnd() && IdentChar(S[P])) ++P;
      Cur.Kind = TToken::Ident;
      Cur.Text = std::string(S.substr(B, P - B));
    } else if (C == '\'' || C == '#') {
      Cur.Kind = TToken::String;
      ReadText();
    } else if (std::isdigit(static_cast<unsigned char>(C)) || C == '-' || C == '+' || C == '$') {
      Cur.Kind = TToken::Integer;
      Cur.Int = ReadNumber();
    } else if (std::string_view(":=.,[]()").find(C) != std::string_view::npos) {
      Cur.Kind = TToken::Symbol;
      Cur.Text = std::string(1, C);
      ++P;
    } else {
      throw EFormDataError(Line, "unexpected character '" + std::string(1, C) + "'");
    }
  }

  // Quoted parts and #nn codes written next to each other form one text.
  void ReadText() {
    // Adjacent parts with nothing between them join into one text: 'a'#13#10'b' gives a, CR, LF,
    // b. A blank ends the text.
    while (!AtEnd() && (S[P] == '\'' || S[P] == '#')) {
      if (S[P] == '#') {
        ++P;
        if (!std::isdigit(static_cast<unsigned char>(Ch())))
          throw EFormDataError(Line, "character code expected after #");
        int Code = 0;
        while (std::isdigit(static_cast<unsigned char>(Ch()))) {
          Code = Code * 10 + (S[P] - '0');
          // Checked per digit, so leading zeros are allowed (#0065 is 65) and huge codes cannot
          // overflow Code.
          if (Code > 255) throw EFormDataError(Line, "character code out of range");
          ++P;
        }
        Cur.Text += static_cast<char>(Code);
        continue;
      }
      ++P;
      for (;;) {
        // A quoted part cannot span lines.
        if (AtEnd() || S[P] == '\n' || S[P] == '\r') throw EFormDataError(Line, "unterminated text");
        if (S[P] == '\'') {
          if (Ch(1) == '\'') {
            Cur.Text += '\'';
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        Cur.Text += S[P++];
      }
    }
  }

  int64_t ReadNumber() {
    bool Neg = false;
    // A sign may precede $, as in -$FF.
    if (S[P] == '-' || S[P] == '+') Neg = S[P++] == '-';
    bool Hex = Ch() == '$';
    if (Hex) ++P;
    auto Digit = [&](char C) -> int {
      if (std::isdigit(static_cast<unsigned char>(C))) return C - '0';
      if (Hex && std::isxdigit(static_cast<unsigned char>(C)))
        return std::tolower(static_cast<unsigned char>(C)) - 'a' + 10;
      return -1;
    };
    if (Digit(Ch()) < 0) throw EFormDataError(Line, "number expected");
    const int Base = Hex ? 16 : 10;
    // Collect as a magnitude so that the most negative value still fits.
    uint64_t Mag = 0;
    // A negative value may reach one more than INT64_MAX.
    const uint64_t Limit = Neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (int D; (D = Digit(Ch())) >= 0; ++P) {
      // Mag * Base + D stays within Limit exactly when Mag <= (Limit - D) / Base. Decimal
      // 9223372036854775808 fails at its last digit, since 922337203685477580 > (Limit - 8) / 10.
      if (Mag > (Limit - D) / Base) throw EFormDataError(Line, "number out of range");
      Mag = Mag * Base + D;
    }
    // Digits running into letters, as in 12ab or $1G, are rejected rather than split into two
    // tokens.
    if (IdentChar(Ch())) throw EFormDataError(Line, "bad number");
    // Negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN without
    // signed overflow.
    return Neg ? static_cast<int64_t>(0 - Mag) : static_cast<int64_t>(Mag);
  }

  std::string_view S;
  size_t P = 0;
  int Line = 1;
  TToken Cur;
};

// ---------------------------------------------------------------- parser

class TParser {
public:
  explicit TParser(std::string_view Text) : Lex(Text) {}

  TFormNode ParseForm() {
    const TToken& T = Lex.Peek();
    if (T.Kind == TToken::End) throw EFormDataError(T.Line, "no object in form data");
    TFormNode Root = ParseObject(1);
    const TToken& After = Lex.Peek();
    // A stray 'end' after the root block gets its own message; any other leftover token is
    // reported as trailing text.
    if (After.Kind == TToken::Ident && SameName(After.Text, "end"))
      throw EFormDataError(After.Line, "'end' without an open object");
    if (After.Kind != TToken::End) throw EFormDataError(After.Line, "text after the end of the form data");
    return Root;
  }

private:
  bool IsWord(const TToken& T, std::string_view W) const { return T.Kind == TToken::Ident && SameName(T.Text, W); }
  bool IsSymbol(const TToken& T, char C) const { return T.Kind == TToken::Symbol && T.Text[0] == C; }

  std::string ExpectIdent(const char* What) {
    TToken T = Lex.Next();
    if (T.Kind != TToken::Ident) throw EFormDataError(T.Line, std::string(What) + " expected");
    return T.Text;
  }
  void ExpectSymbol(char C) {
    TToken T = Lex.Next();
    if (!IsSymbol(T, C)) throw EFormDataError(T.Line, "'" + std::string(1, C) + "' expected");
  }

  TFormNode ParseObject(int Depth) {
    TToken Head = Lex.Next();
    if (!IsWord(Head, "object")) throw EFormDataError(Head.Line, "'object' expected");
    // The root is depth 1, so 64 nested levels are accepted.
    if (Depth > MaxNesting) throw EFormDataError(Head.Line, "objects nested too deeply");
    TFormNode N;
    N.Line = Head.Line;
    std::string First = ExpectIdent("component name");
    // "object Name: Class" sets both; "object Class" leaves the name empty.
    if (IsSymbol(Lex.Peek(), ':')) {
      Lex.Next();
      N.Name = First;
      N.ClassName = ExpectIdent("class name");
    } else {
      N.ClassName = First;
    }
    for (;;) {
      const TToken& T = Lex.Peek();
      // The message names the unclosed block and the line it began on.
      if (T.Kind == TToken::End)
        throw EFormDataError(T.Line, "missing 'end' of object " + (N.Name.empty() ? N.ClassName : N.Name) +
                                         " begun on line " + std::to_string(N.Line));
      if (IsWord(T, "end")) {
        Lex.Next();
        return N;
      }
      if (IsWord(T, "object")) {
        N.Children.push_back(ParseObject(Depth + 1));
        continue;
      }
      // Any other token must start a property line.
      N.Props.push_back(ParseProperty());
    }
  }

  TFormProp ParseProperty() {
    TFormProp Prop;
    Prop.Line = Lex.Peek().Line;
    Prop.Path.push_back(ExpectIdent("property name"));
    while (IsSymbol(Lex.Peek(), '.')) {
      Lex.Next();
      Prop.Path.push_back(ExpectIdent("property name"));
    }
    ExpectSymbol('=');
    Prop.Value = ParseValue();
    return Prop;
  }

  TFormValue ParseValue() {
    TToken T = Lex.Next();
    TFormValue V;
    V.Line = T.Line;
    switch (T.Kind) {
      // clang-format off
      case TToken::String: V.Kind = TFormValue::String; V.Text = T.Text; return V;
      case TToken::Integer: V.Kind = TFormValue::Integer; V.Int = T.Int; return V;
      // clang-format on
      case TToken::Ident:
        // These words are block keywords, so a missing value before them is reported here.
        if (SameName(T.Text, "end") || SameName(T.Text, "object")) throw EFormDataError(T.Line, "value expected");
        V.Kind = TFormValue::Ident;
        V.Text = T.Text;
        return V;
      case TToken::Symbol:
        if (T.Text[0] == '[') return ParseItems(V, TFormValue::Set, ']');
        if (T.Text[0] == '(') return ParseItems(V, TFormValue::List, ')');
        break;
      case TToken::End: break;
    }
    throw EFormDataError(T.Line, "value expected");
  }

  // [a, b] holds identifiers; ('a' 'b') texts, commas optional.
  TFormValue ParseItems(TFormValue& V, TFormValue::TKind Kind, char Close) {
    V.Kind = Kind;
    const TToken::TKind ItemKind = Kind == TFormValue::Set ? TToken::Ident : TToken::String;
    bool NeedComma = false;
    for (;;) {
      TToken T = Lex.Next();
      if (IsSymbol(T, Close)) return V;
      if (T.Kind == TToken::End) throw EFormDataError(T.Line, "missing '" + std::string(1, Close) + "'");
      if (IsSymbol(T, ',')) {
        // A leading or doubled comma fails; a trailing one before the close is accepted.
        if (!NeedComma) throw EFormDataError(T.Line, "item expected");
        NeedComma = false;
        continue;
      }
      if (T.Kind != ItemKind)
        throw EFormDataError(T.Line, Kind == TFormValue::Set ? "set member expected" : "text expected in list");
      // Set members need commas between them; list texts may stand side by side, as in ('a' 'b').
      if (NeedComma && Kind == TFormValue::Set) throw EFormDataError(T.Line, "',' expected");
      V.Items.push_back(T.Text);
      NeedComma = true;
    }
  }

  TLexer Lex;
};

}  // namespace

// Each call parses with a fresh lexer and parser over Text.
TFormNode ParseFormData(std::string_view Text) { return TParser(Text).ParseForm(); }
