// The eight modes written straight from their equations, over the block
// routines of a second object of the same class and key: a stream cipher
// such as SCOP moves its state with every block, so the object under test
// must make its own calls and no others.
#pragma once

#include <algorithm>

#include "tests/cipher/CipherTestUtil.h"

class TModeModel {
public:
  // Starts from the present chain register and work block of Cipher, which
  // is keyed with Key and stands at the start of its key stream.
  TModeModel(TCipher& Cipher, const TBytes& Key)
      : F(Span(Cipher.ChainValue(), Cipher.BlockSize())),
        W(Span(Cipher.Scratch(), Cipher.BlockSize())),
        Twin(Keyed(Cipher.CipherClass(), Key)),
        B(size_t(Cipher.BlockSize())),
        IV(Span(Cipher.InitVector(), Cipher.BlockSize())) {}

  TBytes F;  // chain register
  TBytes W;  // work block

  void ResetChain() {
    if (F != IV) {
      W = F;
      F = IV;
    }
    Twin->ResetChain();
  }

  // One buffer call; answers what the call writes (the input itself in the
  // check-value modes, which write nothing).
  TBytes Call(TCipherMode Mode, bool Decrypt, TBytes Data) {
    const size_t Full = Data.size() / B, Rest = Data.size() % B;
    switch (Mode) {
      case cmCFB:
      case cmOFB:
      case cmCFBMAC:
        for (uint8_t& Byte : Data) {
          W = E(F);
          const uint8_t In = Byte, Out = In ^ W[0];
          F.erase(F.begin());
          if (Mode == cmCFB) F.push_back(Decrypt ? In : Out);
          if (Mode == cmOFB) F.push_back(W[0]);
          if (Mode == cmCFBMAC) F.push_back(Out);
          if (Mode != cmCFBMAC) Byte = Out;
        }
        return Data;
      case cmECB:
        for (size_t I = 0; I < Full; ++I) Put(Data, I, Decrypt ? D(Get(Data, I)) : E(Get(Data, I)));
        if (Rest) {
          std::copy(Data.end() - Rest, Data.end(), W.begin());
          W = E(W);
          std::copy(W.begin(), W.begin() + Rest, Data.end() - Rest);
        }
        return Data;
      case cmCTS:
      case cmCBC: {
        std::vector<TBytes> Chain{F};
        for (size_t I = 0; I < Full; ++I) {
          const TBytes In = Get(Data, I);
          const TBytes Out = Decrypt ? Xor(D(In), F) : E(Xor(In, F));
          const TBytes Cipher = Decrypt ? In : Out;
          F = Mode == cmCTS ? Xor(Cipher, F) : Cipher;
          Chain.push_back(F);
          Put(Data, I, Out);
        }
        // Decrypting leaves in W the last chain value for an odd number of
        // blocks, the one before it for an even number.
        if (Decrypt && Full) W = Chain[Full % 2 ? Full : Full - 1];
        if (Rest) Partial(Data, Rest);
        return Data;
      }
      case cmCTSMAC:
      case cmCBCMAC:
        for (size_t I = 0; I < Full; ++I) {
          W = E(Xor(Get(Data, I), F));
          F = Mode == cmCTSMAC ? Xor(W, F) : W;
        }
        if (Rest) {
          W = E(F);
          F = Xor(W, F);
        }
        return Data;
    }
    return {};
  }

  // A pipeline run: the chain restarts around the chunks.
  TBytes Run(TCipherMode Mode, bool Decrypt, const TBytes& Data, size_t Chunk) {
    ResetChain();
    TBytes Out;
    for (size_t At = 0; At < Data.size(); At += Chunk) {
      const TBytes Part =
          Call(Mode, Decrypt, TBytes(Data.begin() + At, Data.begin() + std::min(Data.size(), At + Chunk)));
      Out.insert(Out.end(), Part.begin(), Part.end());
    }
    ResetChain();
    return Out;
  }

private:
  TBytes E(TBytes Block) { return EncryptOne(*Twin, std::move(Block)); }
  TBytes D(TBytes Block) { return DecryptOne(*Twin, std::move(Block)); }
  static TBytes Xor(const TBytes& X, const TBytes& Y) {
    TBytes Out(X.size());
    for (size_t I = 0; I < X.size(); ++I) Out[I] = X[I] ^ Y[I];
    return Out;
  }
  TBytes Get(const TBytes& Data, size_t I) const { return TBytes(Data.begin() + I * B, Data.begin() + (I + 1) * B); }
  void Put(TBytes& Data, size_t I, const TBytes& Block) const {
    std::copy(Block.begin(), Block.end(), Data.begin() + I * B);
  }
  // The final partial block of cmCTS and cmCBC is key stream in both directions.
  void Partial(TBytes& Data, size_t Rest) {
    W = E(F);
    for (size_t I = 0; I < Rest; ++I) Data[Data.size() - Rest + I] ^= W[I];
    F = Xor(W, F);
  }

  TCipherPtr Twin;
  size_t B;
  TBytes IV;
};
