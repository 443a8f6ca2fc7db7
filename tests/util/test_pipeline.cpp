#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ReadAhead.h"
#include "tests/support/Bytes.h"
#include "cipherlib/Protection.h"
#include "tests/support/TempFolder.h"
#include "cipherlib/TextFormats.h"

namespace fs = std::filesystem;

namespace {

using Reports = std::vector<std::pair<int64_t, int64_t>>;

// A trivial coder: XORs every byte with a running counter, so that the
// output depends on every byte's position in the run but not on chunking.
class TRecorder : public TProtection {
public:
  using TProtection::TProtection;
  std::vector<std::string> Calls;
  std::vector<int32_t> Chunks;
  int64_t Done = 0;
  bool FailStart = false;
  int FailAtChunk = -1;
  std::function<void()> OnFirstChunk;

  void StartProcess(TProcessAction A) override {
    Calls.push_back("start");
    if (FailStart) throw EProtection("no key");
    Done = 0;
    TProtection::StartProcess(A);
  }
  void EndProcess(TProcessAction A) override {
    Calls.push_back("end");
    TProtection::EndProcess(A);
  }
  void ProcessChunk(uint8_t* Buffer, int32_t Size, TProcessAction A) override {
    if (static_cast<int>(Chunks.size()) == FailAtChunk) throw EProtection("chunk failed");
    if (Chunks.empty() && OnFirstChunk) OnFirstChunk();
    Chunks.push_back(Size);
    if (A != acMeasure)
      for (int32_t I = 0; I < Size; ++I) Buffer[I] ^= static_cast<uint8_t>(Done + I + 1);
    Done += Size;
    TProtection::ProcessChunk(Buffer, Size, A);
  }
};

[[gnu::noinline]] void Destroy(TObject* P) { delete P; }

using TestSupport::PatternText;

std::string Coded(const std::string& Plain) {
  std::string S = Plain;
  for (size_t I = 0; I < S.size(); ++I) S[I] = static_cast<char>(S[I] ^ static_cast<char>(I + 1));
  return S;
}

class Pipeline : public TestSupport::TempFolderTest {
protected:
  Reports Seen;
  std::vector<TObject*> Senders;

  void SetUp() override {
    ProgressHandler.Code = [this](TObject* S, int64_t C, int64_t M) {
      Senders.push_back(S);
      Seen.emplace_back(C, M);
    };
    ProgressHandler.Data = {};
  }
  void TearDown() override { ProgressHandler = {}; }
  // Encodes file a of Size bytes into b with P, Change made to a at the first
  // chunk, which the run must report; answers a's bytes before the change.
  std::string ChangedDuringTheRun(TRecorder& P, size_t Size, std::function<void()> Change) {
    const std::string Plain = PatternText(Size);
    Put("a", Plain);
    P.OnFirstChunk = std::move(Change);
    try {
      P.ProcessFile(Path("a"), Path("b"), acEncode);
      ADD_FAILURE() << "the change went unnoticed";
    } catch (const EReadError& E) {
      EXPECT_EQ(std::string(E.what()), "Cannot read file " + Path("a") + ": it changed while it was coded");
    }
    return Plain;
  }
  size_t Entries() const { return TestSupport::FolderNames(Dir.Path()).size(); }
};

// Runs Body in a child process that an alarm ends after a few seconds, so
// that a run which would block for good fails the test instead of hanging
// it. Answers "returned", the message of the EFCreateError Body raised,
// "other: " and the message of any other exception, or "hung".
std::string RefusalInChild(const std::function<void()>& Body) {
  int Fds[2];
  if (::pipe(Fds) != 0) return "no pipe";
  const pid_t Pid = ::fork();
  if (Pid < 0) return "no child";
  if (Pid == 0) {
    ::close(Fds[0]);
    ::alarm(10);
    std::string Out = "returned";
    try {
      Body();
    } catch (const EFCreateError& E) {
      Out = E.what();
    } catch (const std::exception& E) {
      Out = std::string("other: ") + E.what();
    }
    for (size_t Done = 0; Done < Out.size();) {
      const ssize_t N = ::write(Fds[1], Out.data() + Done, Out.size() - Done);
      if (N <= 0) break;
      Done += static_cast<size_t>(N);
    }
    ::_exit(0);
  }
  ::close(Fds[1]);
  std::string Out;
  char Block[256];
  for (;;) {
    const ssize_t N = ::read(Fds[0], Block, sizeof Block);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Out.append(Block, static_cast<size_t>(N));
  }
  ::close(Fds[0]);
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(Status) ? Out : "hung";
}

// A destination that takes at most Limit bytes in all.
class TShortStream : public TMemoryStream {
public:
  int64_t Limit;
  explicit TShortStream(int64_t L) : Limit(L) {}
  int64_t Write(const void* B, int64_t Count) override {
    int64_t N = std::min(Count, Limit - Position());
    return N > 0 ? TMemoryStream::Write(B, N) : 0;
  }
};

}  // namespace

// ---------------------------------------------------------------- attaching

TEST_F(Pipeline, AttachHoldsACountedReference) {
  auto* Inner = new TRecorder;
  TObjRef<TObject> InnerRef(Inner);
  auto* Outer = new TRecorder(Inner);
  EXPECT_EQ(Inner->RefCount(), 1);
  EXPECT_EQ(Outer->AttachedOrNil(), Inner);
  Outer->SetAttached(Inner);  // the same object: nothing happens
  EXPECT_EQ(Inner->RefCount(), 1);
  Outer->SetAttached(nullptr);  // the last counted reference frees it
  EXPECT_FALSE(IsLiveObject(InnerRef, &TObject::ClassInfo));
  EXPECT_EQ(Outer->AttachedOrNil(), nullptr);
  delete Outer;
}

TEST_F(Pipeline, CircularAttachmentIsRefused) {
  TRecorder Self;
  try {
    Self.SetAttached(&Self);
    FAIL() << "attached to itself";
  } catch (const EProtection& E) {
    EXPECT_STREQ(E.what(), "Circular Protection detected, Protection Object is invalid.");
  }
  EXPECT_EQ(Self.AttachedOrNil(), nullptr);

  auto* C = new TRecorder;
  auto* B = new TRecorder(C);
  TRecorder A(B);  // A -> B -> C
  auto* Other = new TRecorder;
  C->SetAttached(Other);
  EXPECT_THROW(C->SetAttached(&A), EProtection);
  EXPECT_EQ(C->AttachedOrNil(), Other) << "a refused attachment changes nothing";
  EXPECT_EQ(Other->RefCount(), 1);
  EXPECT_EQ(A.RefCount(), 0);
}

TEST_F(Pipeline, AttachingAnObjectFurtherDownTheChainKeepsItAlive) {
  auto* C = new TRecorder;
  auto* B = new TRecorder(C);
  TRecorder A(B);  // A holds the only reference to B, B the only one to C
  TObjRef<TObject> BRef(B), CRef(C);
  A.SetAttached(C);
  EXPECT_FALSE(IsLiveObject(BRef, &TObject::ClassInfo));
  ASSERT_TRUE(IsLiveObject(CRef, &TProtection::ClassInfo));
  EXPECT_EQ(A.AttachedOrNil(), C);
  EXPECT_EQ(C->RefCount(), 1);
}

TEST_F(Pipeline, AStaleAttachedObjectIsForgotten) {
  auto* Inner = new TRecorder;
  TRecorder Outer(Inner);
  Destroy(Inner);  // freed by someone else
  EXPECT_EQ(Outer.AttachedOrNil(), nullptr);
  uint8_t B[3] = {1, 2, 3};
  EXPECT_EQ(Outer.ProcessBuffer(B, 3, acEncode), 3);
}

TEST_F(Pipeline, ReattachingAFreedAttachedObjectReadsNothingOfIt) {
  auto* Inner = new TRecorder;
  TRecorder Outer(Inner);
  Destroy(Inner);
  Outer.SetAttached(Inner);  // the caller's stale pointer: never dereferenced
  EXPECT_EQ(Outer.AttachedOrNil(), nullptr);
}

TEST_F(Pipeline, ProcessBufferForwardsAndEndsAfterAFailure) {
  auto* Inner = new TRecorder;
  TRecorder Outer(Inner);
  uint8_t B[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(Outer.ProcessBuffer(B, 5, acEncode), 5);
  EXPECT_EQ(Inner->Calls, (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(Inner->Chunks, std::vector<int32_t>{5});
  // Coded twice (outer, then inner) with the same key stream: back to zero.
  EXPECT_EQ(B[4], 0);

  Inner->FailAtChunk = 1;
  EXPECT_THROW(Outer.ProcessBuffer(B, 5, acEncode), EProtection);
  EXPECT_EQ(Inner->Calls.back(), "end");
  EXPECT_EQ(Outer.Calls.back(), "end");
  EXPECT_TRUE(Seen.empty()) << "buffer runs report no progress";
}

// ---------------------------------------------------------------- streams

TEST_F(Pipeline, StreamRunInChunksWithProgress) {
  TMemoryStream In, Out;
  std::string Plain = PatternText(10000);
  In.WriteBuffer(Plain.data(), 10000);
  TRecorder P;
  P.ProcessStream(&In, &Out, -1, acEncode);  // whole source, from its start
  EXPECT_EQ(P.Chunks, (std::vector<int32_t>{4096, 4096, 1808}));
  EXPECT_EQ(Seen, (Reports{{0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}}));
  for (TObject* S : Senders) EXPECT_EQ(S, &P);
  EXPECT_EQ(P.Calls, (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Out.Memory()), Out.Size()), Coded(Plain));
}

TEST_F(Pipeline, OneStreamCodesInPlaceLikeTwo) {
  std::string Plain = PatternText(9000);
  TMemoryStream One, Src, Dst;
  One.WriteBuffer(Plain.data(), 9000);
  Src.WriteBuffer(Plain.data(), 9000);
  TRecorder P;
  P.ProcessStream(&One, nullptr, -1, acEncode);
  P.ProcessStream(&Src, &Dst, -1, acEncode);
  ASSERT_EQ(One.Size(), 9000);
  EXPECT_EQ(0, std::memcmp(One.Memory(), Dst.Memory(), 9000));
  EXPECT_EQ(0, std::memcmp(One.Memory(), Coded(Plain).data(), 9000));
}

TEST_F(Pipeline, StreamEdgeSizes) {
  TRecorder P;
  TMemoryStream In, Out;
  In.WriteBuffer("abcdef", 6);
  In.SetPosition(2);
  P.ProcessStream(&In, &Out, 0, acEncode);
  EXPECT_EQ(Seen, (Reports{{0, 0}, {0, 0}}));
  EXPECT_EQ(P.Calls, (std::vector<std::string>{"start", "end"}));
  EXPECT_TRUE(P.Chunks.empty());
  EXPECT_EQ(Out.Size(), 0);

  // More asked than the source holds from its position: the bytes that are
  // there are coded and the run stops.
  Seen.clear();
  P.ProcessStream(&In, &Out, 100, acEncode);
  EXPECT_EQ(P.Chunks, std::vector<int32_t>{4});
  EXPECT_EQ(Out.Size(), 4);
  EXPECT_EQ(Seen, (Reports{{0, 100}, {4, 100}, {0, 0}}));

  Seen.clear();
  P.ProcessStream(nullptr, &Out, 10, acEncode);
  EXPECT_TRUE(Seen.empty());
}

TEST_F(Pipeline, MeasureReadsWithoutWriting) {
  TMemoryStream In, Out;
  std::string Plain = PatternText(5000);
  In.WriteBuffer(Plain.data(), 5000);
  In.SetPosition(1000);
  TRecorder P;
  P.ProcessStream(&In, &Out, 4000, acMeasure);
  EXPECT_EQ(P.Chunks, (std::vector<int32_t>{4000}));
  EXPECT_EQ(Out.Size(), 0);
  EXPECT_EQ(In.Position(), 5000);
  EXPECT_EQ(0, std::memcmp(In.Memory(), Plain.data(), 5000));
}

TEST_F(Pipeline, FailuresOfStartAndOfAChunk) {
  TMemoryStream In;
  std::string Plain = PatternText(9000);
  In.WriteBuffer(Plain.data(), 9000);
  TRecorder P;
  P.FailStart = true;
  EXPECT_THROW(P.ProcessStream(&In, nullptr, -1, acEncode), EProtection);
  EXPECT_TRUE(Seen.empty()) << "a run that fails at its start reports nothing";
  EXPECT_EQ(P.Calls, std::vector<std::string>{"start"});

  P.FailStart = false;
  P.Calls.clear();
  P.FailAtChunk = 1;
  EXPECT_THROW(P.ProcessStream(&In, nullptr, -1, acEncode), EProtection);
  EXPECT_EQ(Seen, (Reports{{0, 9000}, {4096, 9000}, {0, 0}}));
  EXPECT_EQ(P.Calls, (std::vector<std::string>{"start", "end"}));
  // The first chunk is coded in place, the rest unchanged.
  EXPECT_EQ(0, std::memcmp(In.Memory(), Coded(Plain).data(), 4096));
  EXPECT_EQ(0, std::memcmp(In.Memory() + 4096, Plain.data() + 4096, 9000 - 4096));
}

TEST_F(Pipeline, ShortWriteRaises) {
  TMemoryStream In;
  std::string Plain = PatternText(9000);
  In.WriteBuffer(Plain.data(), 9000);
  TShortStream Out(5000);
  TRecorder P;
  EXPECT_THROW(P.ProcessStream(&In, &Out, -1, acEncode), EWriteError);
  EXPECT_EQ(Seen.back(), std::make_pair(int64_t(0), int64_t(0)));
  EXPECT_EQ(P.Calls.back(), "end");
}

TEST_F(Pipeline, ReportProgressNeedsAHandlerAndALiveObject) {
  ProgressHandler = {};
  ReportProgress(nullptr, 1, 2);  // empty handler: nothing happens

  Reports Got;
  auto* Owner = new TRecorder;
  ProgressHandler.Code = [&](TObject*, int64_t C, int64_t M) { Got.emplace_back(C, M); };
  ProgressHandler.Data = Owner;
  ReportProgress(nullptr, 1, 2);
  Destroy(Owner);
  ReportProgress(nullptr, 3, 4);
  EXPECT_EQ(Got, (Reports{{1, 2}}));
}

// ---------------------------------------------------------------- files

TEST_F(Pipeline, FileRunCodesIntoASecondFile) {
  std::string Plain = PatternText(10000);
  Put("a", Plain);
  Put("b", std::string(20000, 'x'));  // an existing destination is emptied
  TRecorder P;
  P.ProcessFile(Path("a"), Path("b"), acEncode);
  EXPECT_EQ(Get("b"), Coded(Plain));
  EXPECT_EQ(Get("a"), Plain);
  EXPECT_EQ(Seen, (Reports{{0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}}));
  Seen.clear();
  P.ProcessFile(Path("b"), Path("c"), acDecode);
  EXPECT_EQ(Get("c"), Plain);
}

// One name for both, no name, or a name of nothing but blanks and control
// characters: the file is coded in place and nothing else is made.
TEST_F(Pipeline, FileRunInPlace) {
  std::string Plain = PatternText(5000);
  TestSupport::TWorkingFolder Here(Dir.Path());
  TRecorder P;
  for (const std::string& Dest : {Path("a"), std::string(), std::string("  "), std::string("\t\r\n")}) {
    Put("a", Plain);
    P.ProcessFile(Path("a"), Dest, acEncode);
    EXPECT_EQ(Get("a"), Coded(Plain)) << "destination '" << Dest << "'";
    EXPECT_EQ(Entries(), 1u) << "destination '" << Dest << "'";
  }
}

// Letter case tells files apart here: a name that differs only in case is
// another file, and the source stays as it is.
TEST_F(Pipeline, ANameDifferingInCaseIsAnotherFile) {
  const std::string Plain = PatternText(5000);
  Put("report.txt", Plain);
  TRecorder P;
  P.ProcessFile(Path("report.txt"), Path("REPORT.TXT"), acEncode);
  EXPECT_EQ(Get("report.txt"), Plain);
  EXPECT_EQ(Get("REPORT.TXT"), Coded(Plain));
}

// Only a regular file whose content ends at its size is coded: a folder, a
// FIFO, a link or a file of the kernel's whose size reads 0 would give an
// empty destination and a normal return. Nothing is made or written.
TEST_F(Pipeline, ASourceThatIsNoRegularFileIsRefused) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  Put("plain", "data");
  fs::create_symlink(Path("plain"), Path("link"));
  const std::string More = "it holds more data than its size says";
  TestSupport::TWorkingFolder Here(Dir.Path());
  const struct {
    std::string Name;
    std::string Dest;  // empty: in place
    std::string Message;
    TProcessAction Action = acEncode;
  } Cases[] = {
      {Path("folder"), Path("out"), "Cannot open file " + Path("folder") + ": it is a folder"},
      {Path("folder"), "", "Cannot open file " + Path("folder") + ": Is a directory"},
      {Path("pipe"), Path("out"), "Cannot open file " + Path("pipe") + ": it is a FIFO"},
      {Path("pipe"), "", "Cannot open file " + Path("pipe") + ": it is a FIFO"},
      {Path("link"), Path("out"), "Cannot open file " + Path("link") + ": it is a symbolic link"},
      {Path("link"), " ", "Cannot open file " + Path("link") + ": it is a symbolic link"},
      // Sizes of 0, content of several chunks or a few bytes.
      {"/proc/self/maps", Path("out"), "Cannot read file /proc/self/maps: " + More},
      {"/proc/self/comm", "", "Cannot read file /proc/self/comm: " + More},
      {"/proc/self/maps", "", "Cannot read file /proc/self/maps: " + More, acMeasure},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name + " -> '" + C.Dest + "'");
    TRecorder P;
    try {
      P.ProcessFile(C.Name, C.Dest, C.Action);
      ADD_FAILURE() << "it was coded";
    } catch (const EStreamError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message);
    }
    EXPECT_EQ(Entries(), 4u) << "something was made";
    EXPECT_TRUE(P.Calls.empty());
  }
  EXPECT_EQ(Get("plain"), "data");
  // The same for streams the caller opened.
  TFileStream Pipe(::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), Path("pipe"));
  TFileStream Out(Path("out"), fmCreate);
  TRecorder P;
  try {
    P.ProcessFile(Pipe, Out, acEncode);
    ADD_FAILURE() << "the pipe was coded";
  } catch (const EFOpenError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Path("pipe") + ": it is a FIFO");
  }
  EXPECT_TRUE(P.Calls.empty());
  // Opened by the caller, a file of the kernel's is coded, but the run
  // fails at its end instead of passing for complete.
  TFileStream Maps(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC), "/proc/self/maps");
  try {
    P.ProcessFile(Maps, Out, acEncode);
    ADD_FAILURE() << "an empty copy passed for complete";
  } catch (const EReadError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot read file /proc/self/maps: " + More);
  }
}

// A block device has data but a size of 0 to fstat: coding it would give an
// empty destination (or nothing coded in place) and a normal return.
TEST_F(Pipeline, ABlockDeviceSourceIsRefused) {
  const std::string Data = PatternText(4 << 20);
  Put("disk.img", Data);
  TestSupport::TLoopDevice Loop(Path("disk.img"));
  if (!Loop.Attached()) GTEST_SKIP() << "no loop device can be attached here";
  const std::string Refused = "Cannot open file " + Loop.Path() + ": it is a device";
  TestSupport::TWorkingFolder Here(Dir.Path());
  for (const std::string& Dest : {Path("out"), std::string(), std::string("\t"), Loop.Path()}) {
    SCOPED_TRACE("'" + Dest + "'");
    TRecorder P;
    try {
      P.ProcessFile(Loop.Path(), Dest, acEncode);
      ADD_FAILURE() << "the device was coded";
    } catch (const EFOpenError& E) {
      EXPECT_EQ(std::string(E.what()), Refused);
    }
    EXPECT_TRUE(P.Calls.empty());
    EXPECT_EQ(Entries(), 1u) << "something was made";
  }
  TFileStream Device(Loop.Path(), fmOpenRead | fmShareDenyNone);
  TFileStream Out(Path("out"), fmCreate);
  TRecorder P;
  EXPECT_THROW(P.ProcessFile(Device, Out, acEncode), EFOpenError);
  EXPECT_TRUE(P.Calls.empty());
  EXPECT_EQ(Get("disk.img"), Data);
}

// A destination that is the source under another name must neither empty the
// source nor return normally: a caller that then deletes the source would
// lose the only copy.
TEST_F(Pipeline, DestinationThatIsTheSourceUnderAnotherNameIsRefused) {
  const std::string Plain = PatternText(5000);
  Put("a", Plain);
  fs::create_symlink(Path("a"), Path("link"));
  fs::create_hard_link(Path("a"), Path("hard"));
  const std::string Same = "it is the same file as " + Path("a");
  const struct {
    std::string Dest;
    std::string Reason;
  } Cases[] = {{Dir / "./a", Same}, {Path("hard"), Same}, {Path("link"), "it is a symbolic link"}};
  TRecorder P;
  for (const auto& C : Cases) {
    try {
      P.ProcessFile(Path("a"), C.Dest, acEncode);
      ADD_FAILURE() << C.Dest << " was accepted";
    } catch (const EFCreateError& E) {
      EXPECT_EQ(std::string(E.what()), "Cannot create file " + C.Dest + ": " + C.Reason);
    }
    EXPECT_EQ(Get("a"), Plain) << C.Dest;
  }
  EXPECT_TRUE(P.Calls.empty());
  EXPECT_TRUE(Seen.empty());
}

// Only a new file or a regular one is written. A FIFO would take the coded
// bytes (or block for good once it is full), a device would swallow them,
// and a link could lead anywhere; each would pass for a complete run. The
// runs go on in a child process, so a run that blocks fails the test.
TEST_F(Pipeline, DestinationThatIsNoRegularFileIsRefused) {
  Put("other", "someone else's");
  fs::create_symlink(Path("other"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // A reader that would see whatever went into the pipe.
  const int Reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Reader, 0);
  const struct {
    std::string Dest;
    size_t Size;
    const char* Reason;
  } Cases[] = {{Path("pipe"), 1024, "it is a FIFO"},          {Path("pipe"), 1 << 20, "it is a FIFO"},
               {"/dev/null", 1024, "it is a device"},         {Path("folder"), 1024, "Is a directory"},
               {Path("link"), 1024, "it is a symbolic link"}, {Path("dangling"), 1024, "it is a symbolic link"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Dest + " " + std::to_string(C.Size));
    const std::string Plain = PatternText(C.Size);
    Put("a", Plain);
    const std::string Outcome = RefusalInChild([&] {
      TRecorder P;
      P.ProcessFile(Path("a"), C.Dest, acEncode);
    });
    EXPECT_EQ(Outcome, "Cannot create file " + C.Dest + ": " + C.Reason);
    char Byte;
    EXPECT_LE(::read(Reader, &Byte, 1), 0) << "data went into the pipe";
    EXPECT_EQ(Get("a"), Plain);
  }
  ::close(Reader);
  EXPECT_EQ(Get("other"), "someone else's");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

TEST_F(Pipeline, MeasureWithABlankDestinationCreatesNothing) {
  Put("a", PatternText(300));
  TRecorder P;
  P.ProcessFile(Path("a"), "  ", acMeasure);
  P.ProcessFile(Path("a"), Path("b"), acMeasure);
  EXPECT_EQ(P.Chunks, (std::vector<int32_t>{300, 300}));
  EXPECT_EQ(Entries(), 1u);
  EXPECT_EQ(Get("a"), PatternText(300));
}

TEST_F(Pipeline, EmptyFile) {
  Put("a", "");
  TRecorder P;
  P.ProcessFile(Path("a"), Path("b"), acEncode);
  EXPECT_TRUE(fs::exists(Path("b")));
  EXPECT_EQ(fs::file_size(Path("b")), 0u);
  EXPECT_EQ(Seen, (Reports{{0, 0}, {0, 0}}));
}

TEST_F(Pipeline, OpenAndCreateFailuresCarryTheirMessages) {
  TRecorder P;
  try {
    P.ProcessFile(Path("missing"), Path("b"), acEncode);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot open file " + Path("missing") + ": No such file or directory");
  }
  EXPECT_EQ(Entries(), 0u) << "nothing is created when the source cannot be opened";

  Put("a", "data");
  try {
    P.ProcessFile(Path("a"), Path("no/such/dir"), acEncode);
    FAIL();
  } catch (const EFCreateError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot create file " + Path("no/such/dir") + ": No such file or directory");
  }
  EXPECT_TRUE(P.Calls.empty());
}

TEST_F(Pipeline, FilesInUseAreNotShared) {
  Put("a", "source");
  Put("b", "held by another");
  int Fd = ::open(Path("b").c_str(), O_RDONLY);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
  TRecorder P;
  EXPECT_THROW(P.ProcessFile(Path("a"), Path("b"), acEncode), EFCreateError);
  EXPECT_EQ(Get("b"), "held by another") << "a locked destination is not emptied";
  EXPECT_THROW(P.ProcessFile(Path("b"), Path("b"), acEncode), EFOpenError);
  EXPECT_EQ(Get("b"), "held by another");
  ::close(Fd);
}

TEST_F(Pipeline, FullDiskRaises) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Put("a", PatternText(10000));
  // A run that leaves its destination to the system still hears every
  // refused write before it returns.
  // (The device is opened by the caller: a file run by names writes regular
  // files only.)
  for (TFileSync Sync : {TFileSync::Durable, TFileSync::Written}) {
    TFileStream Source(Path("a"), fmOpenRead);
    TFileStream Full("/dev/full", fmOpenWrite | fmShareDenyNone);
    TRecorder P;
    EXPECT_THROW(P.ProcessFile(Source, Full, acEncode, Sync), EWriteError);
    EXPECT_EQ(Seen.back(), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(P.Calls.back(), "end");
  }
}

// A file run reads its source ahead in blocks: sizes it reads ahead whole,
// and one it cannot.
const size_t RunSizes[] = {10000, TReadAheadStream::BlockSize*(TReadAheadStream::BlockCount + 2) + 10000};

TEST_F(Pipeline, SourceEndingBeforeItsSizeRaises) {
  // The source shrinks during the run: the size taken at the start is not
  // reached, or the file no longer has it at the end.
  for (size_t Size : RunSizes) {
    SCOPED_TRACE(Size);
    TRecorder P;
    const std::string Plain = ChangedDuringTheRun(P, Size, [&] { fs::resize_file(Path("a"), 4096); });
    // Bytes read ahead before the cut are coded as well (what a read racing
    // the cut gets is the system's affair); the destination is cut to the
    // bytes written.
    const std::string Out = Get("b");
    EXPECT_EQ(static_cast<int64_t>(Out.size()), P.Done);
    EXPECT_EQ(Out.substr(0, 4096), Coded(Plain).substr(0, 4096));
    if (Size > TReadAheadStream::BlockSize * TReadAheadStream::BlockCount) {
      EXPECT_LE(P.Done, static_cast<int64_t>(TReadAheadStream::BlockSize * TReadAheadStream::BlockCount))
          << "the run went on past the new end";
    }
  }

  TRecorder P;
  P.OnFirstChunk = [&] { fs::resize_file(Path("a"), 4096); };
  Put("a", PatternText(10000));
  EXPECT_THROW(P.ProcessFile(Path("a"), "", acEncode), EReadError);
  P.Chunks.clear();
  Put("a", PatternText(10000));
  EXPECT_THROW(P.ProcessFile(Path("a"), "", acMeasure), EReadError);
}

TEST_F(Pipeline, SourceGrowingDuringTheRunRaises) {
  // The bytes added behind the size taken at the start are not in the
  // output: a caller that deletes the source after a normal return would
  // lose them.
  for (size_t Size : RunSizes) {
    SCOPED_TRACE(Size);
    TRecorder P;
    const std::string Plain =
        ChangedDuringTheRun(P, Size, [&] { std::ofstream(Path("a"), std::ios::binary | std::ios::app) << "appended"; });
    EXPECT_EQ(Get("a"), Plain + "appended");
    EXPECT_EQ(Get("b"), Coded(Plain));
  }
}

TEST_F(Pipeline, FailureInTheLoopKeepsTheCodedChunks) {
  std::string Plain = PatternText(10000);
  Put("a", Plain);
  TRecorder P;
  P.FailAtChunk = 2;
  EXPECT_THROW(P.ProcessFile(Path("a"), Path("b"), acEncode), EProtection);
  EXPECT_EQ(Get("b"), Coded(Plain).substr(0, 8192));
  EXPECT_EQ(Seen.back(), std::make_pair(int64_t(0), int64_t(0)));
}

// A sparse file beyond 4 GiB: every byte passes, progress is 64-bit. Slow
// under the sanitizers; run with --gtest_also_run_disabled_tests.
TEST_F(Pipeline, DISABLED_FileLargerThan4GiB) {
  const int64_t Size = (int64_t(1) << 32) + 4096 * 3 + 17;
  {
    std::ofstream(Path("big")).close();
    fs::resize_file(Path("big"), Size);
  }
  struct TCounter : TProtection {
    int64_t Bytes = 0;
    uint64_t NonZero = 0;
    void ProcessChunk(uint8_t* B, int32_t N, TProcessAction) override {
      for (int32_t I = 0; I < N; ++I) NonZero += B[I] != 0;
      Bytes += N;
    }
  } P;
  int64_t Last = -1, Max = -1;
  size_t Count = 0;
  ProgressHandler.Code = [&](TObject*, int64_t C, int64_t M) {
    ++Count;
    if (M) {
      Last = C;
      Max = M;
    }
  };
  TFileStream Big(Path("big"), fmOpenRead);
  TFileStream Null("/dev/null", fmOpenWrite | fmShareDenyNone);
  P.ProcessFile(Big, Null, acEncode);
  EXPECT_EQ(P.Bytes, Size);
  EXPECT_EQ(P.NonZero, 0u);
  EXPECT_EQ(Last, Size);
  EXPECT_EQ(Max, Size);
  EXPECT_EQ(Count, size_t((Size + 4095) / 4096 + 2));
}

// ---------------------------------------------------------------- texts

TEST_F(Pipeline, TextRoundTripThroughTheDefaultFormat) {
  TRecorder P;
  std::string Plain = "Attack at dawn, then retreat.";
  std::string Text = P.ProcessText(Plain, acEncode);
  EXPECT_EQ(Text, BytesToText(Coded(Plain).data(), int32_t(Plain.size()), 4196));
  EXPECT_EQ(P.ProcessText(Text, acDecode), Plain);
  EXPECT_EQ(P.ProcessText(P.ProcessText(Plain, acEncode, 16), acDecode, 16), Plain);
  EXPECT_EQ(Seen.front(), std::make_pair(int64_t(0), int64_t(Plain.size())));
}

TEST_F(Pipeline, TextFailures) {
  TRecorder P;
  P.FailStart = true;
  EXPECT_EQ(P.ProcessText("", acEncode), "");
  EXPECT_TRUE(P.Calls.empty()) << "an empty text is answered without the object";
  P.FailStart = false;
  try {
    P.ProcessText("ab#c", acDecode);
    FAIL();
  } catch (const EStringFormat& E) {
    EXPECT_STREQ(E.what(), "Input is not an valid MIME Base 64 Format.");
  }
  EXPECT_TRUE(P.Calls.empty()) << "decoding fails before any coding starts";
  EXPECT_THROW(P.ProcessText("abc", acEncode, 7), EStringFormat);
}
